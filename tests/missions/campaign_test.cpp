// The campaign as data: the loader places the selected level's layout into Gameplay with its
// overrides, a level starts the level data's counters afresh, and the campaign check names the
// file and the level of every problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_data.h"
#include "core/level_loader.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "waves/waves_handler.h"

namespace fs = std::filesystem;

namespace {

// These tests run the real Gameplay scene with all systems installed. Load picks the level through
// the global level number, loads the scene and steps a few frames, and the tests then compare what
// stands in the world with the campaign data.
class CampaignSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        // A fixed seed makes the level's random draws, such as the kill target, the same on each
        // run.
        eng::Random::Seed(1);
        app::InstallAllSystems(world);
    }
    void TearDown() override {
        // The level number and the time scale are global and outlive the world, so they are put
        // back for the next test.
        Globals::currentLevelNumber = 1;
        eng::Time::setTimeScale(1.f);
    }
    Corventa::GameController* Load(int level) {
        // The number has to be set before the load, since the level is chosen while the scene is
        // loading.
        Globals::currentLevelNumber = level;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is
        // recorded and the callers check the hub for null.
        EXPECT_TRUE(world.LoadSceneNow("Gameplay"));
        for (int i = 0; i < 5; ++i) world.Step(1.f / 60);
        return Corventa::GameController::Instance();
    }
    eng::World world;
};

}  // namespace

TEST_F(CampaignSceneTest, TheSelectedLevelIsPlacedWithItsOverrides) {
    const Corventa::Campaign* campaign = Corventa::Campaign::Get();
    ASSERT_NE(campaign, nullptr);
    ASSERT_GE(campaign->Count(), 8);
    Corventa::GameController* hub = Load(2);
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(hub->levelData, nullptr);
    EXPECT_EQ(hub->level, 2);
    // The pointers are compared: the hub refers to the campaign's own level and not to a copy.
    EXPECT_EQ(hub->levelData, campaign->Level(2));
    auto* waves = world.FindObjectOfType<Corventa::Waves::WavesHandler>();
    ASSERT_NE(waves, nullptr);
    // The expected number is read from the override itself, so retuning the level does not break
    // the test. The key names the object, the component and the field: "Waves", "WavesHandler",
    // "waveEnemy".
    EXPECT_EQ(waves->waveEnemy.maxEnemy, campaign->Level(2)->overrides["Waves:WavesHandler.waveEnemy"]["maxEnemy"].get<int>());
    // The layout sits under the scene's Level object, so replays rebuild it from data.
    EXPECT_NE(world.Find("Level/Layout/Geometry"), nullptr);
    // The briefing draws within the level's range.
    EXPECT_GE(hub->maxLevelEnemies, campaign->Level(2)->killTargetMin);
    EXPECT_LE(hub->maxLevelEnemies, campaign->Level(2)->killTargetMax);
}

TEST_F(CampaignSceneTest, ReplayingLoadsTheSameLevelAgain) {
    ASSERT_NE(Load(6), nullptr);
    // Unlike LoadSceneNow, this load takes effect during the following steps. The global level
    // number is left at 6, and that alone decides which level returns.
    world.LoadScene("Gameplay");  // what the panels' replay button does
    for (int i = 0; i < 3; ++i) world.Step(1.f / 60);
    // The hub is fetched again because the earlier one belonged to the scene that was replaced.
    Corventa::GameController* hub = Corventa::GameController::Instance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->level, 6);
    EXPECT_NE(world.Find("Level/Layout/Missions"), nullptr);
}

TEST_F(CampaignSceneTest, ALevelOutsideTheCampaignPlaysTheFirstOne) {
    eng::Log::SetCapture(true);
    eng::Log::ClearCaptured();
    Corventa::GameController* hub = Load(99);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->level, 1);
    // The global number is corrected too, so a replay from here loads level 1 and not 99 again.
    EXPECT_EQ(Globals::currentLevelNumber, 1);
    bool logged = false;
    for (auto& l : eng::Log::Captured()) logged |= l.find("level 99 is not in the campaign") != std::string::npos;
    EXPECT_TRUE(logged);
    eng::Log::SetCapture(false);
}

TEST(LevelCounters, ALevelStartsWithoutTheLastLevelsBombsAndKeyButKeepsKits) {
    Corventa::Controller::GameData data;
    data.SetBomb(3);
    data.HasKey(true);
    data.SetDefuseKit(2);
    // The first number is the bombs, the second the kits. Bombs are set, not added: 3 held and 1
    // given leaves 1. Kits are only raised to the given number, so 2 held and 1 given stays 2.
    data.StartLevel(1, 1);
    EXPECT_EQ(data._data.hasBomb, 1);
    EXPECT_FALSE(data.HasKey());
    EXPECT_EQ(data._data.hasDefuseKit, 2);  // kits are inventory: kept, and not topped up past what is held
    data.StartLevel(0, 0);
    EXPECT_FALSE(data.HasBomb());
    data._data.hasDefuseKit = 0;
    // With no kit left, the level's one kit is handed out.
    data.StartLevel(0, 1);
    EXPECT_TRUE(data.HasDefuseKit());
}

// A campaign of broken levels in a content folder of its own.
class CampaignCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        // The content folder is a global setting, so the old one is kept for TearDown.
        saved = eng::Content::Dir();
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("corventa_campaign_" + std::to_string(::getpid()));
        fs::create_directories(dir / "assets");
        fs::create_directories(dir / "prefabs");
        // The layout has a WavesHandler and no MissionHandler: enough for a waves level, and just
        // what the missions level in the test below has to be reported for.
        Write("prefabs/GoodLayout.json",
              R"({"name": "Good", "children": [{"name": "Waves", "components": [{"type": "WavesHandler"}]}]})");
        eng::Content::SetDir(dir.string());
    }
    void TearDown() override {
        // The old folder is set again before the temporary one is deleted, so the content path
        // does not point at a deleted folder.
        eng::Content::SetDir(saved);
        fs::remove_all(dir);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the check reads it. A second write replaces the earlier text.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Joins the problems one to a line, so a test can search the whole text; no problems give an
    // empty string.
    std::string Problems() {
        std::string all;
        for (auto& e : Corventa::CheckCampaign()) all += e + "\n";
        return all;
    }
    std::string saved;
    fs::path dir;
};

TEST_F(CampaignCheckTest, EveryBrokenLevelIsNamedWithItsProblem) {
    // Each level after the first has one problem of its own, and "Fine" is the control that must
    // not be named. Levels count from 1, so "Later" is level 2. The last one asks for at least 9
    // kills and at most 3.
    Write("assets/Campaign.json", R"({"type": "Campaign", "fields": {"levels": [
        {"name": "Fine", "kind": "Waves", "layout": "GoodLayout"},
        {"name": "Later", "kind": "Zombie", "layout": "GoodLayout"},
        {"name": "NoLayout", "kind": "Waves", "layout": null},
        {"name": "BadOverride", "kind": "Waves", "layout": "GoodLayout", "overrides": {"Waves:WavesHandler.nope": 1}},
        {"name": "NoHandler", "kind": "Missions", "layout": "GoodLayout", "killTargetMin": 0, "killTargetMax": 0},
        {"name": "BadTarget", "kind": "Waves", "layout": "GoodLayout", "killTargetMin": 9, "killTargetMax": 3}]}})");
    std::string p = Problems();
    EXPECT_EQ(p.find("\"Fine\""), std::string::npos) << p;
    EXPECT_NE(p.find("level 2 \"Later\": kind Zombie is not playable yet"), std::string::npos) << p;
    EXPECT_NE(p.find("level 3 \"NoLayout\": no layout"), std::string::npos) << p;
    EXPECT_NE(p.find("unknown field \"nope\""), std::string::npos) << p;
    EXPECT_NE(p.find("level 5 \"NoHandler\": a missions level's layout needs a MissionHandler"), std::string::npos) << p;
    EXPECT_NE(p.find("level 6 \"BadTarget\": kill target"), std::string::npos) << p;
    EXPECT_NE(p.find("Campaign.json"), std::string::npos) << p;
}

TEST_F(CampaignCheckTest, AnUnreadableCampaignIsOneProblemNamingTheFile) {
    // The JSON breaks off inside the list, so there are no levels to name, only the file.
    Write("assets/Campaign.json", "{\"type\": \"Campaign\", \"fields\": {\"levels\": [");
    std::string p = Problems();
    EXPECT_NE(p.find("Campaign.json"), std::string::npos) << p;
    // This file parses, but its layout names a prefab that is not in the folder.
    Write("assets/Campaign.json", R"({"type": "Campaign", "fields": {"levels": [{"name": "X", "layout": "Missing"}]}})");
    p = Problems();
    EXPECT_NE(p.find("Missing"), std::string::npos) << p;
}

// A start at the menu needs only how many levels there are: the count reads the campaign file
// alone, never a layout (it holds even when a layout is missing), and agrees with the campaign.
TEST_F(CampaignCheckTest, TheLevelCountReadsTheFileAloneAndNamesItWhenBroken) {
    eng::Log::SetCapture(true);
    struct Case {
        const char* file;
        int count;
        const char* logged;  // nullptr: nothing logged
    };
    // An empty list is a valid count of 0 and logs nothing. A file that breaks off and one without
    // a list also give 0, but they have to say why in the log.
    const Case cases[] = {
        {R"({"type": "Campaign", "fields": {"levels": [{"name": "A", "layout": "Missing"},
            {"name": "B", "layout": "AlsoMissing"}]}})", 2, nullptr},
        {R"({"type": "Campaign", "fields": {"levels": []}})", 0, nullptr},
        {R"({"type": "Campaign", "fields": {"levels": [)", 0, "Campaign.json"},
        {R"({"type": "Campaign", "fields": {}})", 0, "no \"levels\" list"},
    };
    for (const Case& c : cases) {
        eng::Log::ClearCaptured();
        Write("assets/Campaign.json", c.file);
        // The error count is compared with its value before the call, so errors from earlier cases
        // do not matter.
        const int errorsBefore = eng::Log::Errors();
        EXPECT_EQ(Corventa::Campaign::LevelCount(), c.count) << c.file;
        if (c.logged) EXPECT_TRUE(eng::Log::Seen(c.logged)) << c.file;
        else EXPECT_EQ(eng::Log::Errors(), errorsBefore) << c.file;
    }
    eng::Log::SetCapture(false);
}

TEST_F(CampaignSceneTest, TheLevelCountIsTheCampaignsCount) {
    const Corventa::Campaign* campaign = Corventa::Campaign::Get();
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(Corventa::Campaign::LevelCount(), campaign->Count());
}
