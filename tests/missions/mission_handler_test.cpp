// The mission handler and its panel: which mission is offered, when the offer may show, what a
// progress event counts and pays, where the guide points, and the countdown with its time-out.
#include "tests/missions/mission_fixture.h"

#include "missions/bomb_planting.h"
#include "missions/mission_handler.h"
#include "missions/mission_text.h"
#include "missions/mission_ui_detail.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

using namespace Corventa;
using Corventa::Mission::MissionHandler;
using Corventa::Mission::MissionType;
using Corventa::Mission::MissionUIDetail;

namespace {

// Tests call MakeHandler, fill the mission lists, then Wake, and usually Offer. The lists have to
// be filled before Wake, since that is when the handler becomes active.
class HandlerTest : public missiontest::MissionFixture {
protected:
    // A handler (not yet awake) whose missions the test fills in, then Wake().
    MissionHandler* MakeHandler() {
        eng::GameObject* go = world.CreateObject("Missions");
        // Switched off before the component is added, so the handler does not wake with empty
        // lists.
        go->SetActive(false);
        handler = go->AddComponent<MissionHandler>();
        handler->nextMissionTime = 5.f;
        handler->minMissionDist = 120.f;
        return handler;
    }
    // The tests leave the player where it was created, so a target's distance is set simply by its
    // position.
    eng::GameObject* Target(const char* name, eng::Vec3 at) {
        eng::GameObject* t = world.CreateObject(name);
        t->transform()->setPosition(at);
        return t;
    }
    // Without a panel, missionDetail and the three text pointers stay null, which is how the tests
    // cover a handler that has nothing to draw on.
    void Wake(bool withPanel = true) {
        if (withPanel) {
            eng::GameObject* p = world.CreateObject("Panel");
            panel = p->AddComponent<MissionUIDetail>();
            timer = world.CreateObject("Time", p->transform())->AddComponent<ui::Text>();
            counter = world.CreateObject("Counter", p->transform())->AddComponent<ui::Text>();
            distance = world.CreateObject("Distance", p->transform())->AddComponent<ui::Text>();
            panel->timerText = timer;
            panel->counterText = counter;
            panel->distanceText = distance;
            p->SetActive(false);
            handler->missionDetail = panel;
        }
        handler->gameObject()->SetActive(true);
        Step();
        // Set after the first frame, once the handler has woken. The loop points every gathered
        // mission at the same player, so that distances and guiding are measured from one place.
        handler->myPlayer = player->transform();
        for (auto* m : handler->totalMission) m->guideFrom = player->transform();
    }
    // Arms the offer and waits it out; returns the offered mission (null when none).
    Corventa::Mission::Mission* Offer() {
        handler->StartCounter();
        // The extra 0.2 s gives 12 frames of slack: with the 5 s wait, 312 frames pass.
        StepSeconds(handler->nextMissionTime + 0.2f);
        // dialogUp is the only sign of an offer here, so a dialog left up from earlier would be
        // taken for a new one.
        return hud->dialogUp ? handler->currentMission : nullptr;
    }
    MissionHandler* handler = nullptr;
    MissionUIDetail* panel = nullptr;
    ui::Text *timer = nullptr, *counter = nullptr, *distance = nullptr;
};

}  // namespace

TEST_F(HandlerTest, TheNearestMissionBeyondTheMinimumIsOfferedAndTiesGoByKindOrder) {
    struct Case {
        const char* name;
        std::vector<float> plant, sniper;  // target distances of one mission each
        float minDist;
        MissionType offered;
        // The handler writes its own minMissionDist when no mission is far enough away, so the
        // value after the offer is checked as well.
        float minDistAfter;
    };
    // In the first case 50 is under the minimum of 120, and 150 beats 300. In the second both 40
    // and 60 are under it, so the minimum becomes 0 and 40 wins. In the last, 6000 is past the
    // upper limit, so the minimum drops to 0 and there is still nothing to offer.
    const Case cases[] = {
        {"150 beats 50 and 300", {50, 300}, {150}, 120, MissionType::SniperEnemy, 120},
        {"all too close: the minimum drops for good", {40}, {60}, 120, MissionType::BombPlant, 0},
        {"a tie goes to the earlier kind", {200}, {200}, 120, MissionType::BombPlant, 120},
        {"beyond 5000 is never offered", {6000}, {}, 120, MissionType::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeHandler();
        handler->minMissionDist = c.minDist;
        // Plant targets lie along x and sniper targets along z, so equal numbers give equal
        // distances without two targets sharing a spot.
        for (float d : c.plant) {
            Corventa::Mission::BombPlant m;
            m.bombPlantingSpot.push_back(Target("Point", {d, 0, 0}));
            handler->PlantingMission.push_back(m);
        }
        for (float d : c.sniper) {
            Corventa::Mission::SniperEnemy m;
            m.sniperObjects.push_back(Target("Sniper", {0, 0, d}));
            handler->sniperMissions.push_back(m);
        }
        Wake(false);
        Corventa::Mission::Mission* m = Offer();
        EXPECT_EQ(m ? m->type : MissionType::None, c.offered);
        if (m) EXPECT_EQ(hud->dialogs.back(), "Mission :" + m->name);
        else EXPECT_TRUE(Logged("Random Mission is Empty"));
        EXPECT_EQ(handler->minMissionDist, c.minDistAfter);
        // Nobody answers the offer, so the popup is still up here. Left that way, the last case
        // would see dialogUp true and Offer would not return null.
        hud->dialogUp = false;
        hud->dialogs.clear();
        // The step after Destroy lets the old handler go before the next case builds one on the
        // same hub and HUD.
        eng::Destroy(handler->gameObject());
        Step();
    }
}

TEST_F(HandlerTest, TheOfferWaitsWhileThePlayerIsDeadAndNeverShowsAfterTheLevelEnded) {
    MakeHandler();
    Corventa::Mission::BombPlant m;
    m.bombPlantingSpot.push_back(Target("Point", {200, 0, 0}));
    handler->PlantingMission.push_back(m);
    Wake(false);
    handler->StartCounter();
    // Three of the five seconds pass, so the pause arrives while the offer is armed but not yet
    // due.
    StepSeconds(3.f);
    hub->IsPaused = true;  // the die dialog came up during the wait
    StepSeconds(10.f);
    EXPECT_TRUE(hud->dialogs.empty()) << "no offer over the die dialog";
    hub->IsPaused = false;  // revived
    // Longer than the whole 5 s wait, so the offer is due whether the wait resumes or starts over.
    StepSeconds(5.5f);
    EXPECT_EQ(hud->Count("Mission :Bomb Plant Mission"), 1);
    hud->PressNo();  // declined: armed again
    StepSeconds(2.f);
    // The level ends 2 s into the new wait, so an offer that was still armed would show within the
    // next 10 s.
    hub->OnGameFailed();
    StepSeconds(10.f);
    EXPECT_EQ(hud->dialogs.size(), 1u) << "nothing is offered once the level has ended";
    // The counter itself must be off, not merely held back.
    EXPECT_FALSE(handler->isCounterStart);
}

TEST_F(HandlerTest, ACountedMissionGuidesToTheNearestTargetLeftAndPaysOnce) {
    MakeHandler();
    Corventa::Mission::BombPlant m;
    m.maxValue = 3;
    m.isIncremented = true;
    // The list order is 300, 130, 200, so neither the first nor the last entry is the nearest.
    std::vector<eng::GameObject*> pts{Target("Far", {300, 0, 0}), Target("Near", {130, 0, 0}), Target("Mid", {200, 0, 0})};
    for (auto* p : pts) m.bombPlantingSpot.push_back(p->AddComponent<Bomb::BombPlantingPoint>()->gameObject());
    handler->PlantingMission.push_back(m);
    Wake();
    ASSERT_NE(Offer(), nullptr);
    hud->PressYes();
    ASSERT_TRUE(handler->hasMission);
    EXPECT_EQ(panel->targetTransform.get(), pts[1]->transform()) << "not list order: the nearest";
    EXPECT_EQ(counter->text, "0 / 3");
    // A report of another kind must leave the running mission's count alone.
    handler->UpdateMission(MissionType::SniperEnemy);  // another kind: nothing
    EXPECT_EQ(handler->currentMission->currentValue, 0);
    // Plant at the near point: the guide moves to the middle one, not back to the list's first.
    pts[1]->GetComponent<Bomb::BombPlantingPoint>()->isPlantedHere = true;
    handler->UpdateMission(MissionType::BombPlant);
    EXPECT_EQ(counter->text, "1 / 3");
    EXPECT_EQ(panel->targetTransform.get(), pts[2]->transform());
    // These two reports bring the count from 1 to 3 though no further point is flagged: progress
    // counts reports, not planted points.
    handler->UpdateMission(MissionType::BombPlant);
    handler->UpdateMission(MissionType::BombPlant);
    // Read from the handler's list, since push_back stored a copy and the local m never changes.
    EXPECT_TRUE(handler->PlantingMission[0].isMissionCompleted);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_EQ(hud->Count("Well Done !"), 1);
    for (auto* p : pts) EXPECT_FALSE(p->activeSelf());
    // Later reports (a bomb armed after the finish) neither count nor pay again.
    handler->hasMission = true;
    handler->UpdateMission(MissionType::BombPlant);
    // One, not three: the profile is paid for the mission and not for each report.
    EXPECT_EQ(Achievement(Achievements::Type::BombPlant), 1);
    EXPECT_EQ(Statistic(Statistics::Type::BombPlant), 1);
    EXPECT_EQ(handler->completedCount, 1);
}

TEST_F(HandlerTest, WithoutAPanelAFinishedMissionStillCountsAndArmsTheNextOffer) {
    MakeHandler();
    Corventa::Mission::SniperEnemy m;
    m.sniperObjects.push_back(Target("Sniper", {150, 0, 0}));
    handler->sniperMissions.push_back(m);
    Wake(false);
    ASSERT_NE(Offer(), nullptr);
    hud->PressYes();
    handler->UpdateMission(MissionType::SniperEnemy);
    // The first report already finishes this mission, so the second must change nothing, and the
    // count below stays at 1.
    handler->UpdateMission(MissionType::SniperEnemy);
    EXPECT_EQ(handler->completedCount, 1);
    EXPECT_EQ(Achievement(Achievements::Type::SniperEnemy), 1);
    EXPECT_TRUE(handler->isCounterStart) << "the next offer is armed";
}

TEST_F(HandlerTest, TheCountdownHoldsUnderTheDieDialogAndStopsWhenTheLevelEnds) {
    MakeHandler();
    Corventa::Mission::BombPlant m;
    m.missionTime = 20.f;
    m.bombPlantingSpot.push_back(Target("Point", {150, 0, 0}));
    handler->PlantingMission.push_back(m);
    Wake();
    ASSERT_NE(Offer(), nullptr);
    hud->PressYes();
    StepSeconds(5.f);
    // Of 20 s, 15 are left. Only the first seven characters, minutes and seconds, are compared, so
    // whatever may follow them does not matter.
    EXPECT_EQ(timer->text.substr(0, 7), "00 : 15");
    hub->IsPaused = true;  // the player died; the die dialog counts its own 10 seconds
    // Twice the 15 s that were left, so a countdown running on under the pause would have shown
    // its dialog by now.
    StepSeconds(30.f);
    EXPECT_EQ(hud->Count("Time Over"), 0) << "the mission time does not replace the die dialog";
    // The level fails while still paused, so the mission must stop without waiting for play to
    // resume.
    hub->OnGameFailed();
    StepSeconds(1.f);
    EXPECT_FALSE(panel->isMissionStart);
    EXPECT_EQ(hud->Count("Time Over"), 0);
}

TEST_F(HandlerTest, TimeOverFailsTheLevelOnceAndEndCancelsTheDecisionCountdown) {
    MakeHandler();
    Corventa::Mission::BombPlant m;
    m.missionTime = 3.f;
    m.bombPlantingSpot.push_back(Target("Point", {150, 0, 0}));
    handler->PlantingMission.push_back(m);
    Wake();
    ASSERT_NE(Offer(), nullptr);
    hud->PressYes();
    // Half a second past the limit: time for the dialog to appear, and for a second one if the
    // time-out fired on every frame.
    StepSeconds(3.5f);
    EXPECT_EQ(hud->Count("Time Over"), 1);
    EXPECT_TRUE(hub->IsPaused);
    // The time-out dialog starts a HUD countdown of its own for the player's decision, separate
    // from the mission's time.
    EXPECT_EQ(hud->timerStarts, 1);
    handler->UpdateMission(MissionType::BombPlant);  // too late: does not count
    EXPECT_EQ(handler->currentMission->currentValue, 0);
    hud->PressNo();  // "End"
    EXPECT_TRUE(hub->levelEnded());
    EXPECT_EQ(hud->timerStops, 1) << "End stops the decision countdown";
    // Raised by hand because FakeHud's timer never runs out. A handler still attached would end
    // the level again and stop the timer a second time.
    hud->timerEnd.Raise();  // a countdown that still ran would fail the level again
    EXPECT_EQ(hud->timerStops, 1);
    // These events are shared by every dialog, so a handler left behind would react to the buttons
    // of a later, unrelated one.
    EXPECT_FALSE(hud->no.HasHandlers() || hud->yes.HasHandlers() || hud->timerEnd.HasHandlers());
}

TEST_F(HandlerTest, AMissionsLevelIsCompletedByItsLastMission) {
    Corventa::LevelData level;
    level.kind = Corventa::LevelKind::Missions;
    // The level kind is in place before the handler is made, so it already holds when the handler
    // wakes and when the mission finishes.
    hub->levelData = &level;
    MakeHandler();
    Corventa::Mission::SniperEnemy m;
    m.sniperObjects.push_back(Target("Sniper", {150, 0, 0}));
    handler->sniperMissions.push_back(m);
    Wake();
    ASSERT_NE(Offer(), nullptr);
    hud->PressYes();
    // The only mission in the lists finishes here, so no other is left and the level itself must
    // end.
    handler->UpdateMission(MissionType::SniperEnemy);
    EXPECT_TRUE(hub->levelEnded());
    ASSERT_EQ(hub->completedMissions.size(), 1u);
    EXPECT_EQ(hub->completedMissions[0], MissionType::SniperEnemy);
}

// Minutes wrap at the hour, so 3725 s, which is 62 min 5 s, reads 02 : 05, and negative time reads
// as zero. Distances are rounded and padded to two digits: 7.6 gives 08. Percentages are not
// capped: 5.1 of 5 gives 102.
TEST(MissionText, LabelsReadAsThePanelShowsThem) {
    struct Case { std::string got, want; };
    const Case cases[] = {
        {mission_text::TimeLabel(90.f), "01 : 30"},
        {mission_text::TimeLabel(75.4f), "01 : 15"},
        {mission_text::TimeLabel(3725.f), "02 : 05"},
        {mission_text::TimeLabel(-2.f), "00 : 00"},
        {mission_text::CounterLabel(2, 3), "2 / 3"},
        {mission_text::DistanceLabel(152.4f), "152  m"},
        {mission_text::DistanceLabel(7.6f), "08  m"},
        {mission_text::PercentLabel(0.1f, 5.f), "02 %"},
        {mission_text::PercentLabel(0.f, 5.f), "00 %"},
        {mission_text::PercentLabel(5.1f, 5.f), "102 %"},
        {mission_text::SecondsLabel(12.2f), "12 sec"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(HandlerTest, TheDieDialogsYesDoesNotStartAnOfferItReplaced) {
    MakeHandler();
    Corventa::Mission::BombPlant m;
    m.bombPlantingSpot.push_back(Target("Point", {150, 0, 0}));
    handler->PlantingMission.push_back(m);
    Wake(false);
    ASSERT_NE(Offer(), nullptr);
    // All dialogs share one yes event, so the pause is what tells the handler that this press was
    // not meant for its offer.
    hub->IsPaused = true;  // died with the offer up: the die dialog took the popup
    hud->PressYes();       // its "Watch Video"
    EXPECT_FALSE(handler->hasMission);
    hub->IsPaused = false;
    StepSeconds(handler->nextMissionTime + 0.5f);
    // The count includes the first offer, so 2 means exactly one new offer after play resumed.
    EXPECT_EQ(hud->Count("Mission :Bomb Plant Mission"), 2) << "offered again once play resumed";
}
