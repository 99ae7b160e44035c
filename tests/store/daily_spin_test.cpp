// The daily login clock across a day, a daylight-saving switch, a clock set back and a corrupt
// stored moment; spins that pay and grant in one write, also when hidden or killed mid-spin.
#include "store/daily_spin.h"

#include "tests/store/store_fixture.h"

namespace storetest {
namespace {

using eng::StoredSettings;
using wallclock::kTicksPerHour;

// Checks the daily clock and the spin screen against stored settings and a wall clock that the
// tests move by hand. The manager works out whether a spin is free as soon as it is created, so
// the clock and the stored claim must be set before MakeManager. The screen tests join a manager,
// a one-segment wheel, the profile and the item records, then start spins and compare cash, stock
// and buttons. Restart and RunKilled replace the world and reload the assets, so pointers to
// objects made earlier must not be used after them; what is read then comes from the store.
class DailySpinTest : public MenuTest {
protected:
    DailySpinManager* MakeManager() { return world->CreateObject("Daily")->AddComponent<DailySpinManager>(); }
    // The spin screen with a wheel of one segment (`id`), so the reward is known.
    DailySpinUIController* MakeScreen(int id) {
        manager = MakeManager();
        screen = world->CreateObject("Spin");
        // The wheel is a child of the screen, so hiding the screen stops it as well.
        wheel = world->CreateObject("Wheel", screen->transform())->AddComponent<prizewheel::PrizeWheel>();
        // With one segment holding the whole weight, whatever the wheel draws, the result is `id`.
        wheel->segments = {{"only", id, 100.f, 30.f}};
        // Two seconds set the scale for the tests: 2.5 s goes past the end of a spin, 0.5 s stops
        // inside it.
        wheel->spinSeconds = 2.f;
        auto* ui = screen->AddComponent<DailySpinUIController>();
        ui->refBonus = wheel;
        ui->manager = manager;
        ui->profile = profile;
        ui->inventory = records;
        ui->playBtn = world->CreateObject("Play", screen->transform())->AddComponent<ui::Button>();
        ui->buyspinBtn = world->CreateObject("Buy", screen->transform())->AddComponent<ui::Button>();
        return ui;
    }
    // A claim made at `at` on day `day`: the state the clock reads at the next start.
    static void StoreClaim(wallclock::Ticks at, int day) {
        // The first run leaves this key at 1, so writing it here describes a later run.
        StoredSettings::SetInt(DailySpinManager::kStartedKey, 1);
        StoredSettings::SetInt(DailySpinManager::kDayKey, day);
        // The text is made with the clock's present offset, since only the moment is passed. A
        // test that cares about the offset must set the clock before it calls this.
        StoredSettings::SetString(DailySpinManager::kTimeKey, wallclock::ToStoredText(at));
    }
    DailySpinManager* manager = nullptr;
    eng::GameObject* screen = nullptr;
    prizewheel::PrizeWheel* wheel = nullptr;
};

TEST_F(DailySpinTest, FreeSpinAfterAClaimWaitsAWholeDayInUtc) {
    struct Case {
        const char* what;
        wallclock::Ticks after;
        int offsetThen, offsetNow;  // local offset at the claim and now (seconds)
        bool available;
    };
    // The switch cases tell UTC from local time. From offset 3600 to 7200, 23 real hours look like
    // 24 on a local clock, which would free the spin an hour early; the other way they look like
    // 22.
    const Case cases[] = {
        {"23 h", 23 * kTicksPerHour, 3600, 3600, false},
        {"23 h 59 min", 24 * kTicksPerHour - 60 * wallclock::kTicksPerSecond, 3600, 3600, false},
        {"24 h", 24 * kTicksPerHour, 3600, 3600, true},
        {"23 h across a switch to summer time", 23 * kTicksPerHour, 3600, 7200, false},
        {"24 h across a switch to summer time", 24 * kTicksPerHour, 3600, 7200, true},
        {"23 h across a switch to winter time", 23 * kTicksPerHour, 7200, 3600, false},
        {"3 days", 72 * kTicksPerHour, 3600, 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store, so no claim of the previous one is left.
        StoredSettings::DeleteAll();
        wallclock::Set(kT0, c.offsetThen);
        StoreClaim(kT0, 2);
        wallclock::Set(kT0 + c.after, c.offsetNow);
        DailySpinManager* m = MakeManager();
        EXPECT_EQ(m->isSpinAvailable, c.available);
        // The difference is the exact elapsed time in ticks, with no trace of the offset change.
        EXPECT_EQ(m->difference, c.after);
    }
}

TEST_F(DailySpinTest, FirstRunFreeSpinStaysUntilClaimedAcrossARestart) {
    DailySpinManager* first = MakeManager();
    EXPECT_TRUE(first->isSpinAvailable);
    EXPECT_EQ(StoredSettings::GetInt(DailySpinManager::kStartedKey), 1);
    EXPECT_EQ(wallclock::FromStoredText(StoredSettings::GetString(DailySpinManager::kTimeKey)), kT0);
    EXPECT_EQ(StoredSettings::GetString(DailySpinManager::kTimeKey).front(), '-');  // the local-time mark
    Restart();
    // Two hours are far less than a day, so the spin can be free here only because the first one
    // was never claimed.
    wallclock::Set(kT0 + 2 * kTicksPerHour, 3600);
    DailySpinManager* again = MakeManager();
    EXPECT_TRUE(again->isSpinAvailable) << "today's free spin was never taken";
    // This is the claim: it marks day 1 as taken and moves the stored day to 2.
    again->UpdateNextDay();
    EXPECT_EQ(StoredSettings::GetInt("DailyLoginDay1isClaimed"), 1);
    EXPECT_EQ(StoredSettings::GetInt(DailySpinManager::kDayKey), 2);
    Restart();
    // One hour after the claim and three after the first start, the spin has to wait.
    wallclock::Set(kT0 + 3 * kTicksPerHour, 3600);
    EXPECT_FALSE(MakeManager()->isSpinAvailable);
}

TEST_F(DailySpinTest, ClockSetBackStoresNowInsteadOfLockingTheSpinOut) {
    StoreClaim(kT0, 2);
    wallclock::Set(kT0 - 240 * kTicksPerHour, 3600);  // ten days back
    DailySpinManager* m = MakeManager();
    EXPECT_FALSE(m->isSpinAvailable);
    // The stored moment moves back with the clock. Had the old one stayed, the player would wait
    // the ten days and then one more.
    EXPECT_EQ(wallclock::FromStoredText(StoredSettings::GetString(DailySpinManager::kTimeKey)), kT0 - 240 * kTicksPerHour);
    Restart();
    // Exactly 24 h after the new moment, since 240 - 216 = 24. Measured from the old moment the
    // difference would be -216 h.
    wallclock::Set(kT0 - 216 * kTicksPerHour, 3600);  // one day after the new moment, nine before the old
    EXPECT_TRUE(MakeManager()->isSpinAvailable);
}

TEST_F(DailySpinTest, CorruptStoredMomentIsLoggedTakenAsNowAndRewritten) {
    // Among these are a word, digits followed by letters, and a number too large for 64 bits, so a
    // parser that stops at the first letter or overflows is caught.
    for (const char* bad : {"yesterday", "", "12abc", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        // Drops earlier log lines, so a message from the previous text cannot satisfy the check.
        eng::Log::ClearCaptured();
        StoreClaim(kT0, 2);
        // Replaces the time alone; the started mark and the day stay valid, which makes the moment
        // the one thing at fault.
        StoredSettings::SetString(DailySpinManager::kTimeKey, bad);
        DailySpinManager* m = MakeManager();
        EXPECT_FALSE(m->isSpinAvailable);
        EXPECT_EQ(wallclock::FromStoredText(StoredSettings::GetString(DailySpinManager::kTimeKey)), kT0);
        bool logged = false;
        for (auto& l : eng::Log::Captured()) logged |= l.find("DailyLoginTime") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

TEST_F(DailySpinTest, StoredSpinsAreUsedFirstAndKeepTheButtonOn) {
    // Two stored spins plus the free one of a first run make three plays: the stored count goes 2,
    // 1, 0, and then the free spin is used.
    profile->mainMenuDetails.totalSpins = 2;
    profile->Save();
    DailySpinUIController* ui = MakeScreen(1);
    Step();
    ASSERT_TRUE(manager->isSpinAvailable);
    int cash = profile->GetTotalCashCount();
    ui->Play();
    // Checked before any frame is stepped, so the spin is taken and the reward paid inside Play
    // itself.
    EXPECT_EQ(profile->GetTotalSpins(), 1);
    EXPECT_EQ(profile->GetTotalCashCount(), cash + 100) << "granted when the wheel starts";
    EXPECT_FALSE(ui->playBtn->interactable);
    StepSeconds(2.5f);
    EXPECT_TRUE(ui->playBtn->interactable) << "a stored spin and the free spin remain";
    EXPECT_TRUE(manager->isSpinAvailable);
    ui->Play();
    StepSeconds(2.5f);
    ui->Play();  // the free spin now
    StepSeconds(2.5f);
    EXPECT_FALSE(manager->isSpinAvailable);
    EXPECT_FALSE(ui->playBtn->interactable);
    EXPECT_EQ(StoredSettings::GetInt("DailyLoginDay1isClaimed"), 1);
    int before = profile->GetTotalCashCount();
    ui->Play();  // nothing left
    EXPECT_EQ(profile->GetTotalCashCount(), before);
}

TEST_F(DailySpinTest, BuyingNeedsTwoHundredCash) {
    DailySpinUIController* ui = MakeScreen(6);
    Step();
    // One short of the price of 200: the refusal must leave the 199 untouched.
    profile->addCash(199);
    EXPECT_FALSE(ui->checkAndSpin());
    EXPECT_EQ(profile->GetTotalCashCount(), 199);
    profile->addCash(1);
    float health = Rec(InventoryType::Health).amount;
    EXPECT_TRUE(ui->checkAndSpin());
    EXPECT_EQ(profile->GetTotalCashCount(), 0);
    EXPECT_EQ(Rec(InventoryType::Health).amount, health + 20);
}

TEST_F(DailySpinTest, BoughtSpinHiddenMidSpinKeepsPaymentAndRewardAfterARestart) {
    profile->addCash(500);
    DailySpinUIController* ui = MakeScreen(4);
    Step();
    float drinks = Rec(InventoryType::Drinks).amount;
    ASSERT_TRUE(ui->checkAndSpin());
    StepSeconds(0.5f);
    screen->SetActive(false);  // the player leaves the screen mid-spin
    // Longer than the rest of the spin, so anything still waiting for the wheel has had its time
    // before the restart.
    StepSeconds(3.f);
    Restart();
    // 500 less the price of 200; the reward of this one is drinks, so no cash comes back.
    EXPECT_EQ(profile->GetTotalCashCount(), 300);
    EXPECT_EQ(Rec(InventoryType::Drinks).amount, drinks + 20) << "one drink announced, twenty added";
}

TEST_F(DailySpinTest, BoughtSpinKilledMidSpinKeepsPaymentAndReward) {
    profile->addCash(500);
    float shield = Rec(InventoryType::Shield).amount;
    // The body runs in a forked child, and its expectations would be lost with it. The outcome is
    // therefore checked in the parent, from what the child left on disk.
    RunKilled([&] {
        DailySpinUIController* ui = MakeScreen(5);
        Step();
        ui->checkAndSpin();
        StepSeconds(0.5f);  // killed while the wheel turns
    });
    EXPECT_EQ(profile->GetTotalCashCount(), 300);
    EXPECT_EQ(Rec(InventoryType::Shield).amount, shield + 20);
}

TEST_F(DailySpinTest, RewardTableTextsAndUnknownIds) {
    EXPECT_EQ(DailySpinUIController::RewardText(1), "you have got 100 cash");
    EXPECT_EQ(DailySpinUIController::RewardText(4), "You have got 1 (One) Energy Drink");
    EXPECT_EQ(DailySpinUIController::RewardText(7), "");
    DailySpinUIController* ui = MakeScreen(1);
    int cash = profile->GetTotalCashCount();
    // 0 and 7 lie just outside the ids at both ends; both are refused and change nothing.
    EXPECT_FALSE(ui->GrantReward(0));
    EXPECT_FALSE(ui->GrantReward(7));
    EXPECT_EQ(profile->GetTotalCashCount(), cash);
    float bombs = Rec(InventoryType::Bomb).amount;
    EXPECT_TRUE(ui->GrantReward(2));
    // This id adds a single item, unlike the drinks, shield and health rewards, which add twenty.
    EXPECT_EQ(Rec(InventoryType::Bomb).amount, bombs + 1);
}

}  // namespace
}  // namespace storetest
