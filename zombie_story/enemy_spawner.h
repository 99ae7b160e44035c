#pragma once
// The zombie pool of a story level and its spawn points.
//
// On start the spawner makes `amountToPool` hidden zombies under itself, each from template
// `OneItem` of `objectToPool` when `IsOneItem` (an index past the list falls back to a random
// template, logged), else from a random template; it collects every active object tagged
// "SpawnPoint" into `SpwanPoints`. An empty template list makes no zombies (logged).
//
// SpwanEnemy(point) releases the first hidden zombie at a point the player stands in that has
// not spawned yet this level; with no hidden zombie left the point stays available. FinishGame()
// advances the stored "ZombieLevel" by one (once per level) and hides every zombie.
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace Corventa::Zombie {

class EnemySpawner : public eng::Component {
public:
    static inline eng::Ref<EnemySpawner> SharedInstance;

    std::vector<eng::Ref<eng::GameObject>> pooledObjects;
    std::vector<eng::Ref<eng::Transform>> SpwanPoints;  // points not yet used
    std::vector<eng::Prefab*> objectToPool;
    int amountToPool = 0;
    bool IsOneItem = false;
    int OneItem = 0;
    int levelCount = 0;   // story levels; the stored index never grows past it (0: unbounded)
    bool finished = false;

    // Called by a spawn point the player entered, with the point's transform.
    void SpwanEnemy(eng::Transform* Point);
    void FinishGame();
    // Zombies shown now among the first amountToPool.
    int ActiveZombies() const;

    void Awake() override;
    void Start() override;

    BOOST_DESCRIBE_CLASS(EnemySpawner, (eng::Component),
                         (objectToPool, amountToPool, IsOneItem, OneItem, levelCount, finished, FinishGame), (), ())

private:
    int TemplateIndex();
};

}  // namespace Corventa::Zombie
