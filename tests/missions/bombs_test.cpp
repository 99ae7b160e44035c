// Bomb planting, live bombs and defusing, and the hostage's recovery.
#include "tests/missions/mission_fixture.h"

#include "missions/bomb_planting.h"
#include "missions/hostage_rescue.h"
#include "missions/mission_handler.h"
#include "missions/planted_bomb.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"

using namespace Corventa;
using Corventa::Bomb::BombPlantingController;
using Corventa::Bomb::BombPlantingPoint;
using Corventa::Bomb::PlantedBombBehaviour;
using Corventa::Mission::MissionType;

namespace {

// Counts the progress reports a level's mission controller receives.
class ReportCounter : public eng::Component, public IMissionReport {
public:
    // Reports are kept in the order they arrive, repeats included, so a bomb that reports twice is
    // noticed.
    std::vector<MissionType> reports;
    MissionType CurrentMissionType() const override { return MissionType::None; }
    void UpdateMission(MissionType t) override { reports.push_back(t); }
    int Count(MissionType t) const {
        int n = 0;
        // The comparison adds 1 or 0: for plant, defuse, defuse the count of defuses is 2.
        for (auto r : reports) n += r == t;
        return n;
    }
};

// The level's mission controller is replaced by a ReportCounter, so the tests can see what each
// bomb reports. They arm a bomb, enter and leave it through ShowButton, raise the HUD's defuse
// event and then read the bomb, the HUD and the reports.
class BombTest : public missiontest::MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        reports = world.CreateObject("Missions")->AddComponent<ReportCounter>();
        hub->missionHandler = reports;
    }
    PlantedBombBehaviour* Bomb(const char* name, bool enemy = false) {
        eng::GameObject* go = world.CreateObject(name);
        // The bomb is filled in while inactive, so that it sees its kind, its time and its child
        // objects when it is shown. An enemy bomb arms itself at that moment; the other kind waits
        // for PlantingMission or SetDetail.
        go->SetActive(false);
        auto* b = go->AddComponent<PlantedBombBehaviour>();
        b->IsEnemyBomb = enemy;
        // An enemy bomb counts down from this value, so 41 s of stepping is enough to blow it up.
        b->bombExplosionTime = 40.f;
        b->blastIndicator = world.CreateObject("Indicator", go->transform());
        b->showDigit = world.CreateObject("Digits", go->transform())->AddComponent<render::TextMesh3D>();
        go->SetActive(true);
        return b;
    }
    // The real HUD raises BombDefused after a full hold; here the test does.
    void HoldDefuse() { hud->defused.Raise(); }
    ReportCounter* reports = nullptr;
};

}  // namespace

TEST_F(BombTest, AMissionBombDefusedWithAKitReportsOneDefuseAndTheLabelEnds) {
    data.SetDefuseKit(1);
    // This time travels from the game data to the bomb when it is armed, and on to the HUD when
    // the player enters.
    data.DefuseTime(6.f);
    PlantedBombBehaviour* b = Bomb("Bomb");
    b->PlantingMission(30.f);
    EXPECT_EQ(b->showDigit->text, Bomb::kMissionBombDigits);
    EXPECT_EQ(b->defuseTime, 6.f);
    Step(2);
    // Two frames have already been taken off the 30 s, hence the tolerance.
    EXPECT_NEAR(hud->timerLabel, 30.f, 0.1f);
    b->ShowButton(true);
    EXPECT_TRUE(hud->defuseShown);
    EXPECT_EQ(hud->defuseTime, 6.f);
    HoldDefuse();
    HoldDefuse();  // a second raise (another bomb's hold) changes nothing here
    // A bomb that went on counting would write the label again in these frames, so the 0 checked
    // below means the countdown has ended.
    Step(2);
    EXPECT_TRUE(b->isDefuse);
    EXPECT_FALSE(b->blastIndicator->activeSelf());
    EXPECT_EQ(reports->Count(MissionType::BombDefuse), 1);
    EXPECT_EQ(hud->timerLabel, 0.f);
    b->ShowButton(true);  // a defused bomb ignores the player
    EXPECT_EQ(data._data.hasDefuseKit, 1) << "defusing never uses up the kit";
}

TEST_F(BombTest, OneHoldDefusesOnlyTheLastBombEntered) {
    data.SetDefuseKit(1);
    PlantedBombBehaviour* a = Bomb("A");
    PlantedBombBehaviour* c = Bomb("C");
    a->PlantingMission(30.f);
    c->PlantingMission(30.f);
    // The player enters the second bomb without having left the first, so both are live and want
    // the shared button. The last one entered gets the hold.
    a->ShowButton(true);
    c->ShowButton(true);
    HoldDefuse();
    EXPECT_TRUE(c->isDefuse);
    EXPECT_FALSE(a->isDefuse);
    c->ShowButton(false);
    EXPECT_TRUE(hud->defuseShown) << "leaving one keeps the other's button";
}

TEST_F(BombTest, AnEnemyBombDefusedThenShownAgainIsLiveAgain) {
    data.SetDefuseKit(1);
    PlantedBombBehaviour* b = Bomb("Enemy", true);
    EXPECT_TRUE(b->isPlanted) << "armed when shown";
    EXPECT_EQ(b->showDigit->text, Bomb::kEnemyBombDigits);
    b->ShowButton(true);
    HoldDefuse();
    Step(2);
    ASSERT_TRUE(b->isDefuse);
    b->ShowButton(false);
    b->gameObject()->SetActive(false);
    // Hiding and showing arms the bomb anew and clears isDefuse; without that reset a reused bomb
    // would appear already defused.
    b->gameObject()->SetActive(true);
    EXPECT_TRUE(b->isPlanted);
    EXPECT_FALSE(b->isDefuse) << "re-armed: not counted as defused";
    // One second more than the 40 s set in Bomb(), so the blast shows that the countdown really
    // restarted.
    StepSeconds(41.f);
    EXPECT_TRUE(b->isBlown);
    // The one report is from the first defuse; neither arming again nor the blast adds another.
    EXPECT_EQ(reports->Count(MissionType::BombDefuse), 1);
}

TEST_F(BombTest, AnUnarmedBombOffersNoDefusing) {
    data.SetDefuseKit(1);
    // Not an enemy bomb, and neither PlantingMission nor SetDetail is called, so nothing has armed
    // it.
    PlantedBombBehaviour* b = Bomb("Unarmed");
    b->ShowButton(true);
    EXPECT_FALSE(hud->defuseShown);
    // The event is raised although no button was offered: a bomb that listened anyway would be
    // defused here.
    HoldDefuse();
    EXPECT_FALSE(b->isDefuse);
}

TEST_F(BombTest, WithoutAKitTheDialogOpensOnEntryAndOkClosesIt) {
    PlantedBombBehaviour* b = Bomb("Bomb");
    b->PlantingMission(30.f);
    b->ShowButton(true);
    EXPECT_EQ(hud->Count("Don't have Defuse Kit"), 1);
    b->ShowButton(false);
    EXPECT_EQ(hud->Count("Don't have Defuse Kit"), 1) << "leaving shows nothing";
    hud->PressYes();  // "OK"
    EXPECT_FALSE(hud->dialogUp);
    // The answers are shared events. A handler left behind by this dialog would also run on the
    // answer to the next one.
    EXPECT_FALSE(hud->yes.HasHandlers() || hud->no.HasHandlers());
    EXPECT_TRUE(b->isPlanted);
}

TEST_F(BombTest, APlayerBombCountsDownBeepsAndBlowsUpHarmlessly) {
    PlantedBombBehaviour* b = Bomb("Player bomb");
    b->SetDetail("4711", 15.f, eng::Vec3{}, true);
    // The plant is reported inside SetDetail itself, before any frame has run.
    EXPECT_EQ(reports->Count(MissionType::BombPlant), 1);
    // Half a second past the 15 s given to SetDetail, and well short of the 40 s that Bomb() sets,
    // so the time passed in is the one that counts.
    StepSeconds(15.5f);
    EXPECT_TRUE(b->isBlown);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(reports->reports.size(), 1u) << "only the plant was reported";
    EXPECT_TRUE(Logged("blast"));
}

// ---- planting ----

namespace {

// The planting controller is wired by hand to its screen, the planter model and the player, with
// one planting point beside it. A test either goes through the point and the HUD's click event or
// calls ShowBomb to enter the scene directly.
class PlantingTest : public missiontest::MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        eng::GameObject* c = world.CreateObject("Planting");
        controller = c->AddComponent<BombPlantingController>();
        eng::GameObject* s = world.CreateObject("Screen", c->transform());
        screen = s->AddComponent<Bomb::BombPlantingUI>();
        percent = world.CreateObject("Percent", s->transform())->AddComponent<ui::Text>();
        screen->percentage = percent;
        controller->ui = screen;
        eng::GameObject* m = world.CreateObject("Planter", c->transform());
        receiver = m->AddComponent<Bomb::AnimationEventsReceiver>();
        controller->eventsReceiver = receiver;
        controller->animatedModel = m;
        // A renderer under the player lets the tests tell a body that is not drawn from a player
        // object that is switched off.
        body = world.CreateObject("Body", player->transform())->AddComponent<render::MeshRenderer>();
        controller->mainPlayer = player;
        point = world.CreateObject("Point")->AddComponent<BombPlantingPoint>();
    }
    BombPlantingController* controller = nullptr;
    Bomb::BombPlantingUI* screen = nullptr;
    ui::Text* percent = nullptr;
    Bomb::AnimationEventsReceiver* receiver = nullptr;
    render::MeshRenderer* body = nullptr;
    BombPlantingPoint* point = nullptr;
};

}  // namespace

TEST_F(PlantingTest, TheButtonShowsWithABombAndItsPressEntersTheSceneHidingOnlyTheDrawing) {
    point->ShowButton(true);
    EXPECT_EQ(hud->Count("Don't have Bomb"), 1) << "no bomb: the dialog, no button";
    EXPECT_FALSE(hud->actionShown);
    hud->PressYes();  // "OK" closes it
    EXPECT_FALSE(hud->dialogUp);
    // The player leaves first, so that the next call is a new entry, this time with a bomb in
    // hand.
    point->ShowButton(false);
    data.SetBomb(1);
    point->ShowButton(true);
    ASSERT_TRUE(hud->actionShown);
    hud->clicked.Raise();
    EXPECT_TRUE(controller->inScene);
    EXPECT_FALSE(body->enabled()) << "the body is not drawn";
    EXPECT_TRUE(player->activeSelf()) << "but the player object runs on";
    EXPECT_FALSE(hud->visible);
    EXPECT_FALSE(controller->isProgressCompleted);
}

TEST_F(PlantingTest, OverlappingPointsAnswerOnlyTheOwnersPress) {
    data.SetBomb(1);
    BombPlantingPoint* other = world.CreateObject("Other")->AddComponent<BombPlantingPoint>();
    point->ShowButton(true);
    // Both points now have the player inside, and the later one owns the button. The click event
    // reaches both, so each has to check ownership before it acts.
    other->ShowButton(true);
    hud->clicked.Raise();
    EXPECT_EQ(hud->fades, 1) << "one press, one planting";
    EXPECT_EQ(controller->plantedPoint.get(), other);
}

TEST_F(PlantingTest, ProgressGrowsPerHeldFrameResetsOnReleaseAndCompletesOnThe51stFrame) {
    controller->ShowBomb(point);
    controller->StartBombPlanting(true);
    Step();
    // Each held frame adds 0.1 towards 5, which is 2 %: one frame shows 02, and the 29 below bring
    // it to 30 frames and 60 %.
    EXPECT_EQ(percent->text, "02 %");
    Step(29);
    EXPECT_EQ(percent->text, "60 %");
    // A button is pressed before the release, so that the empty numberString below is checked
    // after some input.
    receiver->BombButtonPress();
    controller->StartBombPlanting(false);
    Step();
    EXPECT_EQ(percent->text, "00 %");
    EXPECT_TRUE(receiver->numberString.empty());
    controller->StartBombPlanting(true);
    // The release put the progress back to zero, so the count starts again: 50 frames make 100 %,
    // and the 51st makes 102 % and crosses the limit.
    Step(50);
    EXPECT_EQ(percent->text, "100 %");
    EXPECT_FALSE(controller->isProgressCompleted) << "0.1 added 50 times is just below 5";
    Step();
    EXPECT_EQ(percent->text, "102 %");
    EXPECT_TRUE(controller->isProgressCompleted);
    // The point is marked and hidden some time after completion, so the test waits a second before
    // looking.
    StepSeconds(1.f);
    EXPECT_TRUE(point->isPlantedHere);
    EXPECT_FALSE(point->gameObject()->activeSelf());
    float before = controller->currentTime;
    controller->StartBombPlanting(true);  // after completion presses are ignored
    Step(3);
    EXPECT_EQ(controller->currentTime, before);
}

TEST_F(PlantingTest, ReturningFromTheSceneShowsThePlayerAndHudAgain) {
    controller->ShowBomb(point);
    // Settings(false) is the way back out of the scene and undoes what ShowBomb hid.
    controller->Settings(false);
    EXPECT_TRUE(body->enabled());
    EXPECT_TRUE(hud->visible);
    EXPECT_FALSE(controller->inScene);
}

// ---- hostages ----

TEST_F(BombTest, AHostagesRecoveryContinuesAcrossLeavingAndComingBack) {
    auto* h = world.CreateObject("Hostage")->AddComponent<Mission::HostageRescue>();
    h->particleObj = world.CreateObject("Marker", h->transform());
    Step();
    h->Rescue(true);
    StepSeconds(30.f);
    h->Rescue(false);
    float kept = h->tempHealth;
    StepSeconds(10.f);
    EXPECT_EQ(h->tempHealth, kept) << "the meter does not drain";
    EXPECT_FALSE(h->isRescue);
    h->Rescue(true);
    // The 30 s before were not enough alone, so these 20.5 s can finish the recovery only if the
    // earlier part was kept.
    StepSeconds(20.5f);
    EXPECT_TRUE(h->isRescue);
    EXPECT_FALSE(h->particleObj->activeSelf());
    EXPECT_EQ(hud->Count("Rescue"), 1);
    h->Rescue();  // freed once
    EXPECT_EQ(hud->Count("Rescue"), 1);
    StepSeconds(101.f);
    EXPECT_FALSE(h->gameObject()->activeSelf()) << "no safe point: gone 100 s later";
}

TEST_F(PlantingTest, DyingInThePlantingSceneBringsThePlayerAndHudBack) {
    controller->ShowBomb(point);
    controller->StartBombPlanting(true);
    Step(5);
    // The pause comes in the middle of a held press. Nobody calls Settings(false) here: the
    // controller has to notice the pause in its next frame and leave the scene itself.
    hub->IsPaused = true;  // the die dialog
    Step();
    EXPECT_FALSE(controller->inScene);
    EXPECT_TRUE(hud->visible);
    EXPECT_TRUE(body->enabled());
}
