/*
 * Chooses and lays out the part of the zombie story to play when the scene starts.
 * ZombieLevelManger::Start settles the index, then ends the story, leaves the work to
 * AllPastLevels in FullLevel mode, or calls LayOut for a single level. AllPastLevels::Start tests
 * the mode and the stored index on its own and writes its result back into the manager's `level`
 * and `levelIndex`. Both layouts set up the EnemySpawner before they show `OnWhenLoadingComplete`.
 */
#include "zombie_story/zombie_level.h"

#include <algorithm>

#include "core/game_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/zombie/game_manager.h"
#include "zombie_story/enemy_spawner.h"
#include "zombie_story/item_change.h"

namespace Corventa::Zombie {

namespace {
void Show(const eng::Ref<eng::GameObject>& r, bool on) {
    if (eng::GameObject* g = r.get()) g->SetActive(on);
}
}  // namespace

// With 12 levels, a stored 12 passes through as "complete", 15 becomes 12 and -2 becomes 0, the
// last two with a warning. The inner max keeps the bounds in order for a negative `count`, as
// std::clamp requires. The corrected value is not written back to the store.
int StoredZombieLevel(int count) {
    int stored = eng::StoredSettings::GetInt(kZombieLevelKey, 0);
    int clamped = std::clamp(stored, 0, std::max(0, count));
    if (clamped != stored)
        eng::Log::Warningf("ZombieLevel %d is outside 0..%d; using %d", stored, count, clamped);
    return clamped;
}

void ZombieLevelManger::Awake() {
    if (!_instance) _instance = this;
}

void ZombieLevelManger::LayOut(int index) {
    levelIndex = index;
    level = levels[size_t(index)];
    // 2. The map sections of this part of the story.
    if (eng::GameObject* l1 = Level1.get()) l1->SetActive(ShowsLevel1(index));
    if (eng::GameObject* b = Basment.get()) b->SetActive(ShowsBasment(index));
    // 3. The player's start.
    if (eng::Transform* p = Player.get()) {
        p->setPosition(level.PlayerPostion);
        p->setLocalEulerAngles(level.PlayerRotation);
    }
    // 4. How many zombies the spawner makes.
    if (!OnWhenLoadingComplete.empty())
        if (eng::GameObject* first = OnWhenLoadingComplete.front().get())
            if (auto* sp = first->GetComponent<EnemySpawner>()) {
                // The spawner is looked for on the first entry only, and must have its numbers
                // before the last loop below shows that object. A negative EnemyAmount becomes 0.
                sp->amountToPool = std::max(0, level.EnemyAmount);
                sp->levelCount = int(levels.size());
            }
    // 5.
    for (auto& o : level.OnItems) Show(o, true);
    // Hiding comes after showing, so an object in both lists is left hidden by these two loops.
    for (auto& o : level.OffItems) Show(o, false);
    Show(level.KeyFX, true);
    for (auto& o : OnWhenLoadingComplete) Show(o, true);
}

void ZombieLevelManger::Start() {
    // The key belongs to the level: every zombie level starts without one.
    if (GameController* hub = GameController::Instance())
        if (hub->gameData) hub->gameData->HasKey(false);
    if (levels.empty()) {
        eng::Log::Error("ZombieLevelManger: no levels in the list; nothing to play");
        return;
    }
    const int count = int(levels.size());
    // A test level is clamped to the last real level, so Test can't reach the story-complete
    // branch below; a stored index can, being allowed to equal `count`.
    int index = Test ? std::clamp(TestLevel, 0, count - 1) : StoredZombieLevel(count);
    zombie::GameManager* gm = zombie::GameManager::Instance();
    if (index >= count) {
        // Every level is done: the map of the last one behind the end panel, no zombies.
        storyComplete = true;
        levelIndex = -1;
        level = levels.back();
        if (eng::GameObject* l1 = Level1.get()) l1->SetActive(ShowsLevel1(count - 1));
        if (eng::GameObject* b = Basment.get()) b->SetActive(ShowsBasment(count - 1));
        if (eng::Transform* p = Player.get()) p->setPosition(level.PlayerPostion);
        eng::Log::Info("Story complete");
        if (gm) gm->ShowEnd(storyCompleteTitle, false);
        return;
    }
    // The side story lays out every level reached so far instead.
    ItemChange* choices = ItemChange::Get();
    // If the scene has no AllPastLevels, FullLevel falls through to the ordinary single-level
    // layout.
    if (choices && choices->gameMod == ItemChange::GameMod::FullLevel)
        if (AllPastLevels::Instance()) return;
    if (gm) {
        gm->hasNextLevel = index + 1 < count;
        if (!gm->hasNextLevel) gm->completeTitle = storyCompleteTitle;  // the last exit ends the story
    }
    LayOut(index);
}

void AllPastLevels::Awake() {
    if (!_instance) _instance = this;
}

void AllPastLevels::Start() {
    ItemChange* choices = ItemChange::Get();
    if (!choices || choices->gameMod != ItemChange::GameMod::FullLevel) return;
    ZombieLevelManger* m = zombieLevelManger.get();
    if (!m) m = ZombieLevelManger::Instance();
    if (!m || m->levels.empty()) {
        eng::Log::Error("AllPastLevels: no level manager with levels");
        return;
    }
    const int count = int(m->levels.size());
    int index = StoredZombieLevel(count);
    if (index >= count) return;  // the manager shows the end of the story
    inUse = true;
    // The start position comes from the first level and both map sections are shown, whatever the
    // index.
    if (eng::Transform* p = m->Player.get()) p->setPosition(m->levels.front().PlayerPostion);
    if (eng::GameObject* l1 = m->Level1.get()) l1->SetActive(true);
    if (eng::GameObject* b = m->Basment.get()) b->SetActive(true);
    // Past levels add only the first entry of their OnItems, while the current level shows its
    // whole list further down. At index 3, levels 0, 1 and 2 give at most one object each.
    for (int i = 0; i < index; ++i) {
        const Level& past = m->levels[size_t(i)];
        if (!past.OnItems.empty()) Show(past.OnItems.front(), true);
    }
    const Level& cur = m->levels[size_t(index)];
    if (!m->OnWhenLoadingComplete.empty())
        if (eng::GameObject* first = m->OnWhenLoadingComplete.front().get())
            if (auto* sp = first->GetComponent<EnemySpawner>()) {
                sp->amountToPool = std::max(0, cur.EnemyAmount);
                sp->levelCount = count;
            }
    for (auto& o : m->OnWhenLoadingComplete) Show(o, true);
    for (auto& o : cur.OnItems) Show(o, true);
    Show(cur.KeyFX, true);
    Exit = cur.Exit;
    m->level = cur;
    m->levelIndex = index;
    if (zombie::GameManager* gm = zombie::GameManager::Instance()) gm->hasNextLevel = index + 1 < count;
}

}  // namespace Corventa::Zombie
