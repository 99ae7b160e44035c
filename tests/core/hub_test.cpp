// The gameplay hub, the level data and the sound player.
#include "../player/game_fixture.h"

#include "core/game_controller.h"
#include "core/game_data.h"
#include "core/rfps_sound_controller.h"
#include "hud/rfps_ui_controller.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/weapons.h"

using testing_support::GameTest;
using namespace Corventa;

class HubTest : public GameTest {
protected:
    // Builds a camera rig, two weapons and the hub around the game's own profile and data assets.
    // If either asset is missing the assertion ends SetUp and the test body is skipped.
    void SetUp() override {
        GameTest::SetUp();
        profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        data = eng::Assets::Get<Controller::GameData>("GameData");
        ASSERT_NE(profile, nullptr);
        ASSERT_NE(data, nullptr);
        eng::GameObject* cam = world->CreateObject("CameraRoot");
        eng::GameObject* camera = world->CreateObject("MainCamera", cam->transform());
        rig = camera->AddComponent<character::CameraRig>();
        // Starts in first person so that the hub's switch to third person can be seen.
        rig->thirdPerson = false;
        eng::GameObject* weapons = world->CreateObject("Weapons", camera->transform());
        set = weapons->AddComponent<character::WeaponSet>();
        for (int slot : {0, 4}) {
            auto* w = world->CreateObject("W" + std::to_string(slot), weapons->transform())->AddComponent<character::Weapon>();
            w->slot = slot;
            // An empty reserve makes the ammunition after ChangeWeapon exactly what was handed
            // over.
            w->ammo = 0;
        }
        // The hub is created last, with its authored references set first (as a scene does).
        hubObj = world->CreateObject("Hub");
        hubObj->SetActive(false);
        hub = hubObj->AddComponent<GameController>();
        // This is CameraRoot, the parent, and not the object named MainCamera. The rig that the
        // hub switches sits on the child.
        hub->mainCamera = cam;
        hub->menuManager = profile;
        hub->gameData = data;
        hubObj->SetActive(true);
    }
    // Gives -1 when the profile has no such statistic. Tests read it before and after and expect a
    // rise, so a missing entry fails instead of passing unseen.
    int SurvivalStat() {
        for (auto& s : profile->gameStats)
            if (s.type == Statistics::Type::SurvivalTime) return s.current;
        return -1;
    }
    MainMenuManager* profile = nullptr;
    Controller::GameData* data = nullptr;
    character::CameraRig* rig = nullptr;
    character::WeaponSet* set = nullptr;
    eng::GameObject* hubObj = nullptr;
    GameController* hub = nullptr;
};

TEST_F(HubTest, CreationSwitchesTheRigToThirdPersonAndTheModeFlipsBack) {
    EXPECT_EQ(GameController::Instance(), hub);
    EXPECT_TRUE(rig->thirdPerson) << "TPS by default";
    // Each call flips between the two modes and sets gameType and the rig together, so the two
    // must not drift apart.
    hub->ChangePlayerState();
    EXPECT_EQ(hub->gameType, Generic::GameType::FPS);
    EXPECT_FALSE(rig->thirdPerson);
    hub->ChangePlayerState();
    EXPECT_EQ(hub->gameType, Generic::GameType::TPS);
    EXPECT_TRUE(rig->thirdPerson);
}

TEST_F(HubTest, BombsCanGoBelowZero) {
    data->_data.hasBomb = 0;
    // Using a bomb subtracts without a floor, so 0 becomes -1. HasBomb() has to treat a negative
    // count as none.
    data->UsedBomb();
    EXPECT_EQ(data->_data.hasBomb, -1);
    EXPECT_FALSE(data->HasBomb());
    data->SetBomb(2);
    EXPECT_TRUE(data->HasBomb());
    data->SetDefuseKit(1);
    data->UsedDefuseKit();
    EXPECT_FALSE(data->HasDefuseKit());
}

TEST_F(HubTest, SurvivalTimeRunsOnTheScaledClock) {
    eng::Time::setTimeScale(0.5f);
    // 10 real seconds at a time scale of 0.5 count as 5 seconds survived, and failing adds those 5
    // to the statistic.
    StepSeconds(10.f);  // real seconds
    EXPECT_EQ(hub->SurvivalSeconds(), 5);
    int before = SurvivalStat();
    hub->OnGameFailed();
    EXPECT_EQ(SurvivalStat(), before + 5);
    EXPECT_FALSE(hub->IsPaused) << "failing does not pause";
}

TEST_F(HubTest, LevelEndsOnceWhicheverEndComesFirst) {
    StepSeconds(3.f);
    int before = SurvivalStat();
    hub->OnGameFailed();
    // The first end wins. This second failure must not add the 3 seconds again, and the completion
    // after it must not pause the game.
    hub->OnGameFailed();
    hub->OnGameCompleted();
    EXPECT_EQ(SurvivalStat(), before + 3) << "survival time added once";
    EXPECT_FALSE(hub->IsPaused) << "the completion after a failure is ignored";
    EXPECT_TRUE(hub->levelEnded());
}

TEST_F(HubTest, CompletingPausesTellsTheHudOnceAndRecordsTheTime) {
    auto* hud = world->CreateObject("HUD")->AddComponent<RFPSUIController>();
    // The HUD is created after the hub and no step has run, so the link between them is made while
    // the HUD component is being added.
    ASSERT_EQ(hub->uiController.get(), hud);
    StepSeconds(2.f);
    int before = SurvivalStat();
    hub->OnGameCompleted();
    // The repeated completion must not add the 2 seconds a second time.
    hub->OnGameCompleted();
    EXPECT_TRUE(hub->IsPaused);
    EXPECT_EQ(SurvivalStat(), before + 2);
}

TEST_F(HubTest, ChangeWeaponTruncatesTheAmmunition) {
    Step(1);
    // The fraction is dropped and not rounded: 30.9 gives 30 rounds. The call also makes the
    // weapon owned, since slot 4 was not marked so in SetUp.
    hub->ChangeWeapon(4, 30.9f);
    EXPECT_EQ(set->currentWeapon, 4);
    EXPECT_TRUE(set->GetWeapon(4)->haveWeapon);
    EXPECT_EQ(set->GetWeapon(4)->ammo, 30);
    hub->ChangeWeapon(9, 10.f);  // no such slot: logged, nothing changes
    EXPECT_EQ(set->currentWeapon, 4);
}

TEST_F(HubTest, MiniMapLookupTakesTheFirstOfAKindAndReportsMissingKinds) {
    Controller::GameData g;
    Controller::MM_Item a, b;
    a.Type = b.Type = MiniMap::MM_ItemType::Enemy;
    a.Size = 11;
    b.Size = 22;
    // Two records of one kind with different sizes, so the size returned shows which record was
    // picked.
    g.minMap.mm_Items = {a, b};
    ASSERT_NE(g.GetMiniMapItem(MiniMap::MM_ItemType::Enemy), nullptr);
    EXPECT_EQ(g.GetMiniMapItem(MiniMap::MM_ItemType::Enemy)->Size, 11);
    // A missing kind gives null and a log line that starts with the kind's name, so callers have
    // to check the result.
    EXPECT_EQ(g.GetMiniMapItem(MiniMap::MM_ItemType::Sniper), nullptr);
    EXPECT_TRUE(eng::Log::Seen("Sniper Add Item Data .......GameData."));
    // The authored table names every item after its kind and covers every kind.
    for (const auto& it : data->minMap.mm_Items) EXPECT_EQ(it.name, eng::EnumName(it.Type));
    // The kind numbers have gaps, so they are written out. A new kind is covered only once it is
    // added here.
    for (int k : {0, 1, 2, 3, 20, 50, 51, 52, 53, 70, 71, 72, 73, 74, 75, 76})
        EXPECT_NE(data->GetMiniMapItem(MiniMap::MM_ItemType(k)), nullptr) << k;
    EXPECT_NE(data->getMissionIcon(int(Mission::MissionType::HostageRescue)), nullptr);
}

TEST_F(HubTest, SoundPlayerTakesTheFirstSlotWithAClipAndAppliesVolumes) {
    auto* snd = Spawn("PlayerSoundController")->GetComponent<Controller::RfpsSoundController>();
    ASSERT_NE(snd, nullptr);
    for (int k = 0; k <= 13; ++k) EXPECT_NE(snd->GetClip(Controller::SoundType(k)), nullptr) << "slot " << k;
    Controller::RfpsSoundController::Audios empty{"none", Controller::SoundType::Jump, nullptr};
    // Put in front of the real Jump record, so the lookup meets the empty one first and has to go
    // on past it.
    snd->audios.insert(snd->audios.begin(), empty);
    EXPECT_NE(snd->GetClip(Controller::SoundType::Jump), nullptr) << "a record without a clip is skipped";

    auto* other = world->CreateObject("Src")->AddComponent<audio::AudioSource>();
    auto* gone = world->CreateObject("Gone")->AddComponent<audio::AudioSource>();
    snd->AddAudioSource(other);
    snd->AddAudioSource(gone);
    eng::Destroy(gone->gameObject());
    // One step for the destruction to take effect. After that only the live source may be left in
    // the list and given the new volume.
    Step(1);
    snd->SetSoundVolume(0.3f);
    EXPECT_FLOAT_EQ(other->volume, 0.3f);
    EXPECT_EQ(snd->soundsList.size(), 1u);
    // A volume goes to the sources and also into the profile.
    EXPECT_FLOAT_EQ(profile->SoundVolume(), 0.3f);
    snd->SetMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(snd->musicSource->volume, 0.7f);
    EXPECT_FLOAT_EQ(profile->MusicVolume(), 0.7f);
    // Needs no instance: the value is written to the stored settings under "Sensitivity", and the
    // getter returns the same value.
    Controller::RfpsSoundController::SetSensitivity(2.5f);
    EXPECT_FLOAT_EQ(eng::StoredSettings::GetFloat("Sensitivity"), 2.5f);
    EXPECT_FLOAT_EQ(Controller::RfpsSoundController::getSensitivity(), 2.5f);
}
