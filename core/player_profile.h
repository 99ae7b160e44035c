#pragma once
// The player profile: currencies, spins, settings, statistics and achievements. One shared data
// asset ("MainMenuManager", content/assets/MainMenuManager.json) that every scene naming it sees.
//
// The profile is kept in stored settings under a key of its own (kProfileKey, one JSON text), so
// it survives a restart; loading the asset restores the saved values over the authored ones. The
// authored asset gives the first-run values. A saved profile that cannot be read is logged, kept
// aside under kProfileKey + ".broken" and the authored values are used.
//
// When it is written:
//   - currencies (cash, coins, experience, spins) at once: what the player bought or won is on
//     disk when the call returns. A purchase that also writes other keys (the item bought) runs
//     inside CommitPurchase, so the cash and the item land in one transaction or not at all.
//   - everything else (statistics and achievement progress, settings) only marks the profile
//     dirty; the profile save system (core/profile_saves.h) writes it once it has been dirty for
//     a second of play, and at once at the end of a level, on pause, on a scene change and at
//     exit. A kill therefore costs no disk write on its frame.
// Code that writes the records directly (the achievement screen marking a record completed,
// for instance) calls MarkDirty() afterwards, or Save() to write at once.
#include <string>
#include <utility>
#include <vector>

#include "core/enums.h"
#include "core/sprite.h"
#include "platform/engine/assets.h"
#include "platform/engine/reflect.h"
#include "platform/engine/settings.h"

// The settings record of the profile. Defaults are those of a new profile.
struct MainMenuDetails {
    int32_t totalCash = 0;
    int32_t totalCoins = 0;
    int32_t totalXP = 0;
    int32_t totalSpins = 0;
    GraphicsSettings graphicsSettings = GraphicsSettings::Medium;
    float soundsVolume = 1.f;     // 0..1
    float sensitivityValue = 1.f;
    float musicVolume = 1.f;      // 0..1
    // Applied inverted wherever it is used: true pauses the listener and shows SoundOffIcon.
    bool isSoundsON = true;
    bool isMusicON = true;
    Corventa::Sprite* SoundOnIcon = nullptr;
    Corventa::Sprite* SoundOffIcon = nullptr;
    int32_t totalMissions = 1;
    int32_t totalLevel = 10;
    int32_t selectedLevel = 1;
    int32_t selectedMission = 1;
    int32_t unlockedLevels = 1;
    BOOST_DESCRIBE_CLASS(MainMenuDetails, (),
                          (totalCash, totalCoins, totalXP, totalSpins, graphicsSettings, soundsVolume,
                           sensitivityValue, musicVolume, isSoundsON, isMusicON, SoundOnIcon, SoundOffIcon,
                           totalMissions, totalLevel, selectedLevel, selectedMission, unlockedLevels), (), ())
};

// One statistic.
struct StatsData {
    std::string Title;
    std::string description;
    int32_t max = 0;
    int32_t current = 0;
    Corventa::Statistics::TextType textType = Corventa::Statistics::TextType::String;
    Corventa::Statistics::Type type = Corventa::Statistics::Type::EnemyKill;
    BOOST_DESCRIBE_CLASS(StatsData, (), (Title, description, max, current, textType, type), (), ())
};

namespace Corventa::Achievements {
// One achievement. `current` may pass `max` until the achievement screen marks it completed.
struct ItemData {
    std::string Title;
    std::string description;
    int32_t max = 0;
    int32_t current = 0;
    int32_t valueOfReward = 100;
    bool isCompleted = false;
    bool isRewadCollect = false;  // the reward was collected
    Corventa::Sprite* icon = nullptr;
    Type type = Type::EnemyKill;
    BOOST_DESCRIBE_CLASS(ItemData, (), (Title, description, max, current, valueOfReward, isCompleted,
                                         isRewadCollect, icon, type), (), ())
};
}  // namespace Corventa::Achievements

class MainMenuManager : public eng::Asset {
public:
    // Stored-settings key of the saved profile (a JSON text).
    static constexpr const char* kProfileKey = "ProfileData";

    MainMenuDetails mainMenuDetails;
    std::vector<StatsData> gameStats;
    std::vector<Corventa::Achievements::ItemData> gameAchievements;

    MainMenuManager();
    MainMenuManager(const MainMenuManager& o);
    MainMenuManager& operator=(const MainMenuManager& o);
    ~MainMenuManager() override;

    int GetTotalCashCount() const { return mainMenuDetails.totalCash; }
    void addCash(int quantity);
    // At 0 or less cash becomes 0; otherwise subtracts (may go negative: callers check the price).
    void consumeCash(int quantity);
    int GetTotalCoinsCount() const { return mainMenuDetails.totalCoins; }
    void addCoins(int quantity);
    void consumeCoins(int quantity);
    int GetTotalXPCount() const { return mainMenuDetails.totalXP; }
    void addXP(int quantity);
    int GetTotalSpins() const { return mainMenuDetails.totalSpins; }
    void addSpins(int quantity);
    // Negative spins are first set to 0; then one is taken (0 spins leaves -1).
    void consumeSpin();
    GraphicsSettings GetGraphicsSettingsLevel() const { return mainMenuDetails.graphicsSettings; }
    void SetGraphicsSettingsLevel(GraphicsSettings level);

    bool IsSoundOn() const { return mainMenuDetails.isSoundsON; }
    void IsSoundOn(bool on);
    // SoundOffIcon for true, SoundOnIcon for false (the toggle works inverted).
    Corventa::Sprite* getSoundIcon(bool isOn) const;
    float SoundVolume() const { return mainMenuDetails.soundsVolume; }
    void SoundVolume(float v);
    float MusicVolume() const { return mainMenuDetails.musicVolume; }
    void MusicVolume(float v);
    bool IsMusicOn() const { return mainMenuDetails.isMusicON; }
    void IsMusicOn(bool on);
    float SensitivityValue() const { return mainMenuDetails.sensitivityValue; }
    void SensitivityValue(float v);
    int UnlockedLevel() const { return mainMenuDetails.unlockedLevels; }
    void UnlockedLevel(int v);
    int SelectedLevel() const { return mainMenuDetails.selectedLevel; }
    void SelectedLevel(int v);
    int SelectedMission() const { return mainMenuDetails.selectedMission; }
    void SelectedMission(int v);

    // First record of the kind grows by addValue, capped at its max. No record: nothing.
    void UpdateStatistics(Corventa::Statistics::Type _dataType, int addValue);
    // First record of the kind that is not completed grows by addValue, without a cap.
    void UpdateAchievements(Corventa::Achievements::Type _dataType, int addValue);

    // Writes the profile to stored settings now (one transaction) and clears the dirty mark.
    void Save() const;
    // A change to be written soon (see the top of this file).
    void MarkDirty();
    bool IsDirty() const { return dirty_; }
    // Writes the profile if it is dirty.
    void Flush() const;
    // Runs `change(*this)` (which may consume cash and write other stored keys, the item bought)
    // and writes the profile, all in one stored-settings transaction.
    template <class F>
    void CommitPurchase(F&& change) {
        eng::StoredSettings::Batch tx;
        std::forward<F>(change)(*this);
        Save();
    }

    // Every live profile: writes those that are dirty.
    static void FlushAll();
    // Writes the profiles that have been dirty for `delay` seconds of `now` (unscaled seconds).
    static void FlushDue(double now, double delay = 1.0);
    // Puts the saved values (if any) over the current ones. Called when the asset loads.
    void Restore();

    BOOST_DESCRIBE_CLASS(MainMenuManager, (),
                         (mainMenuDetails, gameStats, gameAchievements, addCash, consumeCash, addCoins,
                          consumeCoins, addXP, addSpins, consumeSpin, UpdateStatistics, UpdateAchievements),
                         (), ())

private:
    mutable std::string lastSaved_;  // skips writing the same profile twice (sliders, repeats)
    static std::vector<MainMenuManager*>& Live();
    mutable bool dirty_ = false;
    double dirtySince_ = 0.0;        // unscaled seconds when the profile became dirty
};

// How a statistic reads on the statistics screen: "07 / 10", or "00 : 01 : 05 / 01 : 00 : 00".
std::string StatDisplayText(const StatsData& s);
float StatFill(const StatsData& s);
