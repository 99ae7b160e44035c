/*
 * Fills a pool of inactive zombies when the scene starts and moves them one at a time to spawn
 * points as the player enters those. Awake publishes the shared instance through which PointEvent
 * and ExitDoor reach the spawner; Start then builds the pool and the point list that SpwanEnemy
 * draws from. A point leaves the list once it has released a zombie, and FinishGame stops further
 * spawning by setting the flag SpwanEnemy checks.
 */
#include "zombie_story/enemy_spawner.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "zombie_story/item_change.h"
#include "zombie_story/level_objects.h"
#include "zombie_story/zombie_adapters.h"
#include "zombie_story/zombie_level.h"

namespace Corventa::Zombie {

void EnemySpawner::Awake() { SharedInstance = this; }

// Needs a non-empty template list; Start checks that before calling.
int EnemySpawner::TemplateIndex() {
    const int n = int(objectToPool.size());
    if (IsOneItem) {
        if (OneItem >= 0 && OneItem < n) return OneItem;
        eng::Log::Warningf("EnemySpawner: template %d is not in the list of %d; using a random one", OneItem, n);
    }
    return eng::Random::Range(0, n);
}

void EnemySpawner::Start() {
    // The menu's choices; a scene started directly keeps the authored ones.
    if (ItemChange* c = ItemChange::Get()) {
        IsOneItem = c->IsOneThing;
        OneItem = c->OneThing;
    }
    // Null entries go before an index is taken, so OneItem counts the remaining templates: with
    // {A, null, B}, index 1 gives B, and index 2 is past the end and falls back to a random one.
    objectToPool.erase(std::remove(objectToPool.begin(), objectToPool.end(), nullptr), objectToPool.end());
    if (objectToPool.empty()) {
        if (amountToPool > 0) eng::Log::Error("EnemySpawner: no zombie templates; no zombies this level");
    } else {
        eng::World& w = eng::World::Get();
        pooledObjects.reserve(pooledObjects.size() + size_t(std::max(0, amountToPool)));
        for (int i = 0; i < amountToPool; ++i) {
            eng::Prefab* p = objectToPool[size_t(TemplateIndex())];
            eng::GameObject* z = w.Instantiate(*p, transform()->position(), eng::Quat{}, transform(), true);
            if (!z) continue;
            z->SetActive(false);
            pooledObjects.push_back(z);
        }
    }
    for (eng::GameObject* g : eng::World::Get().FindGameObjectsWithTag("SpawnPoint")) SpwanPoints.push_back(g->transform());
}

// A slot whose object is gone still uses up one of the amountToPool places but adds nothing to the
// result.
int EnemySpawner::ActiveZombies() const {
    int n = 0, i = 0;
    for (auto& r : pooledObjects) {
        if (i++ >= amountToPool) break;
        if (r && r->activeSelf()) ++n;
    }
    return n;
}

void EnemySpawner::SpwanEnemy(eng::Transform* Point) {
    if (!Point || finished) return;
    PointEvent* pe = Point->gameObject()->GetComponent<PointEvent>();
    if (!pe || !pe->IsUsed) return;
    auto it = std::find(SpwanPoints.begin(), SpwanPoints.end(), eng::Ref<eng::Transform>(Point));
    if (it == SpwanPoints.end()) return;
    eng::GameObject* zombie = nullptr;
    int i = 0;
    for (auto& r : pooledObjects) {
        if (i++ >= amountToPool) break;
        if (r && !r->activeSelf()) {
            zombie = r.get();
            break;
        }
    }
    if (!zombie) return;  // every zombie is out: the point waits for the next entry
    // Placed while still inactive, so the zombie wakes at the point and not where it was last.
    zombie->transform()->SetPositionAndRotation(Point->position(), Point->rotation());
    zombie->SetActive(true);
    if (auto* renew = zombie->GetComponent<ZombieRenew>()) renew->Renew();
    SpwanPoints.erase(it);
    eng::Log::Info("SpawnEnemy");
}

void EnemySpawner::FinishGame() {
    if (finished) return;
    finished = true;
    int next = eng::StoredSettings::GetInt(kZombieLevelKey, 0) + 1;
    // With levelCount 5, a stored 4 becomes 5, and a stored 5 gives 6, cut back to 5; a stored -3
    // gives -2, raised to 1.
    next = std::max(next, 1);
    if (levelCount > 0) next = std::min(next, levelCount);
    eng::StoredSettings::SetInt(kZombieLevelKey, next);
    eng::StoredSettings::Save();
    for (auto& r : pooledObjects)
        if (eng::GameObject* z = r.get()) z->SetActive(false);
}

}  // namespace Corventa::Zombie
