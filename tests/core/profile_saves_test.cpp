// When the profile reaches the disk: currencies at once, everything else coalesced by the profile
// save system (a second of play, level end, pause, scene change, exit), and nothing on a kill's
// frame.
#include "../player/game_fixture.h"

#include "core/game_controller.h"
#include "core/player_profile.h"
#include "core/profile_saves.h"
#include "hud/rfps_ui_controller.h"
#include "waves/waves_handler.h"

using testing_support::GameTest;
using eng::StoredSettings;
using Corventa::ProfileSaveSystem;

namespace {

// The profile is fetched from the assets and is not owned by the world, so a test can still
// question it after the world is destroyed. The save system belongs to the world and gets its
// sense of time from the frames stepped there.
class ProfileSavesTest : public GameTest {
protected:
    MainMenuManager* profile = nullptr;
    void SetUp() override {
        GameTest::SetUp();
        world->AddSystem(std::make_unique<ProfileSaveSystem>());
        profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        // GoogleTest skips the test body after a fatal failure in SetUp, so the tests may use the
        // pointer without checking it again.
        ASSERT_NE(profile, nullptr);
    }
    // Frames of 1/60 s.
    void Frames(int n) {
        // Time passes only by stepping: 15 frames are 0.25 s of play and 60 are one second,
        // however fast the test runs.
        for (int i = 0; i < n; ++i) world->Step(1.f / 60.f);
    }
    std::string Stored() const { return StoredSettings::GetString(MainMenuManager::kProfileKey); }
};

TEST_F(ProfileSavesTest, CurrenciesAreWrittenAtOnceAndEverythingElseWaits) {
    struct Case {
        const char* what;
        void (*change)(MainMenuManager&);
        bool atOnce;
    };
    const Case cases[] = {
        {"addCash", [](MainMenuManager& m) { m.addCash(10); }, true},
        {"consumeCash", [](MainMenuManager& m) { m.consumeCash(3); }, true},
        {"addCoins", [](MainMenuManager& m) { m.addCoins(2); }, true},
        {"consumeCoins", [](MainMenuManager& m) { m.consumeCoins(1); }, true},
        {"addXP", [](MainMenuManager& m) { m.addXP(5); }, true},
        {"addSpins", [](MainMenuManager& m) { m.addSpins(2); }, true},
        {"consumeSpin", [](MainMenuManager& m) { m.consumeSpin(); }, true},
        {"UpdateStatistics", [](MainMenuManager& m) { m.UpdateStatistics(Corventa::Statistics::Type::EnemyKill, 1); }, false},
        {"UpdateAchievements", [](MainMenuManager& m) { m.UpdateAchievements(Corventa::Achievements::Type::EnemyKill, 1); }, false},
        {"SoundVolume", [](MainMenuManager& m) { m.SoundVolume(0.3f); }, false},
        {"SensitivityValue", [](MainMenuManager& m) { m.SensitivityValue(0.7f); }, false},
        {"SetGraphicsSettingsLevel", [](MainMenuManager& m) { m.SetGraphicsSettingsLevel(GraphicsSettings::Low); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting clean matters in both directions: a change left over from the case before would
        // make IsDirty true whatever this case did.
        profile->Flush();
        const long before = StoredSettings::WriteCount();
        c.change(*profile);
        // The difference is exact, so a currency change that wrote twice would fail just like one
        // that did not write.
        EXPECT_EQ(StoredSettings::WriteCount() - before, c.atOnce ? 1 : 0);
        EXPECT_EQ(profile->IsDirty(), !c.atOnce);
    }
    // A currency write carries whatever was pending with it.
    profile->UpdateStatistics(Corventa::Statistics::Type::EnemyKill, 1);
    // The last case of the table and the statistic above are both still pending here; the cash
    // write leaves neither behind.
    profile->addCash(1);
    EXPECT_FALSE(profile->IsDirty());
}

TEST_F(ProfileSavesTest, ChangesWithinASecondOfPlayBecomeOneWrite) {
    Frames(2);
    const long before = StoredSettings::WriteCount();
    // Each pass dirties the profile again. The volume climbs from 0 to 0.49 in steps of 0.01,
    // which lets the stored value tell which change was the last one written.
    for (int i = 0; i < 50; ++i) {
        profile->UpdateStatistics(Corventa::Statistics::Type::EnemyKill, 1);
        profile->SoundVolume(0.01f * float(i));
        Frames(1);
    }
    EXPECT_EQ(StoredSettings::WriteCount(), before) << "50 frames are less than a second";
    // 50 + 15 = 65 frames since the first change, just past the 60 of a second, so the wait has
    // run out once and not twice.
    Frames(15);
    EXPECT_EQ(StoredSettings::WriteCount() - before, 1);
    EXPECT_FALSE(profile->IsDirty());
    // A second object filled by Restore shows what the store holds, where the live profile would
    // only show its own memory.
    MainMenuManager reread;
    reread.Restore();
    EXPECT_NEAR(reread.SoundVolume(), 0.49f, 1e-6f) << "the write holds the last change";
    Frames(120);
    EXPECT_EQ(StoredSettings::WriteCount() - before, 1) << "nothing pending, nothing written";
}

TEST_F(ProfileSavesTest, LevelEndPauseSceneChangeAndExitWriteWhatIsPending) {
    eng::GameObject* hubObj = world->CreateObject("Hub");
    auto* hub = hubObj->AddComponent<Corventa::GameController>();
    hub->menuManager = profile;
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"level end", [&] { hub->OnGameCompleted(); }},
        {"pause", [&] { world->CreateObject("HUD")->AddComponent<RFPSUIController>()->OnPauseButtonClick(); }},
        {"scene change", [&] { for (auto& s : world->systems()) s->SceneUnloading(); }},
        {"exit", [&] { world.reset(); }},
    };
    // The order matters: exit destroys the world, and with it the hub that the first step calls,
    // so it has to stay last.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        profile->UpdateAchievements(Corventa::Achievements::Type::EnemyKill, 1);
        // Without something pending the check after the step would pass even if the step wrote
        // nothing.
        ASSERT_TRUE(profile->IsDirty());
        s.act();
        EXPECT_FALSE(profile->IsDirty());
        if (!world) break;
    }
    // Progress adds up over the steps, 1 + 1 + 1 + 1 = 4, so the text of the last write has the
    // total.
    EXPECT_NE(Stored().find("\"current\":4"), std::string::npos) << "all four steps' progress is stored";
}

// The kill path (the waves handler's count, statistic, achievement and kill counter) writes
// nothing on its frame; the statistic lands a second later.
TEST_F(ProfileSavesTest, AKillCostsNoDiskWriteOnItsFrame) {
    eng::GameObject* hubObj = world->CreateObject("Hub");
    auto* hub = hubObj->AddComponent<Corventa::GameController>();
    hub->menuManager = profile;
    // Set far above the five kills, to keep the end of the level, which writes by itself, out of
    // the count.
    hub->maxLevelEnemies = 100;
    auto* waves = world->CreateObject("Waves")->AddComponent<Corventa::Waves::WavesHandler>();
    Frames(1);
    const long before = StoredSettings::WriteCount();
    for (int kill = 0; kill < 5; ++kill) {
        waves->EnemyKilled();
        EXPECT_EQ(StoredSettings::WriteCount(), before) << "kill " << kill;
        // Five kills six frames apart take 30 frames, half a second, so all of them fall inside
        // one waiting period.
        Frames(6);
    }
    // With the 30 frames before, 90 have passed since the first kill: enough for the pending
    // write, and nothing new is pending after it.
    Frames(60);
    EXPECT_EQ(StoredSettings::WriteCount() - before, 1) << "five kills, one write";
    EXPECT_NE(Stored().find("\"current\":5"), std::string::npos) << Stored();
}

}  // namespace
