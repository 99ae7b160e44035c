#include "enemy/pooling_manager.h"

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace Corventa::AI {

namespace {
// A soldier's own components at its busiest: the machine's pass, its tail and the next pass, a
// cover walk, and a damage number floating for each of several quick hits.
constexpr size_t kSoldierRoutineRoom = 16;

void ReserveSoldierRoutines(eng::GameObject* go) {
    for (auto& comp : go->components()) comp->ReserveRoutineRoom(kSoldierRoutineRoom);
}
}  // namespace

PoolingManager* PoolingManager::Instance() { return eng::FindInstance(_instance); }

eng::GameObject* PoolingManager::MakeCopy(PoolObject& entry, eng::Vec3 position, eng::Quat rotation) {
    eng::GameObject* go =
        eng::World::Get().Instantiate(*entry.prefab, position, rotation, transform(), /*forceInactive=*/true);
    if (!go) return nullptr;  // a broken template was logged by the loader
    go->name = eng::EnumName(entry.typeOfObject);
    if (entry.typeOfObject == PoolObjectType::Enemy) ReserveSoldierRoutines(go);
    entry.list.push_back(go);
    return go;
}

void PoolingManager::Awake() {
    if (!_instance.get()) _instance = this;
    givenBack_.reserve(64);
    for (PoolObject& entry : pools) {
        if (!entry.prefab) continue;
        entry.list.reserve(size_t(entry.numberOfPool > 0 ? entry.numberOfPool : 0) + 8);
        for (int i = 0; i < entry.numberOfPool; ++i)
            MakeCopy(entry, eng::Vec3{}, eng::Quat{});
    }
}

void PoolingManager::GiveBack(eng::GameObject* obj) {
    if (obj) givenBack_.push_back(obj);
}

void PoolingManager::LateUpdate() {
    // Taking a copy out of the fight may end further copies' lives (their callbacks run here).
    for (size_t i = 0; i < givenBack_.size(); ++i)
        if (eng::GameObject* go = givenBack_[i].get()) go->SetActive(false);
    givenBack_.clear();
}

void PoolingManager::Start() {
    if (!warmed_) WarmUp();
}

void PoolingManager::WarmUp() {
    warmed_ = true;
    size_t soldiers = 0;
    std::vector<eng::GameObject*> idle;  // load time: the heap is fine here
    for (PoolObject& entry : pools) {
        if (entry.typeOfObject == PoolObjectType::Enemy) {
            soldiers += entry.list.size();
            for (const eng::Ref<eng::GameObject>& r : entry.list)
                if (eng::GameObject* go = r.get()) ReserveSoldierRoutines(go);
            continue;
        }
        for (const eng::Ref<eng::GameObject>& r : entry.list)
            if (eng::GameObject* go = r.get(); go && !go->isDestroying() && !go->activeSelf()) idle.push_back(go);
    }
    // All on at once, then all off: the trees grow to hold every copy in flight.
    for (eng::GameObject* go : idle) go->SetActive(true);
    for (eng::GameObject* go : idle) go->SetActive(false);
    // The solver's room for every effect body and joint simulated at once (every ragdoll down),
    // with the soldiers' kinematic bodies they may touch.
    int bodies = int(soldiers), joints = 0;
    for (eng::GameObject* go : idle) {
        bodies += int(go->GetComponentsInChildren<phys::Rigidbody>(true).size());
        joints += int(go->GetComponentsInChildren<phys::Joint>(true).size());
    }
    phys::Physics::ReserveSimulation(bodies, joints);
    // About sixteen routines a soldier at the busiest moment; the frame sizes of two of them.
    if (soldiers) eng::World::Get().ReserveRoutines(soldiers * 16, soldiers * 2);
}

eng::GameObject* PoolingManager::getPoolGameObject(PoolObjectType _type, eng::Vec3 _position,
                                                   eng::Quat _rotation) {
    poolObject = nullptr;
    for (PoolObject& entry : pools) {
        if (entry.typeOfObject != _type) continue;
        eng::Log::Infof("print count%zu", entry.list.size());
        for (const eng::Ref<eng::GameObject>& r : entry.list) {
            eng::GameObject* go = r.get();
            if (!go || go->isDestroying() || go->activeInHierarchy()) continue;
            go->transform()->SetPositionAndRotation(_position, _rotation);
            eng::Log::Info("i am here");
            poolObject = go;
            return go;
        }
        if (!entry.prefab) return nullptr;
        eng::GameObject* go = MakeCopy(entry, _position, _rotation);
        poolObject = go;
        return go;
    }
    return nullptr;
}

bool PoolingManager::Owns(PoolObjectType _type, const eng::GameObject* obj) const {
    if (!obj) return false;
    for (const PoolObject& entry : pools) {
        if (entry.typeOfObject != _type) continue;
        for (const eng::Ref<eng::GameObject>& r : entry.list)
            if (r.get() == obj) return true;
    }
    return false;
}

void PoolingManager::ResetObject(PoolObjectType _type, eng::GameObject* obj) {
    if (_type == PoolObjectType::Bullet && obj) obj->SetActive(false);
}

}  // namespace Corventa::AI
