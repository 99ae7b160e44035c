// The menu's platform pieces: the prize wheel's weighted pick and its spin (stops on the picked
// segment, ticks, one completion, none once hidden); the wall clock's stored form; the popup's
// single answer; the null video provider that never rewards.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ads/rewarded_video.h"
#include "platform/clock/wall_clock.h"
#include "platform/popup/popup.h"
#include "platform/prizewheel/prize_wheel.h"
#include "tests/player/game_fixture.h"

namespace {

// Builds the wheel that the pick and spin tests share; the popup test uses the fixture just for
// its world.
class WheelTest : public testing_support::GameTest {
protected:
    prizewheel::PrizeWheel* Wheel() {
        auto* w = world->CreateObject("Wheel")->AddComponent<prizewheel::PrizeWheel>();
        // Each entry holds a name, an id, a weight and an angle. The ids 1 to 4 differ from the
        // indices 0 to 3, so a mix-up of the two shows, and "b" has weight 0 and must not be
        // picked.
        w->segments = {{"a", 1, 50.f, 0.f}, {"b", 2, 0.f, 120.f}, {"c", 3, 25.f, 240.f}, {"d", 4, 25.f, 300.f}};
        w->spinSeconds = 1.f;
        w->fullTurns = 2;
        return w;
    }
};

TEST_F(WheelTest, PickIsProportionalToProbabilityAndSkipsZeroWeights) {
    auto* w = Wheel();
    struct Case { float roll; int index; };
    // Of a total weight of 100, "a" takes rolls below 0.5, "c" those below 0.75 and "d" the rest.
    // A roll of exactly 0.5 passes over the weightless "b" to "c", and rolls outside 0 to 1 fall
    // to the nearest end.
    for (Case c : {Case{0.f, 0}, Case{0.49f, 0}, Case{0.5f, 2}, Case{0.74f, 2}, Case{0.75f, 3}, Case{0.999f, 3},
                   Case{1.f, 3}, Case{-3.f, 0}})
        EXPECT_EQ(w->PickSegment(c.roll), c.index) << c.roll;
    // With no weight to share out there is nothing to pick, and the answer is -1, the same as for
    // an empty list.
    w->segments = {{"none", 9, 0.f, 0.f}};
    EXPECT_EQ(w->PickSegment(0.3f), -1);
    w->segments.clear();
    EXPECT_EQ(w->PickSegment(0.3f), -1);
}

TEST_F(WheelTest, SpinStopsOnTheSegmentTicksAndCompletesOnce) {
    auto* w = Wheel();
    int done = 0, id = -1;
    // SpinTo takes an index but reports an id: index 3 comes back as id 4.
    w->SpinTo(3, [&](int won) { ++done; id = won; });
    StepSeconds(0.5f);
    EXPECT_TRUE(w->spinning());
    EXPECT_EQ(done, 0);
    StepSeconds(0.6f);
    EXPECT_FALSE(w->spinning());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(id, 4);
    // A wheel resting on "d" is turned by -300 degrees. Adding 720 before fmod keeps both sides
    // positive, and both come to 60.
    float z = std::fmod(w->transform()->localEulerAngles().z + 720.f, 360.f);
    EXPECT_NEAR(z, std::fmod(-300.f + 720.f, 360.f), 0.5f);
    EXPECT_GE(w->ticks(), 8) << "two whole turns pass eight segment edges";
    StepSeconds(1.f);
    EXPECT_EQ(done, 1);
}

TEST_F(WheelTest, HiddenMidSpinDropsTheCompletion) {
    auto* w = Wheel();
    int done = 0;
    w->SpinTo(0, [&](int) { ++done; });
    StepSeconds(0.3f);
    w->gameObject()->SetActive(false);
    // Shown again at once and then given twice the spin time, so a spin that merely paused would
    // finish and be counted.
    w->gameObject()->SetActive(true);
    StepSeconds(2.f);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(w->spinning());
}

TEST(WallClock, StoredTextKeepsTheMomentAndRefusesWhatIsNotOne) {
    const wallclock::Ticks t = wallclock::kUnixEpochTicks + 1772366400LL * wallclock::kTicksPerSecond;
    std::string text = wallclock::ToStoredText(t);
    EXPECT_EQ(text.front(), '-') << "marked as a local moment";
    EXPECT_EQ(wallclock::FromStoredText(text), t);
    EXPECT_EQ(wallclock::FromStoredText(std::to_string(t)), t) << "an unmarked text is UTC ticks";
    // Empty, letters, a trailing space, an exponent, a lone sign, and a number too big for 64
    // bits: the whole text must be one plain number in range.
    for (const char* bad : {"", "abc", "12 ", "1e5", "-", "99999999999999999999"})
        EXPECT_FALSE(wallclock::FromStoredText(bad).has_value()) << bad;
    // The second value is the local offset in seconds, here two hours ahead of UTC.
    wallclock::Set(t, 7200);
    EXPECT_EQ(wallclock::UtcNow(), t);
    EXPECT_EQ(wallclock::LocalNow(), t + 7200 * wallclock::kTicksPerSecond);
    wallclock::Advance(wallclock::kTicksPerDay);
    EXPECT_EQ(wallclock::UtcNow(), t + wallclock::kTicksPerDay);
    // The set time is shared by the whole process, so it is cleared before other tests read the
    // clock.
    wallclock::Reset();
    EXPECT_FALSE(wallclock::IsSet());
    // Back on the system clock; the bound lies ten years before t, so the machine's date need not
    // be exact.
    EXPECT_GT(wallclock::UtcNow(), t - 3650 * wallclock::kTicksPerDay);
}

TEST_F(WheelTest, PopupAnswersOnceAndCloses) {
    eng::GameObject* go = world->CreateObject("Popup");
    auto* p = go->AddComponent<popup::PopupDialog>();
    p->headingText = world->CreateObject("H", go->transform())->AddComponent<ui::Text>();
    int yes = 0, no = 0;
    p->onAnswer = [&](bool positive) { positive ? ++yes : ++no; };
    p->Fill("Test", "Heading", "Yes", "No", "Sure?", nullptr, "");
    EXPECT_EQ(p->headingText->text, "Heading");
    // The reference turns false once the popup is destroyed; the plain pointer must not be used
    // after the step.
    eng::Ref<popup::PopupDialog> ref(p);
    p->OnPositive();
    // Pressed in the same frame, before the step removes the popup, so the popup itself has to
    // refuse the second answer.
    p->OnNegative();
    Step();
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    EXPECT_FALSE(ref);
}

TEST(RewardedVideo, TheNullProviderHasNoVideoAndNeverCompletes) {
    ads::IRewardedVideo& v = ads::RewardedVideo();
    EXPECT_FALSE(v.IsAvailable());
    int calls = 0;
    // Starts as true, so the false below must have come from the callback.
    bool completed = true;
    v.Show([&](bool c) { ++calls; completed = c; });
    // Checked right after Show, so the null provider has to call back before it returns.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(completed);
}

}  // namespace
