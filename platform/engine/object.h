#pragma once
// Scene objects, transforms and components.
//
// Lifecycle (the order every module relies on; tests/engine/lifecycle_test.cpp checks it):
//  * Awake ("on creation") runs once, the first time the object is active in the hierarchy:
//    at scene load for objects that load active, at activation for objects that load inactive,
//    at copy time for an active template copy, at AddComponent on an active object. A component
//    whose object is never activated is never awoken (its fields keep their authored values).
//  * OnEnable runs on every transition to active-and-enabled, right after Awake the first time.
//    For one object, each component gets Awake then OnEnable before the next component;
//    a parent's components run before its children's (depth first, sibling order).
//  * Start runs once per component, before its first FixedUpdate or Update, after every Awake
//    and OnEnable of the same scene load. A component enabled later starts at the beginning of
//    the next physics or update phase.
//  * OnDisable runs on every transition away (deactivating the object or a parent, disabling
//    the component, destroying). OnDestroy runs when an awoken component is destroyed.
//  * Deactivating an object stops every routine of its components; disabling a component
//    alone does not.
//  * Destroy takes effect at the end of the frame (or after a delay): disable, OnDestroy,
//    then the slot is freed and every Ref to the object or its components reads empty.
#include <boost/describe/class.hpp>
#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace eng {

class GameObject;
class Transform;
class Component;
class Collider;   // platform/physics
struct Collision; // platform/physics
class Routine;
struct RoutineHandle;
struct TypeInfo;

// Base of everything a Ref can point at.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Handle handle() const { return handle_; }
    uint64_t instanceId() const { return (uint64_t(handle_.gen) << 32) | handle_.index; }

private:
    Handle handle_;
};

template <class T>
Ref<T>::Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return go_; }
    Transform* transform() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    // Registry name of the component's type ("" for types never registered).
    const TypeInfo* typeInfo() const { return type_; }
    std::string_view TypeName() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    bool CompareTag(std::string_view tag) const;

    // Timed routines: runs the body at once up to its first wait. The handle can stop it.
    RoutineHandle StartRoutine(Routine&& r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();
    // Room for `n` routines live at once on this component, taken now (level load) so that a
    // busy moment later does not reach the heap. Only worth it above a handful.
    void ReserveRoutineRoom(size_t n) { routines_.reserve(n); }
    // Delayed calls on the scaled clock; the name identifies them for CancelInvoke.
    void Invoke(const char* name, float delaySeconds, void (*fn)(Component*));
    template <auto Method>
    void Invoke(const char* name, float delaySeconds);
    void CancelInvoke();  // all of this component's
    void CancelInvoke(const char* name);
    bool IsInvoking(const char* name) const;

    // Callbacks; see the lifecycle notes at the top of this file.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& c) {}

    // Described (with nothing) so components may name it as a described base.
    BOOST_DESCRIBE_CLASS(Component, (), (), (), ())

    // Engine bookkeeping, public for the scheduler's internals; components never write these.
    friend class GameObject;
    friend class World;
    friend struct Registry;
    GameObject* go_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
    bool destroying_ = false;
    bool listed_ = false;         // in the world's phase list
    bool startQueued_ = false;    // waiting for its Start
    uint32_t order_ = 0;          // creation order, for stable phase order
    // Scheduler slots of live routines: a few inline (most components run one or two at a time,
    // and their first routine must not allocate), the rest on the heap.
    class RoutineSlots {
    public:
        bool empty() const { return n_ == 0; }
        size_t size() const { return n_; }
        const uint32_t* begin() const { return heap_.empty() ? inline_ : heap_.data(); }
        const uint32_t* end() const { return begin() + n_; }
        void push_back(uint32_t v) {
            if (heap_.empty() && n_ < kInline) {
                inline_[n_++] = v;
                return;
            }
            if (heap_.empty()) heap_.assign(inline_, inline_ + n_);
            heap_.push_back(v);
            ++n_;
        }
        void reserve(size_t n) {
            if (n > kInline) heap_.reserve(n);
        }
        // Order is not kept.
        void remove(uint32_t v) {
            uint32_t* d = heap_.empty() ? inline_ : heap_.data();
            for (size_t i = 0; i < n_; ++i)
                if (d[i] == v) {
                    d[i] = d[n_ - 1];
                    --n_;
                    if (!heap_.empty()) heap_.pop_back();
                    return;
                }
        }

    private:
        static constexpr size_t kInline = 4;
        uint32_t inline_[kInline] = {};
        size_t n_ = 0;
        std::vector<uint32_t> heap_;  // all of them, once more than kInline were live at once
    };
    RoutineSlots routines_;
};

class Transform : public Component {
public:
    Vec3 localPosition() const { return lpos_; }
    Quat localRotation() const { return lrot_; }
    Vec3 localScale() const { return lscale_; }
    void setLocalPosition(Vec3 p) { lpos_ = p; Bump(); }
    void setLocalRotation(Quat q) { lrot_ = q.Normalized(); Bump(); }
    void setLocalScale(Vec3 s) { lscale_ = s; Bump(); }
    Vec3 localEulerAngles() const { return lrot_.EulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { lrot_ = Quat::Euler(e); Bump(); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setEulerAngles(Vec3 e) { setRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q) { setPosition(p); setRotation(q); }

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    void setForward(Vec3 f) { setRotation(Quat::LookRotation(f)); }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return localToWorld().Inverse(); }
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocal().MultiplyPoint(p); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return rotation().Inverse() * d; }
    void Translate(Vec3 d, bool worldSpace = false);
    void Rotate(Vec3 eulerDeg, bool worldSpace = false);
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    void LookAt(Vec3 target, Vec3 up = Vec3::Up());

    Transform* parent() const { return parent_; }
    Transform* root() const;
    // Keeps the world pose when worldPositionStays (the default), else keeps local values.
    void SetParent(Transform* p, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(size_t(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Path of child names separated by '/', relative to this transform ("" is this one).
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* p) const;
    // Path from the scene root, e.g. "Player/Camera/Gun".
    std::string Path() const;
    // Bumped on every local change here; physics compares it to resync bodies.
    uint32_t version() const { return version_; }
    // Bumped, process-wide, whenever any transform changes parent: a chain of versions can only
    // be trusted to tell "unchanged" while this stays the same.
    static uint64_t hierarchyEpoch() { return hierarchyEpoch_; }
    // Bumped, process-wide, on every pose change of any transform: nothing moved while it stays.
    static uint64_t poseEpoch() { return poseEpoch_; }
    // World position, world rotation and lossy scale in one walk up the parents; `localPoint`
    // (in this transform's space) comes out as the world point.
    void WorldPose(Vec3 localPoint, Vec3* point, Quat* rot, Vec3* scale) const;

private:
    friend class GameObject;
    friend class World;
    Vec3 lpos_{};
    Quat lrot_{};
    Vec3 lscale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t version_ = 0;
    void Bump() {
        ++version_;
        ++poseEpoch_;
    }
    static inline uint64_t hierarchyEpoch_ = 0;
    static inline uint64_t poseEpoch_ = 0;
};

// What a transform's world pose was taken from: the versions up its parents, and the
// reparenting counter. Matches() holds only while no transform on the chain has changed (every
// setter bumps a version; a reparenting anywhere, which could leave the sum as it was, makes
// every stamp stale once).
struct PoseStamp {
    uint64_t sum = 0;
    uint64_t epoch = ~0ull;  // never taken
    static uint64_t ChainSum(const Transform* t) {
        uint64_t s = 0;
        for (; t; t = t->parent()) s += uint64_t(t->version()) + 1;
        return s;
    }
    void Take(const Transform* t) {
        sum = ChainSum(t);
        epoch = Transform::hierarchyEpoch();
    }
    bool Matches(const Transform* t) const { return epoch == Transform::hierarchyEpoch() && sum == ChainSum(t); }
};

class GameObject : public Object {
public:
    // Prefer World::CreateObject / Instantiate; this makes a top-level, active object.
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0..31

    Transform* transform() const { return transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool isDestroying() const { return destroying_; }

    template <class T, class... A> T* AddComponent(A&&... a);
    // Adds an already-made component (used by the registry); awakes it if the object is active.
    Component* AddComponentRaw(std::unique_ptr<Component> c, const TypeInfo* type);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Whether a component of a class that overrides OnTriggerEnter or OnTriggerExit was ever
    // added here (it stays so when that component goes). Physics skips the overlap tests of
    // trigger pairs that nobody on either side would hear.
    bool hearsTriggers() const { return hearsTriggers_; }
    // Bumped, process-wide, whenever an object starts hearing triggers.
    static uint64_t triggerHearingEpoch() { return triggerHearingEpoch_; }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    bool hearsTriggers_ = false;
    static inline uint64_t triggerHearingEpoch_ = 0;
    void PropagateActivation(bool wasActive);
    void ActivateTree();    // Awake/OnEnable down the tree, for objects now active
    void DeactivateTree();  // OnDisable and routine stop down the tree
    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool destroying_ = false;
    bool dontDestroyOnLoad_ = false;
    bool inWorld_ = false;  // registered with the world (false while being built)
    uint32_t worldIndex_ = 0;
};

// ---- template definitions ----

template <class T> struct MemberClass;
template <class C> struct MemberClass<void (C::*)()> { using type = C; };

template <class T, class... A>
T* GameObject::AddComponent(A&&... a) {
    auto c = std::make_unique<T>(std::forward<A>(a)...);
    T* raw = c.get();
    AddComponentRaw(std::move(c), nullptr);
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->destroying_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroying_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_->children())
        if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* ch : transform_->children()) {
        auto sub = ch->gameObject()->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

inline Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }
template <class T> T* Component::GetComponent() const { return go_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
    return go_->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return go_->GetComponentInParent<T>(); }
inline bool Component::CompareTag(std::string_view t) const { return go_->CompareTag(t); }

template <auto Method>
void Component::Invoke(const char* name, float delaySeconds) {
    using C = typename MemberClass<decltype(Method)>::type;
    Invoke(name, delaySeconds, [](Component* c) { (static_cast<C*>(c)->*Method)(); });
}

}  // namespace eng
