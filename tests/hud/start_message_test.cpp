// The start briefing: the drawn kill target, the hub and the kill counter, sliding in and out.
#include "tests/hud/hud_fixture.h"

#include <set>

#include "hud/start_message.h"
#include "core/ui_element.h"

using namespace hudtest;

namespace {

// Wires a briefing panel and a kill counter into the hud before Wake. The panel starts at y = 800,
// which is the place it slides in from and returns to.
class BriefingTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        eng::GameObject* k = Widget("KillCount", false);
        killText = world.CreateObject("Text", k->transform())->AddComponent<ui::Text>();
        auto* el = k->AddComponent<Corventa::Controller::UIElement>();
        el->uiText = killText;
        hud->killCount = el;
        panel = Widget("StartMessage", false);
        panelRect = ui::RectOf(panel);
        panelRect->anchoredPosition = {0, 800};
        description = world.CreateObject("Description", panel->transform())->AddComponent<ui::Text>();
        briefing = panel->AddComponent<Corventa::UI::StartMessage>();
        briefing->description = description;
        hud->startMessage = briefing;
        Wake();
    }
    eng::GameObject* panel = nullptr;
    ui::RectTransform* panelRect = nullptr;
    ui::Text* description = nullptr;
    ui::Text* killText = nullptr;
    Corventa::UI::StartMessage* briefing = nullptr;
};

}  // namespace

// A target from 5 to 9 has a single digit, which is why the expected counter text can be put
// together with a fixed "0": a target of 7 gives "00/07".
TEST_F(BriefingTest, ShowingDrawsATargetFromFiveToNineAndResetsTheCounter) {
    hud->ShowStartMessage();
    EXPECT_TRUE(panel->activeSelf());
    int target = briefing->randomEnemy;
    EXPECT_GE(target, 5);
    EXPECT_LE(target, 9);
    EXPECT_EQ(hub->maxLevelEnemies, target);
    EXPECT_EQ(killText->text, "00/0" + std::to_string(target));
    EXPECT_EQ(description->text.rfind("Kill :" + std::to_string(target) + "  Enemy \n It is the survival", 0), 0u);
}

// With five equally likely targets, 200 draws miss one of them with a chance far below one in a
// billion, so the test does not depend on the seed.
TEST_F(BriefingTest, EveryTargetInTheRangeComesUpAndNoneOutsideIt) {
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        briefing->Message();
        seen.insert(briefing->randomEnemy);
    }
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9}));
}

// The hub and the counter must both follow the second draw, not keep the first.
TEST_F(BriefingTest, ShowingTwiceDrawsTwiceAndTheLastTargetCounts) {
    hud->ShowStartMessage();
    briefing->Close();
    eng::Random::Seed(99);
    hud->ShowStartMessage();
    EXPECT_EQ(hub->maxLevelEnemies, briefing->randomEnemy);
    EXPECT_EQ(killText->text, "00/0" + std::to_string(briefing->randomEnemy));
}

// Each slide is done within 0.3 seconds. The panel closes half a second after StartMission, so it
// is still active at 0.3, already out of view, and inactive at 0.55.
TEST_F(BriefingTest, SlidesInThenOutAndClosesHalfASecondAfterStart) {
    hud->ShowStartMessage();
    StepSeconds(0.3f);
    EXPECT_NEAR(panelRect->anchoredPosition.y, 0.f, 0.5f);
    briefing->StartMission();
    StepSeconds(0.3f);
    EXPECT_NEAR(panelRect->anchoredPosition.y, 800.f, 0.5f);
    EXPECT_TRUE(panel->activeSelf());
    StepSeconds(0.25f);
    EXPECT_FALSE(panel->activeSelf());
}

// StartMission leaves a close waiting for half a second later. Stepping 0.7 seconds goes past that
// moment, so a close that survived Close would hide the reopened panel.
TEST_F(BriefingTest, CloseCancelsThePendingClose) {
    hud->ShowStartMessage();
    briefing->StartMission();
    briefing->Close();
    hud->ShowStartMessage();
    StepSeconds(0.7f);
    EXPECT_TRUE(panel->activeSelf()) << "the earlier close must not hide the new briefing";
}
