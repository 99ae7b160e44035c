#pragma once
// The statistics and achievements screens: one card per record of the profile.
//
// Fills are guarded: a record with a max of 0 (or less) fills 0, or full when it has progress.
// An achievement is completed when current >= max > 0. Its reward is collected once: only a
// completed, not yet collected achievement can be collected, and the reward cash and the
// collected flag are written in one stored-settings transaction.
#include <boost/describe.hpp>

#include "core/player_profile.h"
#include "inventory/inventory_detail.h"
#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"

namespace Corventa::Statistics {

class ItemStats : public eng::Component {
public:
    eng::Ref<ui::Text> title, description, count;
    eng::Ref<ui::Image> filler;
    void SetData(const StatsData& data);
    BOOST_DESCRIBE_CLASS(ItemStats, (eng::Component), (title, description, count, filler), (), ())
};

class GameStats : public eng::Component {
public:
    eng::Prefab* itemPrefab = nullptr;  // an ItemStats card
    eng::Ref<eng::Transform> uiGroup;
    MainMenuManager* manager = nullptr;
    void CreateItem();
    void OnBackButtonClick();
    void Start() override;
    BOOST_DESCRIBE_CLASS(GameStats, (eng::Component), (itemPrefab, uiGroup, manager, OnBackButtonClick), (), ())
};

}  // namespace Corventa::Statistics

namespace Corventa::Achievements {

// Fill of a progress towards `max`, 0..1, with no division by a max of 0.
float ProgressFill(int current, int max);

class AchievementItem : public eng::Component {
public:
    eng::Ref<ui::Text> title, description, count, reward;
    eng::Ref<ui::Image> filler, icon;
    eng::Ref<eng::GameObject> rewardButton, collectedObject, progressObject;
    MainMenuManager* profile = nullptr;
    int32_t recordIndex = -1;  // into profile->gameAchievements

    void SetData(MainMenuManager* owner, int index);
    ItemData* Data() const;
    void Set();
    // Collects a completed, uncollected reward; true when it was credited.
    bool OnRewardCollectButton();
    void Awake() override;

    BOOST_DESCRIBE_CLASS(AchievementItem, (eng::Component),
                         (title, description, count, reward, filler, icon, rewardButton, collectedObject, progressObject,
                          OnRewardCollectButton),
                         (), ())

private:
    bool wired_ = false;
};

class GameAchievements : public eng::Component {
public:
    eng::Prefab* itemPrefab = nullptr;  // an AchievementItem card
    eng::Ref<eng::Transform> uiGroup;
    MainMenuManager* manager = nullptr;
    void CreateItem();
    void OnBackButtonClick();
    void Start() override;
    BOOST_DESCRIBE_CLASS(GameAchievements, (eng::Component), (itemPrefab, uiGroup, manager, OnBackButtonClick), (), ())
};

}  // namespace Corventa::Achievements

// The menu's inventory screen: what the player takes into the level (weapons owned, items in
// stock), one line per record, from the item records.
class LoadoutSummary : public eng::Component {
public:
    eng::Ref<ui::Text> weaponsText, itemsText;
    // The two texts for `records`: owned weapons, then items with stock ("Health kit x25").
    static std::pair<std::string, std::string> Lines(const Corventa::Inventory::InventoryDetail& records);
    void OnEnable() override;
    BOOST_DESCRIBE_CLASS(LoadoutSummary, (eng::Component), (weaponsText, itemsText), (), ())
};
