// Key doors and game areas: the door opens and closes in third and first person (the view turn
// and the leaf turn end on time, not on Euler angles read back), the no-key dialog's answers,
// the kick door, and a game area handing waves over without losing the level's kills.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "missions/game_area.h"
#include "missions/key_system.h"
#include "missions/mission_handler.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/ui/selectable.h"
#include "player/smooth_mouse_look.h"
#include "waves/waves_handler.h"

namespace {

using Corventa::GameController;
using Corventa::Controller::Dialog;

// The fixture loads the PlayerTest scene and adds a key door with a leaf to turn and a marker for
// the player to stand at. The tests enter the door through ShowButton, press the HUD's shared
// action button and step the world until the door has settled. The key is held in the hub's game
// data, so a test without one gets the dialog instead of the button.
class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        // Each test stores its settings in a folder named after itself, so nothing saved by one
        // test is read by another.
        eng::StoredSettings::SetDataDir(std::string(CORVENTA_BINARY_DIR) + "/testdata/level_objects_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        eng::Time::Reset();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        // The world is held by pointer so that TearDown can destroy it before it clears the global
        // state around it.
        world = std::make_unique<eng::World>();
        app::InstallAllSystems(*world);
        ASSERT_TRUE(world->LoadSceneNow("PlayerTest"));
        Step(5);
        hub = GameController::Instance();
        ASSERT_NE(hub, nullptr);
        ASSERT_NE(hub->gameData, nullptr);
        eng::GameObject* d = world->CreateObject("Door");
        d->transform()->setPosition({0, 0, 30});
        leaf = world->CreateObject("Leaf", d->transform());
        marker = world->CreateObject("Marker", d->transform());
        // The view has to end up facing this way: yaw 135 becomes rotationX, and pitch 10 becomes
        // a rotationY of -10, since that angle counts upwards.
        marker->transform()->setEulerAngles({10, 135, 0});
        door = d->AddComponent<KeySystem>();
        door->openRotationObj = leaf;
        door->openAngle = {0, 250, 0};  // reads back as -110: never "equal" as Euler angles
        door->playerPos = marker->transform();
        // One frame runs with the fields in place before a test uses the door.
        Step(1);
    }
    void TearDown() override {
        // This comes before the world is destroyed, because the hub lives in it. The checks cover
        // a SetUp that stopped early, before there was a hub or its game data.
        if (hub && hub->gameData) hub->gameData->HasKey(false);
        world.reset();
        // The navigation mesh is global and would otherwise still be there for the next test's
        // world.
        nav::NavMesh::Clear();
        eng::Log::SetCapture(false);
        eng::StoredSettings::Close();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(1.f / 60.f);
    }
    bool ButtonShown() const {
        // A hub without a HUD, or a HUD without the button, also counts as not shown.
        RFPSUIController* hud = hub->uiController.get();
        return hud && hud->genericButton && hud->genericButton->gameObject()->activeSelf();
    }
    // Enters the door, presses the action button and waits for the door to settle.
    void Use() {
        door->ShowButton(true);
        // A failed ASSERT leaves this function but not the test that called it, so the test's own
        // checks on the door still run.
        ASSERT_TRUE(ButtonShown());
        // onClick is static and reaches whoever is listening; entering the door is what made it
        // listen.
        RFPSUIController::onClick.Raise();
        EXPECT_FALSE(ButtonShown());
        // 180 frames are 3 s, longer than the animation delay and the third of a second the leaf
        // takes to turn.
        Step(3 * 60);
        // The player leaves, so that the next Use is a new entry and shows the button again.
        door->ShowButton(false);
    }
    std::unique_ptr<eng::World> world;
    GameController* hub = nullptr;
    eng::GameObject* leaf = nullptr;
    eng::GameObject* marker = nullptr;
    KeySystem* door = nullptr;
};

TEST_F(DoorTest, KeyDoorOpensAndClosesInThirdAndFirstPerson) {
    hub->gameData->HasKey(true);
    door->isRotatePlayer = true;
    SmoothMouseLook* look = hub->mainCamera->GetComponent<SmoothMouseLook>();
    ASSERT_NE(look, nullptr);
    // Both passes use the same door, so the first has to leave it closed for the second to open
    // it.
    for (bool firstPerson : {false, true}) {
        if (firstPerson) hub->ChangePlayerState();
        Use();
        EXPECT_TRUE(door->isOpen) << (firstPerson ? "first" : "third") << " person";
        // Rotations are compared as quaternions, because 250 degrees reads back as -110 and would
        // not match as a number.
        EXPECT_TRUE(leaf->transform()->localRotation() == eng::Quat::Euler(door->openAngle));
        // DeltaAngle takes out full turns, so a view that has gathered 495 degrees also counts as
        // 135.
        EXPECT_NEAR(eng::mathf::DeltaAngle(look->rotationX, 135.f), 0.f, 0.5f) << "the view faces the marker";
        EXPECT_NEAR(look->rotationY, -10.f, 0.5f);
        Use();
        EXPECT_FALSE(door->isOpen) << (firstPerson ? "first" : "third") << " person";
        EXPECT_TRUE(leaf->transform()->localRotation() == eng::Quat::Euler(door->startAngle));
    }
    // Four uses have passed. The event is static, so a handler left by any of them would outlive
    // the scene and answer a later press.
    EXPECT_FALSE(RFPSUIController::onClick.HasHandlers());
}

TEST_F(DoorTest, LeafTurnsInAThirdOfASecondAfterTheAnimationDelay) {
    hub->gameData->HasKey(true);
    door->ShowButton(true);
    RFPSUIController::onClick.Raise();
    // The delay is turned into frames at 60 a second, and two frames are held back so that the
    // leaf is checked just before it starts to move.
    Step(int(door->animationDelay * 60.f) - 2);
    EXPECT_TRUE(leaf->transform()->localRotation() == eng::Quat::Euler(door->startAngle)) << "still waiting";
    // The 2 frames held back, 20 frames for the third of a second and 2 to spare: 24 in all.
    Step(2 + 60 / 3 + 2);
    EXPECT_TRUE(door->isOpen);
}

TEST_F(DoorTest, NoKeyDialogOkClosesItAndWatchVideoGrantsNothing) {
    Dialog* dialog = Dialog::Instance();
    ASSERT_NE(dialog, nullptr);
    door->ShowButton(true);
    EXPECT_FALSE(ButtonShown());
    // The dialog box is read in the next lines, so the test has to stop here if there is none.
    ASSERT_TRUE(dialog->currentDialogBox);
    EXPECT_TRUE(dialog->currentDialogBox->gameObject()->activeInHierarchy());
    EXPECT_EQ(dialog->currentDialogBox->headingText->text, "Don't have Key");
    dialog->YesEventFire();  // "OK"
    Step(1);
    EXPECT_FALSE(dialog->currentDialogBox->gameObject()->activeInHierarchy());
    // Yes and No are static events too, so both have to be free again whichever one was pressed.
    EXPECT_FALSE(Dialog::YesButton.HasHandlers());
    EXPECT_FALSE(Dialog::NoButton.HasHandlers());

    // Leaving and entering again opens the dialog a second time, now for the other answer.
    door->ShowButton(false);
    door->ShowButton(true);
    dialog->NoEventFire();  // "Watch Video"
    Step(1);
    EXPECT_TRUE(eng::Log::Seen("Watch video"));
    EXPECT_FALSE(hub->gameData->HasKey());
    EXPECT_FALSE(Dialog::NoButton.HasHandlers());
    EXPECT_FALSE(door->isOpen);
}

TEST_F(DoorTest, KickDoorOpensOnceAndIgnoresThePlayerAfterwards) {
    hub->gameData->HasKey(true);
    door->openThroughKick = true;
    Use();
    EXPECT_TRUE(door->isOpen);
    // The player still has the key, so it is the open kick door that withholds the button, not a
    // lack of access.
    door->ShowButton(true);
    EXPECT_FALSE(ButtonShown());
    EXPECT_FALSE(RFPSUIController::onClick.HasHandlers());
}

TEST(GameAreaTest, HandsTheWavesOverAndBackKeepingTheLevelsKills) {
    app::RegisterAllTypes();
    eng::Time::Reset();
    auto world = std::make_unique<eng::World>();
    auto* hub = world->CreateObject("Hub")->AddComponent<GameController>();
    // A target of 100 keeps the five kills set below far from finishing the level.
    hub->maxLevelEnemies = 100;
    auto* levelWaves = world->CreateObject("Waves")->AddComponent<Corventa::Waves::WavesHandler>();
    eng::GameObject* areaObj = world->CreateObject("Area Waves");
    // The area's object is inactive before it gets its handler, so the hub takes the level's waves
    // as its own; the ASSERT below confirms it.
    areaObj->SetActive(false);
    auto* areaWaves = areaObj->AddComponent<Corventa::Waves::WavesHandler>();
    auto* area = world->CreateObject("Area")->AddComponent<Corventa::Area::GameArea>();
    area->handler = areaWaves;
    world->Step(1.f / 60.f);
    ASSERT_EQ(hub->wavesHandler.get(), levelWaves);
    // The kill count is static and shared by both handlers, so a handler that reset it on starting
    // would wipe the level's progress.
    Corventa::Waves::WavesHandler::killedEnemies = 5;

    struct Case { bool levelRunning; bool areaOn; };
    // Running level waves are handed to the area. If they are off when the player enters, the area
    // stays off as well, and leaving must not switch them on.
    for (Case c : {Case{true, true}, Case{false, false}}) {
        levelWaves->gameObject()->SetActive(c.levelRunning);
        hub->wavesHandler = levelWaves;
        area->OnTriggerEnterAction();
        world->Step(1.f / 60.f);
        EXPECT_EQ(area->isActive, c.areaOn);
        EXPECT_EQ(areaObj->activeSelf(), c.areaOn);
        // This holds in both cases: the waves were either switched off by the hand-over or not
        // running at all.
        EXPECT_FALSE(levelWaves->gameObject()->activeSelf());
        EXPECT_EQ(Corventa::Waves::WavesHandler::killedEnemies, 5) << "the level's kills stay";
        area->OnTriggerExitAction();
        world->Step(1.f / 60.f);
        EXPECT_FALSE(areaObj->activeSelf());
        EXPECT_EQ(levelWaves->gameObject()->activeSelf(), c.levelRunning) << "the level's waves come back as they were";
        EXPECT_EQ(hub->wavesHandler.get(), levelWaves);
        EXPECT_EQ(Corventa::Waves::WavesHandler::killedEnemies, 5);
    }
    // An area without waves of its own does nothing.
    area->handler = nullptr;
    // The level's waves are running again, so an area that switched them off without a handler of
    // its own would be noticed.
    levelWaves->gameObject()->SetActive(true);
    area->OnTriggerEnterAction();
    EXPECT_TRUE(levelWaves->gameObject()->activeSelf());
    // The static count is put back to zero for the tests that follow.
    Corventa::Waves::WavesHandler::killedEnemies = 0;
}

// A level without waves of its own (a missions level between hand-overs): the area fights unless
// a mission runs, and the mission handler's default pickups show exactly when the area does not.
TEST(GameAreaTest, WithoutLevelWavesTheMissionDecidesAndThePickupsFollow) {
    app::RegisterAllTypes();
    eng::Time::Reset();
    auto world = std::make_unique<eng::World>();
    auto* hub = world->CreateObject("Hub")->AddComponent<GameController>();
    auto* missions = world->CreateObject("Missions")->AddComponent<Corventa::Mission::MissionHandler>();
    eng::GameObject* pickups = world->CreateObject("Default Pickups");
    missions->defaultPickups = pickups;
    eng::GameObject* areaObj = world->CreateObject("Area Waves");
    areaObj->SetActive(false);
    auto* areaWaves = areaObj->AddComponent<Corventa::Waves::WavesHandler>();
    auto* area = world->CreateObject("Area")->AddComponent<Corventa::Area::GameArea>();
    area->handler = areaWaves;
    world->Step(1.f / 60.f);
    ASSERT_EQ(hub->missionHandler.get(), missions);

    struct Case { bool missionRuns; bool areaOn; };
    // The mission flag alone decides: with a mission running the area stays off and the pickups
    // show, without one the area fights and the pickups are hidden.
    for (Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.missionRuns ? "a mission runs" : "no mission");
        // Cleared on each pass, because the area may have put its own handler here in the pass
        // before.
        hub->wavesHandler = nullptr;
        pickups->SetActive(!c.missionRuns);  // the opposite of what the area must leave
        missions->hasMission = c.missionRuns;
        area->OnTriggerEnterAction();
        EXPECT_EQ(area->isActive, c.areaOn);
        EXPECT_EQ(areaObj->activeSelf(), c.areaOn);
        EXPECT_EQ(pickups->activeSelf(), !c.areaOn);
        // The area is switched off by hand because this test does not call the exit action, and
        // the next case has to start with it off.
        areaObj->SetActive(false);
    }
}

// The level's waves handed to the area while a mission starts stay off after the player leaves.
TEST(GameAreaTest, LeavingDuringAMissionKeepsTheLevelsWavesOff) {
    app::RegisterAllTypes();
    eng::Time::Reset();
    auto world = std::make_unique<eng::World>();
    auto* hub = world->CreateObject("Hub")->AddComponent<GameController>();
    auto* missions = world->CreateObject("Missions")->AddComponent<Corventa::Mission::MissionHandler>();
    auto* levelWaves = world->CreateObject("Waves")->AddComponent<Corventa::Waves::WavesHandler>();
    eng::GameObject* areaObj = world->CreateObject("Area Waves");
    areaObj->SetActive(false);
    auto* area = world->CreateObject("Area")->AddComponent<Corventa::Area::GameArea>();
    area->handler = areaObj->AddComponent<Corventa::Waves::WavesHandler>();
    world->Step(1.f / 60.f);
    area->OnTriggerEnterAction();
    ASSERT_TRUE(areaObj->activeSelf());
    // The mission starts while the player is inside, after the hand-over. The exit therefore has
    // to look at the mission as it is now, not as it was on entry.
    missions->hasMission = true;
    area->OnTriggerExitAction();
    EXPECT_FALSE(levelWaves->gameObject()->activeSelf());
    // The hub points at the level's handler again even though its object stays off, so the level's
    // waves are at hand once they are wanted.
    EXPECT_EQ(hub->wavesHandler.get(), levelWaves);
}

}  // namespace

namespace {

// The same rules are checked in the real Gameplay scene. The area and the door are not called
// directly: the test moves the player and lets the scene's own triggers react.
TEST(CampaignLevelObjects, CornerAreaTakesTheWavesAndTheShedDoorAsksForTheKey) {
    app::RegisterAllTypes();
    eng::StoredSettings::SetDataDir(std::string(CORVENTA_BINARY_DIR) + "/testdata/level_objects_campaign");
    eng::Time::Reset();
    auto world = std::make_unique<eng::World>();
    app::InstallAllSystems(*world);
    ASSERT_TRUE(world->LoadSceneNow("Gameplay"));
    auto step = [&](int n) { for (int i = 0; i < n; ++i) world->Step(1.f / 60.f); };
    step(5);
    GameController* hub = GameController::Instance();
    ASSERT_NE(hub, nullptr);
    eng::GameObject* areaWaves = world->FindAny("Corner Area/Waves");
    ASSERT_NE(areaWaves, nullptr);
    Corventa::Waves::WavesHandler* levelWaves = hub->wavesHandler.get();
    ASSERT_NE(levelWaves, nullptr);
    eng::Transform* player = world->FindWithTag("Player")->transform();
    player->setPosition({50, 0.2f, 50});
    // Ten frames give the trigger time to notice the moved player and the hand-over time to
    // finish.
    step(10);
    EXPECT_TRUE(areaWaves->activeSelf());
    EXPECT_FALSE(levelWaves->gameObject()->activeSelf());
    EXPECT_EQ(hub->wavesHandler.get(), areaWaves->GetComponent<Corventa::Waves::WavesHandler>());
    // The shed's door: no key yet.
    eng::GameObject* door = world->FindAny("Key Shed/Door");
    ASSERT_NE(door, nullptr);
    // The player is put at the door itself, one metre below its centre, to be inside its trigger.
    player->setPosition(door->transform()->position() + eng::Vec3{0, -1.0f, 0});
    step(10);
    Dialog* dialog = Dialog::Instance();
    ASSERT_TRUE(dialog && dialog->currentDialogBox);
    EXPECT_TRUE(dialog->currentDialogBox->gameObject()->activeInHierarchy());
    EXPECT_EQ(dialog->currentDialogBox->headingText->text, "Don't have Key");
    // Answering closes the dialog before the player moves on.
    dialog->YesEventFire();
    // Out of the corner: the level's waves are back.
    player->setPosition({0, 0.2f, 0});
    step(10);
    EXPECT_FALSE(areaWaves->activeSelf());
    EXPECT_TRUE(levelWaves->gameObject()->activeSelf());
    EXPECT_EQ(hub->wavesHandler.get(), levelWaves);
    // The world goes first, then the navigation mesh and the stored settings that its objects may
    // still use while they are destroyed.
    world.reset();
    nav::NavMesh::Clear();
    eng::StoredSettings::Close();
}

}  // namespace
