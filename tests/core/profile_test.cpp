// The player profile: currencies, statistics, achievements, and what survives a restart.
#include "../player/game_fixture.h"

#include "core/player_profile.h"

using testing_support::GameTest;
using Corventa::Statistics::Type;
namespace Ach = Corventa::Achievements;

class ProfileTest : public GameTest {
protected:
    // The asset lookup gives the shared profile with any saved values already applied, which is
    // why the restart tests read it without calling Restore. A null result is reported here but
    // still returned.
    MainMenuManager* Load() {
        auto* m = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        EXPECT_NE(m, nullptr);
        return m;
    }
    // A process restart: assets forgotten, a new world, the same data folder.
    MainMenuManager* Restart() {
        // The world goes first, while the assets its objects may point to are still there. The
        // store is closed before the profile is loaded again, so the values must come from the
        // data folder. Callers go on with the returned pointer and not with the one they had
        // before.
        world.reset();
        eng::StoredSettings::Close();
        eng::Assets::Clear();
        world = std::make_unique<eng::World>();
        return Load();
    }
};

TEST_F(ProfileTest, ConsumeSpinAndCashFollowTheirFloorRules) {
    MainMenuManager m;
    struct Case { int spins, expected; };
    // One spin is taken and the result never falls below -1: 0 gives -1, 5 gives 4, and -3 is
    // lifted to -1 instead of going to -4.
    for (Case c : {Case{0, -1}, Case{1, 0}, Case{5, 4}, Case{-3, -1}}) {
        m.mainMenuDetails.totalSpins = c.spins;
        m.consumeSpin();
        EXPECT_EQ(m.GetTotalSpins(), c.expected) << "from " << c.spins;
    }
    struct CashCase { int cash, take, expected; };
    // The balance is tested before the subtraction, not after it. From 30 a price of 50 is taken
    // in full and leaves -20, while a balance that is already 0 or below becomes 0, as with -5.
    for (CashCase c : {CashCase{30, 50, -20}, CashCase{0, 50, 0}, CashCase{-5, 10, 0}, CashCase{100, 40, 60}}) {
        m.mainMenuDetails.totalCash = c.cash;
        m.consumeCash(c.take);
        EXPECT_EQ(m.GetTotalCashCount(), c.expected) << c.cash << " - " << c.take;
        // Coins follow the same rule as cash, so the same numbers serve for both.
        m.mainMenuDetails.totalCoins = c.cash;
        m.consumeCoins(c.take);
        EXPECT_EQ(m.GetTotalCoinsCount(), c.expected);
    }
    m.addCash(25);
    EXPECT_TRUE(eng::Log::Seen("25 cash Added"));
}

TEST_F(ProfileTest, StatisticGrowsOnlyTheFirstRecordOfItsKindUpToItsMax) {
    MainMenuManager m;
    // The two numbers are the maximum and the current value: the first record stands at 8 of 10,
    // the second at 0 of 100.
    m.gameStats = {StatsData{"a", "", 10, 8, {}, Type::EnemyKill}, StatsData{"b", "", 100, 0, {}, Type::EnemyKill}};
    m.UpdateStatistics(Type::EnemyKill, 5);
    // 8 + 5 would be 13, which is cut to 10. The 3 left over are lost and do not pass to the
    // second record of the same kind.
    EXPECT_EQ(m.gameStats[0].current, 10);
    EXPECT_EQ(m.gameStats[1].current, 0);
    m.UpdateStatistics(Type::BombPlant, 3);  // no record of that kind: dropped
    EXPECT_EQ(m.gameStats[0].current, 10);
}

TEST_F(ProfileTest, AchievementPassesItsMaxUntilShownAndThenTheNextOneGrows) {
    MainMenuManager m;
    // Both items keep their default type, and the update for EnemyKill reaches them, so they
    // compete as two achievements of one kind.
    Ach::ItemData first, second;
    first.max = 10;
    second.max = 100;
    m.gameAchievements = {first, second};
    m.UpdateAchievements(Ach::Type::EnemyKill, 12);
    // Unlike a statistic, an achievement is not cut at its maximum: 12 of 10 is kept as it is.
    EXPECT_EQ(m.gameAchievements[0].current, 12) << "no cap before the screen marks it";
    EXPECT_EQ(m.gameAchievements[1].current, 0);
    // The flag, not the reached maximum, is what makes the next update pass over this record and
    // go to the second one.
    m.gameAchievements[0].isCompleted = true;  // the achievement screen showed it
    m.UpdateAchievements(Ach::Type::EnemyKill, 1);
    EXPECT_EQ(m.gameAchievements[0].current, 12);
    EXPECT_EQ(m.gameAchievements[1].current, 1);
}

TEST_F(ProfileTest, SoundIconIsInvertedAndStatisticTextsHaveTwoDigits) {
    MainMenuManager* m = Load();
    // Without this check two null icons would compare equal below and the test would prove
    // nothing.
    ASSERT_NE(m->mainMenuDetails.SoundOnIcon, nullptr);
    // The argument is the state of the sound, and the picture returned is the opposite one: true
    // gives the off icon.
    EXPECT_EQ(m->getSoundIcon(true), m->mainMenuDetails.SoundOffIcon);
    EXPECT_EQ(m->getSoundIcon(false), m->mainMenuDetails.SoundOnIcon);
    StatsData s{"", "", 10, 7, Corventa::Statistics::TextType::String, Type::EnemyKill};
    EXPECT_EQ(StatDisplayText(s), "07 / 10");
    // Time values are seconds shown as hours, minutes and seconds: 65 is 1 minute 5 seconds, and
    // the maximum of 3600 is one full hour.
    s = {"", "", 3600, 65, Corventa::Statistics::TextType::Time, Type::SurvivalTime};
    EXPECT_EQ(StatDisplayText(s), "00 : 01 : 05 / 01 : 00 : 00");
    EXPECT_FLOAT_EQ(StatFill(StatsData{"", "", 10, 7}), 0.7f);
}

TEST_F(ProfileTest, AuthoredProfileListsEveryKindWithTitlesAndMaxima) {
    MainMenuManager* m = Load();
    // The kinds are compared as the numbers 0 to 4, so a kind added to the enums needs this bound
    // raised to be covered.
    for (int k = 0; k <= 4; ++k) {
        bool stat = false, ach = false;
        // One complete record for a kind is enough; others of the same kind may lack a title or a
        // maximum without failing the test.
        for (auto& s : m->gameStats) stat |= int(s.type) == k && !s.Title.empty() && s.max > 0;
        for (auto& a : m->gameAchievements) ach |= int(a.type) == k && !a.Title.empty() && a.max > 0 && a.icon;
        EXPECT_TRUE(stat) << "statistic kind " << k;
        EXPECT_TRUE(ach) << "achievement kind " << k;
    }
}

TEST_F(ProfileTest, RestartKeepsCurrenciesSettingsStatisticsAndAchievements) {
    MainMenuManager* m = Load();
    // The authored number of spins is not assumed. Two are added and one consumed, so the
    // restarted profile must have one more than this.
    int spins = m->GetTotalSpins();
    m->addCash(500);
    m->addCoins(7);
    m->addXP(120);
    m->addSpins(2);
    m->consumeSpin();
    m->SetGraphicsSettingsLevel(GraphicsSettings::High);
    m->SoundVolume(0.25f);
    m->IsSoundOn(true);
    m->UpdateStatistics(Type::EnemyKill, 9);
    m->UpdateAchievements(Ach::Type::EnemyKill, 4);
    // A plain field assignment does not tell the profile that anything changed, unlike the methods
    // above.
    m->gameAchievements[1].isRewadCollect = true;
    m->Save();  // a direct record edit saves explicitly
    // This value has its own key beside the profile, and shows that the restart keeps the rest of
    // the store as well.
    eng::StoredSettings::SetInt("ZombieLevel", 3);

    MainMenuManager* r = Restart();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetTotalCashCount(), 500);
    EXPECT_EQ(r->GetTotalCoinsCount(), 7);
    EXPECT_EQ(r->GetTotalXPCount(), 120);
    EXPECT_EQ(r->GetTotalSpins(), spins + 1);
    EXPECT_EQ(r->GetGraphicsSettingsLevel(), GraphicsSettings::High);
    EXPECT_FLOAT_EQ(r->SoundVolume(), 0.25f);
    EXPECT_TRUE(r->IsSoundOn());
    // The first record of the authored list is the one the kill update reached, so its index can
    // be used directly.
    EXPECT_EQ(r->gameStats[0].current, 9);
    EXPECT_EQ(r->gameAchievements[0].current, 4);
    EXPECT_TRUE(r->gameAchievements[1].isRewadCollect);
    EXPECT_NE(r->mainMenuDetails.SoundOnIcon, nullptr) << "pictures come from the asset, not the save";
    EXPECT_EQ(eng::StoredSettings::GetInt("ZombieLevel"), 3);
}

TEST_F(ProfileTest, FirstRunUsesTheAuthoredValues) {
    MainMenuManager* m = Load();
    EXPECT_EQ(m->GetTotalCashCount(), 0);
    // Loading by itself stores nothing: the key appears only once something is saved.
    EXPECT_FALSE(eng::StoredSettings::HasKey(MainMenuManager::kProfileKey));
}

TEST_F(ProfileTest, BrokenSaveIsReportedKeptAsideAndTheAuthoredProfileUsed) {
    // The text lacks its last closing brace and also has a word where a number belongs.
    eng::StoredSettings::SetString(MainMenuManager::kProfileKey, "{\"details\": {\"totalCash\": \"lots\"}");
    MainMenuManager* m = Load();
    EXPECT_EQ(m->GetTotalCashCount(), 0);
    EXPECT_TRUE(eng::Log::Seen("ProfileData"));
    EXPECT_EQ(eng::StoredSettings::GetString(std::string(MainMenuManager::kProfileKey) + ".broken"),
              "{\"details\": {\"totalCash\": \"lots\"}");
    // A wrong kind of value inside good JSON is refused as a whole, too.
    eng::StoredSettings::SetString(MainMenuManager::kProfileKey, R"({"details": {"totalCash": 5, "isSoundsON": 3}})");
    // The cash of 5 is valid by itself, yet the result is 0: no field is taken from a profile when
    // another one is refused.
    MainMenuManager* r = Restart();
    EXPECT_EQ(r->GetTotalCashCount(), 0);
}

TEST_F(ProfileTest, SavedRecordsFollowTheirTitlesWhenTheAuthoredListChanges) {
    MainMenuManager a;
    a.gameStats = {StatsData{"Kills", "", 100, 0, {}, Type::EnemyKill}, StatsData{"Time", "", 1000, 0, {}, Type::SurvivalTime}};
    a.UpdateStatistics(Type::SurvivalTime, 50);
    a.Flush();  // progress waits for the profile save system otherwise
    MainMenuManager b;  // a later version lists them the other way round and adds one
    b.gameStats = {StatsData{"Plants", "", 10, 0, {}, Type::BombPlant}, StatsData{"Time", "", 1000, 0, {}, Type::SurvivalTime},
                   StatsData{"Kills", "", 100, 0, {}, Type::EnemyKill}};
    // Restore fills in the saved progress and leaves the list of b as it is, so Plants, which has
    // no saved record, stays at 0.
    b.Restore();
    EXPECT_EQ(b.gameStats[1].current, 50);
    EXPECT_EQ(b.gameStats[0].current, 0);
    EXPECT_EQ(b.gameStats[2].current, 0);
}
