/*
 * Implements the object model: a handle table, components with their lifecycle calls, the
 * transform tree, and game objects that own their components. Each Object takes a table slot on
 * construction and gives it back on destruction. Activity runs down the transform tree: SetActive
 * and SetParent compare the state before and after a change, and only a difference leads to Awake,
 * OnEnable or OnDisable calls. Those callbacks can alter the tree or switch objects off again, so
 * the code tests the state anew between steps. Routines, invokes and queued starts are handed to
 * World.
 */
#include "platform/engine/object.h"

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace eng {

// ---- slot table ----

std::vector<ObjectTable::Slot>& ObjectTable::slots() {
    static std::vector<Slot> s(1);  // slot 0 is never used
    return s;
}
uint32_t& ObjectTable::freeHead() {
    static uint32_t h = 0;
    return h;
}
// Takes the slot freed last, or appends one. A reused slot keeps the generation that Remove
// raised, so a handle to its former object no longer matches.
Handle ObjectTable::Add(Object* o) {
    auto& s = slots();
    uint32_t& fh = freeHead();
    uint32_t idx;
    if (fh) {
        idx = fh;
        fh = s[idx].nextFree;
    } else {
        idx = uint32_t(s.size());
        s.push_back({});
    }
    s[idx].ptr = o;
    // push_back may have moved the array, so the cached pointer and size are refreshed on each
    // Add.
    data_ = s.data();
    size_ = s.size();
    return {idx, s[idx].gen};
}
void ObjectTable::Remove(Handle h) {
    auto& s = slots();
    // Index 0, an index out of range or an old generation is ignored, so removing the same handle
    // twice cannot put a slot on the free list twice.
    if (h.index == 0 || h.index >= s.size() || s[h.index].gen != h.gen) return;
    s[h.index].ptr = nullptr;
    s[h.index].gen++;
    s[h.index].nextFree = freeHead();
    freeHead() = h.index;
}
size_t ObjectTable::LiveCount() {
    size_t n = 0;
    for (auto& sl : slots()) n += sl.ptr != nullptr;
    return n;
}

Object::Object() : handle_(ObjectTable::Add(this)) {}
Object::~Object() { ObjectTable::Remove(handle_); }

// ---- component ----

Component::~Component() = default;

std::string_view Component::TypeName() const { return type_ ? std::string_view(type_->name) : std::string_view(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && go_ && go_->activeInHierarchy();
}

// A changed flag is stored in any case, but callbacks run only when the object is active and in
// the world; otherwise ActivateTree picks the flag up later. enabledCalled_ pairs the calls, so
// OnDisable follows only a real OnEnable.
void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!go_ || !go_->inWorld_ || !go_->activeInHierarchy() || this == go_->transform_) return;
    World& w = World::Get();
    if (e) {
        if (!awoken_) { awoken_ = true; Awake(); }
        // Awake may have disabled the component or its object, so both are tested again.
        if (enabled_ && !enabledCalled_ && go_->activeInHierarchy()) {
            enabledCalled_ = true;
            OnEnable();
            if (!started_) w.RegisterComponent(this);  // queues the start
        }
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine&& r) { return World::Get().StartRoutine(this, std::move(r)); }
void Component::StopRoutine(RoutineHandle h) { World::Get().StopRoutine(h); }
void Component::StopAllRoutines() { World::Get().StopRoutinesOf(this); }
void Component::Invoke(const char* name, float delay, void (*fn)(Component*)) {
    World::Get().AddInvoke(this, name, delay, fn);
}
void Component::CancelInvoke() { World::Get().CancelInvokes(this, nullptr); }
void Component::CancelInvoke(const char* name) { World::Get().CancelInvokes(this, name); }
bool Component::IsInvoking(const char* name) const { return World::Get().IsInvoking(this, name); }

// ---- transform ----

Mat4 Transform::localToWorld() const {
    Mat4 m = Mat4::TRS(lpos_, lrot_, lscale_);
    return parent_ ? parent_->localToWorld() * m : m;
}
// Walks up the chain applying each parent's scale, rotation and offset: the same point a product of
// TRS matrices gives, at a fraction of the cost (positions are read many times per frame).
Vec3 Transform::position() const {
    Vec3 p = lpos_;
    for (const Transform* t = parent_; t; t = t->parent_) p = t->lpos_ + t->lrot_ * Vec3::Scale(t->lscale_, p);
    return p;
}
Vec3 Transform::TransformPoint(Vec3 p) const {
    for (const Transform* t = this; t; t = t->parent_) p = t->lpos_ + t->lrot_ * Vec3::Scale(t->lscale_, p);
    return p;
}
// Gives in one walk what TransformPoint, rotation and lossyScale give in three. p is in this
// transform's local space, and the three output pointers must not be null.
void Transform::WorldPose(Vec3 p, Vec3* point, Quat* rot, Vec3* scale) const {
    Quat q = lrot_;
    Vec3 s = lscale_;
    p = lpos_ + lrot_ * Vec3::Scale(lscale_, p);
    for (const Transform* t = parent_; t; t = t->parent_) {
        p = t->lpos_ + t->lrot_ * Vec3::Scale(t->lscale_, p);
        q = t->lrot_ * q;
        s = Vec3::Scale(s, t->lscale_);
    }
    *point = p;
    *rot = parent_ ? q.Normalized() : q;
    *scale = s;
}
// Products of many rotations drift from unit length through rounding, so the result is normalized
// once a parent took part.
Quat Transform::rotation() const {
    Quat q = lrot_;
    for (const Transform* t = parent_; t; t = t->parent_) q = t->lrot_ * q;
    return parent_ ? q.Normalized() : q;
}
Vec3 Transform::lossyScale() const {
    Vec3 s = lscale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->lscale_);
    return s;
}
void Transform::setPosition(Vec3 p) {
    if (!parent_) {
        lpos_ = p;
    } else {
        // Unscaled parents (the usual case: pools, rigs) need no matrix inverse.
        Vec3 pp, ps;
        Quat pr;
        parent_->WorldPose({}, &pp, &pr, &ps);
        // Undoes the parent's offset, then its turn: with the parent at (10,0,0) and yawed 90
        // degrees, world (12,0,0) becomes local (0,0,2).
        lpos_ = ps == Vec3::One() ? pr.Inverse() * (p - pp) : parent_->worldToLocal().MultiplyPoint(p);
    }
    Bump();
}
void Transform::setRotation(Quat q) {
    lrot_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q.Normalized();
    Bump();
}
void Transform::Translate(Vec3 d, bool worldSpace) {
    setPosition(position() + (worldSpace ? d : rotation() * d));
}
void Transform::Rotate(Vec3 e, bool worldSpace) {
    Quat r = Quat::Euler(e);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (worldSpace) setRotation(r * rotation());
    else setLocalRotation(lrot_ * r);
    Bump();
}
void Transform::RotateAround(Vec3 point, Vec3 axis, float deg) {
    Quat r = Quat::AngleAxis(deg, axis);
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}
void Transform::LookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    if (d.SqrMagnitude() < 1e-12f) return;
    setRotation(Quat::LookRotation(d, up));
}
Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}
void Transform::SetParent(Transform* p, bool stays) {
    if (p == parent_) return;
    // A transform below itself would form a loop, and walks up parent_ would never end. IsChildOf
    // counts the transform itself, so p == this is caught too.
    assert(!p || !p->IsChildOf(this));
    // World pose and activity are read before parent_ changes; afterwards they would describe the
    // new place.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    bool wasActive = go_->activeInHierarchy();
    World* w = World::Exists() ? &World::Get() : nullptr;
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::find(c.begin(), c.end(), this));
    } else if (w && go_->inWorld_) {
        auto& r = w->roots_;
        auto it = std::find(r.begin(), r.end(), go_);
        if (it != r.end()) r.erase(it);
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    else if (w && go_->inWorld_) w->roots_.push_back(go_);
    if (stays) {
        setPosition(wp);
        setRotation(wr);
        if (p) {
            Vec3 ps = p->lossyScale();
            // Divides axis by axis: a world scale of 2 under a parent scale of 4 gives 0.5. A
            // parent scale of 0 cannot be undone, so the world scale is stored as it is.
            lscale_ = {ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z};
        } else {
            lscale_ = ws;
        }
    }
    Bump();
    ++hierarchyEpoch_;
    // Comes last, so OnEnable and OnDisable see the finished hierarchy.
    go_->PropagateActivation(wasActive);
}
int Transform::GetSiblingIndex() const {
    if (!parent_) {
        if (!World::Exists()) return 0;
        auto& r = World::Get().roots();
        auto it = std::find(r.begin(), r.end(), go_);
        return it == r.end() ? 0 : int(it - r.begin());
    }
    auto& c = parent_->children_;
    return int(std::find(c.begin(), c.end(), this) - c.begin());
}
void Transform::SetSiblingIndex(int i) {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    // The transform is already out of the list, so i is its final index. SetAsLastSibling passes
    // the old count: with 3 children that is 3, clamped to the 2 that remain.
    i = std::clamp(i, 0, int(c.size()));
    c.insert(c.begin() + i, this);
}
void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(int(parent_->children_.size()));
}
// Skips empty and "." parts, so an empty path returns this transform. Inactive children match;
// those being destroyed do not. Only the first child of a given name is followed, and a dead end
// below it returns null without trying its namesakes.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->go_->name == seg && !c->go_->destroying_) { next = c; break; }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == p) return true;
    return false;
}
// Starts with the root's own name, unlike the paths Find takes, which begin below the transform it
// is called on.
std::string Transform::Path() const {
    std::string s = go_->name;
    for (Transform* p = parent_; p; p = p->parent_) s = p->go_->name + "/" + s;
    return s;
}

// ---- game object ----

GameObject::GameObject(std::string n) : name(std::move(n)) {
    auto t = std::make_unique<Transform>();
    // The transform is component 0 and counts as awoken, which is why the lifecycle loops start at
    // 1.
    transform_ = t.get();
    t->go_ = this;
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent_)
        if (!t->go_->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool a) {
    if (activeSelf_ == a) return;
    // Must be read before the flag changes. Under an inactive parent both states are false and no
    // callbacks run.
    bool was = activeInHierarchy();
    activeSelf_ = a;
    PropagateActivation(was);
}

void GameObject::PropagateActivation(bool was) {
    if (!inWorld_ || destroying_) return;
    bool now = activeInHierarchy();
    if (was == now) return;
    if (now) ActivateTree();
    else DeactivateTree();
}

// Callbacks may add components or children and make the vectors reallocate, so the loops use
// indices and read the size anew each time.
void GameObject::ActivateTree() {
    World& w = World::Get();
    for (size_t i = 1; i < components_.size(); ++i) {
        if (!activeInHierarchy()) return;  // a callback turned us off again
        Component* c = components_[i].get();
        if (c->destroying_) continue;
        if (!c->awoken_) { c->awoken_ = true; c->Awake(); }
        if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy()) {
            c->enabledCalled_ = true;
            c->OnEnable();
            if (!c->started_) w.RegisterComponent(c);
        }
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i) {
        GameObject* ch = transform_->children_[i]->go_;
        if (ch->activeSelf_ && !ch->destroying_ && activeInHierarchy()) ch->ActivateTree();
    }
}

void GameObject::DeactivateTree() {
    World& w = World::Get();
    for (size_t i = 1; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Routines stop here even for a disabled component, whereas setEnabled itself stops none.
        w.StopRoutinesOf(c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < transform_->children_.size(); ++i) {
        GameObject* ch = transform_->children_[i]->go_;
        if (ch->activeSelf_) ch->DeactivateTree();
    }
}

namespace {
// Whether the component's class overrides a trigger callback. GCC can read the function a
// virtual call would reach; elsewhere every component counts as hearing them (correct, slower).
bool HearsTriggers(Component* c) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Fn = void (*)(Component*, Collider*);
    static Component* base = new Component();  // holds the do-nothing implementations
    // A class without an override resolves to the same addresses as base; a difference in either
    // callback counts as hearing.
    return reinterpret_cast<Fn>(c->*(&Component::OnTriggerEnter)) != reinterpret_cast<Fn>(base->*(&Component::OnTriggerEnter)) ||
           reinterpret_cast<Fn>(c->*(&Component::OnTriggerExit)) != reinterpret_cast<Fn>(base->*(&Component::OnTriggerExit));
#pragma GCC diagnostic pop
#else
    (void)c;
    return true;
#endif
}
}  // namespace

Component* GameObject::AddComponentRaw(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component* raw = c.get();
    // The epoch moves only when the object's flag turns on, not for each component that hears
    // triggers.
    if (!hearsTriggers_ && HearsTriggers(raw)) {
        hearsTriggers_ = true;
        ++triggerHearingEpoch_;
    }
    raw->go_ = this;
    raw->type_ = type ? type : Registry::Find(typeid(*raw));
    components_.push_back(std::move(c));
    // Outside the world no callback runs here. In an inactive object the component is registered,
    // but Awake waits for ActivateTree.
    if (inWorld_ && !destroying_) {
        World& w = World::Get();
        w.RegisterComponent(raw);
        if (activeInHierarchy()) {
            raw->awoken_ = true;
            raw->Awake();
            if (raw->enabled_ && !raw->enabledCalled_ && activeInHierarchy()) {
                raw->enabledCalled_ = true;
                raw->OnEnable();
                w.RegisterComponent(raw);
            }
        }
    }
    return raw;
}

}  // namespace eng
