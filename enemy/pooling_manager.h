#pragma once
// The scene's one object pool. Copies of each kind's template are made inactive at start and
// handed out inactive (the caller activates them); they come back by being deactivated. When
// every copy of a kind is in use the kind grows by one copy; it never shrinks. Soldiers and
// ragdolls the pool owns go back to it at the end of their life (deactivated, and reset when
// handed out again) instead of being destroyed, so a long fight takes nothing from the heap;
// copies destroyed by other code stay in the list as dead entries and are skipped.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/enums.h"
#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

namespace Corventa::AI {

class PoolingManager : public eng::Component {
public:
    struct PoolObject {
        std::string name;
        PoolObjectType typeOfObject = PoolObjectType::Bullet;
        eng::Prefab* prefab = nullptr;             // what is copied; unset: no copies
        int numberOfPool = 0;                      // copies made at start
        std::vector<eng::Ref<eng::GameObject>> list;  // every copy, in creation order
        BOOST_DESCRIBE_CLASS(PoolObject, (), (name, typeOfObject, prefab, numberOfPool, list), (), ())
    };

    static inline eng::Ref<PoolingManager> _instance;
    std::vector<PoolObject> pools;
    eng::Ref<eng::GameObject> poolObject;  // the object handed out last

    // The stored pool, else the first one in the scene.
    static PoolingManager* Instance();

    // An inactive copy of the kind at the pose, or null when no entry serves the kind.
    eng::GameObject* getPoolGameObject(PoolObjectType _type, eng::Vec3 _position, eng::Quat _rotation);
    // Deactivates bullets; other kinds are left alone.
    void ResetObject(PoolObjectType _type, eng::GameObject* obj);
    // Whether `obj` is one of the copies of a kind (so it goes back here instead of being
    // destroyed). A scan of that kind's list: called once per death, not per frame.
    bool Owns(PoolObjectType _type, const eng::GameObject* obj) const;
    // Takes a copy back at this frame's late update (deactivates it), so a soldier killed this
    // frame is handed out again only from the next one, as a destroyed one never was.
    void GiveBack(eng::GameObject* obj);

    // The level's warm-up, so the fight's first tracer, grenade, ragdoll or drop takes nothing from
    // the heap: every copy of those kinds is switched on and off once (its physics state is made
    // and the broadphase and query trees get room for all of them at once), and the world gets
    // routine room for every soldier copy (each runs its machine, its weapons' routines and its
    // animator's), each soldier's own components room for the routines they run at once. The pool's Start does it when the level loads; code that adds copies itself
    // calls it again after. Enemy copies are not switched (their start-up is the spawn's).
    void WarmUp();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(PoolingManager, (), (pools), (), ())

private:
    std::vector<eng::Ref<eng::GameObject>> givenBack_;  // room kept: a death takes nothing from the heap
    bool warmed_ = false;  // WarmUp ran (Start then leaves it to whoever called it)
    eng::GameObject* MakeCopy(PoolObject& entry, eng::Vec3 position, eng::Quat rotation);
};

}  // namespace Corventa::AI
