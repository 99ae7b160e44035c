#pragma once
// The daily login clock and the spin screen.
//
// The clock compares moments in UTC (platform/clock), so a daylight-saving switch neither adds
// nor takes an hour. "DailyLoginTime" keeps its stored form (see wall_clock.h). A moment that
// does not parse is logged, taken as now and rewritten; a moment in the future (the clock was
// set back) is replaced by now, so the wait is at most one day, never the size of the jump.
// Today's free spin is available while it is unclaimed: on the first day at once (and after a
// restart that day), on later days once a whole day has passed since the last claim.
//
// A spin picks its segment first and writes everything it costs and grants in one stored-
// settings transaction (the stored spin or the day's claim, or the 200 cash of a bought spin,
// and the reward), then animates. Hiding the screen or quitting mid-spin loses nothing.
#include <string>

#include <boost/describe.hpp>

#include "inventory/inventory_detail.h"
#include "platform/clock/wall_clock.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/prizewheel/prize_wheel.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class MainMenuManager;

class DailySpinManager : public eng::Component {
public:
    static constexpr const char* kStartedKey = "DailyLoginStarted";
    static constexpr const char* kTimeKey = "DailyLoginTime";
    static constexpr const char* kDayKey = "DailyLoginDay";
    static std::string ClaimedKey(int day) { return std::string(kDayKey) + std::to_string(day) + "isClaimed"; }

    int32_t currentDay = 1;
    bool isClaimed = false;
    bool isSpinAvailable = false;
    wallclock::Ticks currentDate = 0;  // UTC ticks of the last check
    wallclock::Ticks difference = 0;   // since the stored moment

    void initialize();
    void checkForDay();
    // Claims today's free spin and moves to the next day (joins an open transaction).
    void UpdateNextDay();
    void consumeTodaysBonus();

    void Awake() override;

    BOOST_DESCRIBE_CLASS(DailySpinManager, (eng::Component), (), (), ())
};

class DailySpinUIController : public eng::Component {
public:
    static constexpr int kSpinPrice = 200;

    eng::Ref<prizewheel::PrizeWheel> refBonus;
    eng::Ref<ui::Button> playBtn, buyspinBtn;
    eng::Ref<eng::GameObject> rewardPanel;
    eng::Ref<ui::Text> rewardText;
    eng::Ref<DailySpinManager> manager;
    int32_t spinsAvailable = 0;
    MainMenuManager* profile = nullptr;
    Corventa::Inventory::InventoryDetail* inventory = nullptr;

    void ButtonPressed(const std::string& action);
    void Play() { ButtonPressed("Play"); }
    void BuySpin() { ButtonPressed("buySpin"); }
    // Buys one spin for 200 cash (short of cash: the store opens). True when it spun.
    bool checkAndSpin();
    // The wheel stopped on `choice` (regular spin when `val`): buttons back, reward popup.
    void spinComplete(int choice, bool val);
    // The text of reward `id` ("" for an unknown id).
    static std::string RewardText(int id);
    // Grants reward `id` (joins an open transaction); false for an unknown id.
    bool GrantReward(int id);
    void showRewardPopUp(int id);
    void rewardOK();
    // The segment the last spin landed on (-1 before any).
    int lastSegmentId() const { return lastId_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(DailySpinUIController, (eng::Component),
                         (refBonus, playBtn, buyspinBtn, rewardPanel, rewardText, manager, profile, inventory, Play,
                          BuySpin, rewardOK),
                         (), ())

private:
    bool CanPlay() const;
    void RefreshButtons();
    bool Spin(bool regular);
    bool wired_ = false;
    bool spinning_ = false;
    int lastId_ = -1;
};
