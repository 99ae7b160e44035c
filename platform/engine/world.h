#pragma once
// The world: every live object, the frame loop, the routine scheduler and the scene switch.
//
// Order within a frame (World::Step):
//  0. Systems' BeginFrame (input polling, window events).
//  1. Physics steps due on the scaled clock (none while time scale is 0), each: pending Starts,
//     FixedUpdate of every active and enabled component, the systems' PhysicsStep (simulation,
//     then trigger and collision callbacks), then routines waiting for the physics step.
//  2. Pending Starts, then Update of every active and enabled component.
//  3. Routines waiting a frame, seconds (scaled or real) or a condition (tested once here);
//     delayed calls (Invoke) that are due.
//  4. LateUpdate.
//  5. Systems' Render (skipped headless), then routines waiting for the end of the frame.
//  6. Deferred destruction; a pending scene switch happens here.
// Within a phase, components run in creation order (a loaded scene creates in file order), so
// headless runs repeat exactly. Components created during a phase join from the next phase.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace eng {

class Prefab;

// A platform module plugged into the frame loop (physics, navigation, render, audio, input).
class System {
public:
    virtual ~System() = default;
    virtual const char* Name() const = 0;
    virtual void BeginFrame() {}
    virtual void PhysicsStep(float dt) {}
    virtual void Render() {}
    // After a scene's objects are created and awoken; `settings` is the scene file's "settings".
    virtual void SceneLoaded(const std::string& scene, const nlohmann::json& settings) {}
    // Before a scene's objects are destroyed by a scene switch.
    virtual void SceneUnloading() {}
};

// A background scene load, polled by its owner each frame.
class AsyncOperation {
public:
    float progress() const { return progress_; }  // 0..0.9 while loading, 1 when activated
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    bool failed() const { return failed_; }

private:
    friend class World;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::string scene;
    int framesLeft = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    static World& Get();
    static bool Exists();

    // --- objects ---
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of a template; active unless the template's root is authored inactive
    // or `forceInactive` (the pool makes its copies inactive).
    GameObject* Instantiate(const Prefab& prefab, Vec3 position, Quat rotation,
                            Transform* parent = nullptr, bool forceInactive = false);
    GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    void Destroy(Object* o, float delaySeconds = 0.f);  // GameObject or Component
    void DontDestroyOnLoad(GameObject* go);
    const std::vector<GameObject*>& roots() const { return roots_; }

    GameObject* Find(std::string_view path) const;  // "Root/Child"; active objects only
    GameObject* FindAny(std::string_view path) const;  // also inactive ones
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // --- frame loop ---
    void Step(float unscaledDt);
    bool headless = true;  // no rendering; set false by the window front end
    void AddSystem(std::unique_ptr<System> s);
    template <class T> T* GetSystem() const;
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    // --- scenes (see scene.h for the content loader) ---
    // Switches at the end of this frame. Unknown names log an error and do nothing.
    void LoadScene(std::string_view nameOrNumber);
    void LoadScene(int buildIndex);
    // Loads now (outside the frame loop: start-up, tests). Returns false and logs on failure;
    // a failed load leaves the world as it was.
    bool LoadSceneNow(std::string_view nameOrNumber);
    AsyncOperation* LoadSceneAsync(std::string_view nameOrNumber);
    const std::string& sceneName() const { return sceneName_; }
    int sceneBuildIndex() const { return sceneIndex_; }
    // Frames a background load takes before it reports 0.9 (stands in for streaming).
    int asyncLoadFrames = 8;

    // --- routines ---
    size_t RoutineCount() const;
    // Makes room for `routines` live routines and waits, and makes sure `framesPerSize` routine
    // frames of each pooled size up to 1 KiB exist, so a level that knows its busiest moment (a
    // full wave) takes nothing from the heap when it gets there. Memory is kept for reuse; a
    // reserve no larger than an earlier one (the same level loaded again) takes nothing more.
    void ReserveRoutines(size_t routines, size_t framesPerSize = 0);
    // Engine internals used by Component and the awaiters.
    RoutineHandle StartRoutine(Component* owner, Routine&& r);
    void StopRoutine(RoutineHandle h);
    void StopRoutinesOf(Component* c);
    void AddInvoke(Component* c, const char* name, float delay, void (*fn)(Component*));
    void CancelInvokes(Component* c, const char* name);
    bool IsInvoking(const Component* c, const char* name) const;
    void RegisterComponent(Component* c);
    void OnObjectBuilt(GameObject* go);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    void RunPendingStarts();
    void ProcessDestroyQueue();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void SwitchScene();
    void Unload(bool keepPersistent);

    std::unique_ptr<Impl> impl_;
    std::vector<GameObject*> roots_;
    std::vector<std::unique_ptr<System>> systems_;
    std::string sceneName_;
    int sceneIndex_ = -1;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (GameObject* r : roots_)
        if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) {
        auto v = r->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}
template <class T>
T* World::GetSystem() const {
    for (auto& s : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

// The Instance lookup of scene singletons: the remembered object while alive, otherwise the
// first active one in the loaded scene (remembered from then on).
template <class T>
T* FindInstance(Ref<T>& remembered) {
    if (T* t = remembered.get()) return t;
    if (!World::Exists()) return nullptr;
    T* t = World::Get().FindObjectOfType<T>(false);
    remembered = t;
    return t;
}

// Convenience wrappers in the style of the components' code.
inline void Destroy(Object* o, float delay = 0.f) { World::Get().Destroy(o, delay); }

}  // namespace eng
