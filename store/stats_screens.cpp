/*
 * Fills the statistics, achievement and loadout screens from the profile and the item records. On
 * Start the two list screens find the profile and make one card per record. A statistics card
 * copies its values once, while an achievement card keeps the profile and an index and reads the
 * record anew, so it can redraw after its reward is collected. The loadout texts are rebuilt at
 * each enable.
 */
#include "store/stats_screens.h"

#include <algorithm>

#include "core/sprite.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/format.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/selectable.h"

namespace {

// A manager that is already set wins, then the menu's, then the asset.
MainMenuManager* MenuProfile(MainMenuManager* set) {
    if (set) return set;
    if (MainMenuController* m = MainMenuController::Instance(); m && m->mainMenuManager) return m->mainMenuManager;
    return eng::Assets::Get<MainMenuManager>("MainMenuManager");
}

// The prefab is dereferenced unchecked, so callers test it first. A null result means the
// half-made object was destroyed, and the caller goes on with the next record.
template <class Card>
Card* MakeCard(eng::Prefab* prefab, eng::Transform* parent) {
    eng::GameObject* go = eng::World::Get().Instantiate(*prefab, parent);
    Card* c = go ? go->GetComponent<Card>() : nullptr;
    if (!c) {
        eng::Log::Error("statistics screen: the card template lacks its card component");
        if (go) eng::Destroy(go);
        return nullptr;
    }
    go->transform()->setLocalScale({1, 1, 1});
    go->SetActive(true);
    return c;
}

void Back() {
    if (MainMenuController* m = MainMenuController::Instance()) m->OnExitButtonClicked();
}

}  // namespace

namespace Corventa::Statistics {

void ItemStats::SetData(const StatsData& data) {
    if (ui::Text* t = title.get()) t->text = data.Title;
    if (ui::Text* t = description.get()) t->text = data.description;
    if (ui::Text* t = count.get()) t->text = StatDisplayText(data);
    if (ui::Image* f = filler.get()) f->fillAmount = Achievements::ProgressFill(data.current, data.max);
}

void GameStats::Start() { CreateItem(); }

// Adds cards without removing earlier ones, so a second call would list the records twice.
void GameStats::CreateItem() {
    manager = MenuProfile(manager);
    if (!manager || !itemPrefab) return;
    eng::Transform* parent = uiGroup ? uiGroup.get() : transform();
    for (const StatsData& s : manager->gameStats)
        if (ItemStats* c = MakeCard<ItemStats>(itemPrefab, parent)) c->SetData(s);
}

void GameStats::OnBackButtonClick() { Back(); }

}  // namespace Corventa::Statistics

namespace Corventa::Achievements {

float ProgressFill(int current, int max) {
    if (max <= 0) return current > 0 ? 1.f : 0.f;
    // The casts keep the fraction: 30 of 120 gives 0.25, where integer division would give 0.
    // Progress beyond the goal, such as 150 of 120, is held at 1.
    return std::clamp(float(current) / float(max), 0.f, 1.f);
}

void AchievementItem::Awake() {
    if (wired_) return;
    wired_ = true;
    if (eng::GameObject* b = rewardButton.get())
        if (auto* btn = b->GetComponent<ui::Button>()) btn->onClick.Add<&AchievementItem::OnRewardCollectButton>(this);
}

void AchievementItem::SetData(MainMenuManager* owner, int index) {
    profile = owner;
    recordIndex = index;
    Set();
}

// Looks the record up by index on each call, so no pointer is kept that a change of the list could
// leave dangling. Null means the card is not set up or its index is out of range.
ItemData* AchievementItem::Data() const {
    if (!profile || recordIndex < 0 || recordIndex >= int(profile->gameAchievements.size())) return nullptr;
    return &profile->gameAchievements[size_t(recordIndex)];
}

void AchievementItem::Set() {
    ItemData* d = Data();
    if (!d) return;
    if (ui::Text* t = title.get()) t->text = d->Title;
    if (ui::Text* t = description.get()) t->text = d->description;
    if (ui::Text* t = count.get()) t->text = eng::fmt::Two(d->current) + " / " + eng::fmt::Two(d->max);
    if (ui::Image* f = filler.get()) f->fillAmount = ProgressFill(d->current, d->max);
    if (ui::Text* t = reward.get()) t->text = eng::fmt::Two(d->valueOfReward);
    if (ui::Image* i = icon.get()) i->sprite = HudSprite(d->icon);
    // A max of 0 is never done, even though ProgressFill shows a full bar for 3 of 0.
    bool done = d->max > 0 && d->current >= d->max;
    // Written only on a change, so a plain redraw does not mark the profile dirty.
    if (done != d->isCompleted) {
        d->isCompleted = done;
        profile->MarkDirty();
    }
    // Just one of the three objects is on: the reward button, the collected mark or the progress.
    if (eng::GameObject* o = rewardButton.get()) o->SetActive(done && !d->isRewadCollect);
    if (eng::GameObject* o = collectedObject.get()) o->SetActive(done && d->isRewadCollect);
    if (eng::GameObject* o = progressObject.get()) o->SetActive(!done);
}

bool AchievementItem::OnRewardCollectButton() {
    ItemData* d = Data();
    if (!d) return false;
    bool done = d->max > 0 && d->current >= d->max;
    // Decided from the record, not from the button being visible. The redraw on refusal removes a
    // button that is out of date.
    if (!done || d->isRewadCollect) {
        Set();
        return false;
    }
    // A negative reward counts as 0, so collecting cannot take cash away.
    int value = std::max(0, d->valueOfReward);
    profile->CommitPurchase([&](MainMenuManager& p) {
        d->isCompleted = true;
        d->isRewadCollect = true;
        p.addCash(value);
    });
    Set();
    if (MainMenuController* m = MainMenuController::Instance()) m->showSpendCurrencyParticles();
    return true;
}

void GameAchievements::Start() { CreateItem(); }

void GameAchievements::CreateItem() {
    manager = MenuProfile(manager);
    if (!manager || !itemPrefab) return;
    eng::Transform* parent = uiGroup ? uiGroup.get() : transform();
    // Cards remember positions, so the order of gameAchievements must not change while they exist.
    for (size_t i = 0; i < manager->gameAchievements.size(); ++i)
        if (AchievementItem* c = MakeCard<AchievementItem>(itemPrefab, parent)) c->SetData(manager, int(i));
}

void GameAchievements::OnBackButtonClick() { Back(); }

}  // namespace Corventa::Achievements

std::pair<std::string, std::string> LoadoutSummary::Lines(const Corventa::Inventory::InventoryDetail& records) {
    std::string weapons, items;
    for (const auto& d : records.ivList) {
        const char* n = boost::describe::enum_to_string(d.type, nullptr);
        std::string name = n ? n : d.name;
        if (d.isReuse) {
            // The line break goes before each name but the first, so the text does not end in an
            // empty line.
            if (d.purchased) weapons += (weapons.empty() ? "" : "\n") + name;
        } else if (d.amount > 0.f) {
            // The cast drops a fraction: 25.7 would read "x25".
            items += (items.empty() ? "" : "\n") + name + " x" + std::to_string(int(d.amount));
        }
    }
    if (weapons.empty()) weapons = "No weapon bought yet";
    if (items.empty()) items = "No items in stock";
    return {weapons, items};
}

// Reads the records each time the screen opens, so purchases made since the last visit appear.
// Without records the texts stay as they were.
void LoadoutSummary::OnEnable() {
    auto* records = eng::Assets::Get<Corventa::Inventory::InventoryDetail>("InventoryDetail");
    if (!records) return;
    auto [w, i] = Lines(*records);
    if (ui::Text* t = weaponsText.get()) t->text = w;
    if (ui::Text* t = itemsText.get()) t->text = i;
}
