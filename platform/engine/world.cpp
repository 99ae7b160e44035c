/*
 * Runs the game's frame and owns what lives in it: objects with their components, routines,
 * delayed calls and the current scene. Step advances the clock, then goes through physics, starts,
 * updates, waits, late updates, rendering, destruction and the scene switch in a fixed order.
 * Destroy and LoadScene only queue their work for the end of Step, so objects do not vanish under
 * a running loop. Queued entries carry a handle or a slot generation, which tells whether their
 * target still exists. Routines live in reusable slots, linked as parent and child while one
 * awaits another.
 */
#include "platform/engine/world.h"
#include "platform/engine/startup_clock.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Routine frame pool: size classes of powers of two from 64 bytes; freed frames are kept for
// reuse, so warm routines never reach the system allocator.
namespace detail {
namespace {
constexpr size_t kClasses = 8;  // 64 .. 8192
// The link sits in the free frame's own first bytes, so the list needs no memory of its own.
struct FreeNode { FreeNode* next; };
FreeNode* freeLists[kClasses] = {};
// Frames of each class the pool has taken from the heap (free or in use); they are never given
// back, so a reserve counts them instead of adding more on every level load.
size_t madeFrames[kClasses] = {};
// Smallest class that fits: 64 gives 0, 65 gives 1, 8192 gives 7. Anything larger gives -1 and
// goes to the ordinary heap.
int ClassOf(size_t n) {
    size_t c = 64;
    for (int i = 0; i < int(kClasses); ++i, c <<= 1)
        if (n <= c) return i;
    return -1;
}
}  // namespace
// Takes a whole class-sized block even for a smaller frame, so the block can serve any later frame
// of that class. The lists have no lock, so frames must be taken and freed on one thread.
void* RoutineAlloc(size_t n) {
    int c = ClassOf(n);
    if (c < 0) return ::operator new(n);
    if (FreeNode* f = freeLists[c]) {
        freeLists[c] = f->next;
        return f;
    }
    ++madeFrames[c];
    return ::operator new(size_t(64) << c);
}
// Tops each class up to `count` frames made in total, so a second call with the same count adds
// nothing. A maxBytes of 1024 covers the five classes from 64 to 1024.
void RoutineReserve(size_t count, size_t maxBytes) {
    for (int c = 0; c < int(kClasses) && (size_t(64) << c) <= maxBytes; ++c)
        for (; madeFrames[c] < count; ++madeFrames[c]) {
            auto* f = static_cast<FreeNode*>(::operator new(size_t(64) << c));
            f->next = freeLists[c];
            freeLists[c] = f;
        }
}
size_t RoutinePooledFrames() {
    size_t n = 0;
    for (size_t c : madeFrames) n += c;
    return n;
}
// `n` must be the size given at allocation: the class is worked out from it again and not stored
// in the frame.
void RoutineFree(void* p, size_t n) {
    int c = ClassOf(n);
    if (c < 0) { ::operator delete(p); return; }
    auto* f = static_cast<FreeNode*>(p);
    f->next = freeLists[c];
    freeLists[c] = f;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------

namespace {
World* gWorld = nullptr;
}

struct World::Impl {
    // `c` dangles once the component is deleted, so `h` is looked up first and `c` used only if it
    // still resolves.
    struct Entry {
        Component* c;
        Handle h;
    };
    // Per-phase lists, creation order: only components that override the callback, so the
    // frame does not visit the many components (colliders, markers, widgets) that have none.
    std::vector<Entry> fixedList, updateList, lateList;
    uint32_t nextOrder = 1;
    // Set on deletion; the lists are compacted later, when no loop is walking them.
    bool componentsDirty = false;
    std::vector<Ref<Component>> pendingStart;
    std::vector<Ref<Component>> startScratch;

    // Not in creation order for long: a removal moves the last object into the gap, and each
    // object knows its own index.
    std::vector<GameObject*> objects;  // every object in the world (owned)

    struct DestroyEntry {
        Handle h;
        double due;  // scaled time
    };
    std::vector<DestroyEntry> destroyQueue;
    std::vector<DestroyEntry> destroyDue, destroyLater;  // scratch, kept for their capacity

    // Routines.
    struct Slot {
        Routine::Handle h{};
        Component* owner = nullptr;
        // Raised when the slot is freed, so handles and queued waits from an earlier use no longer
        // match.
        uint32_t gen = 1;
        uint32_t nextFree = 0;
        WaitKind kind = WaitKind::None;
        double due = 0;
        detail::CondFn cond = nullptr;
        void* ctx = nullptr;
        uint64_t issuedFrame = 0;
        uint32_t parent = 0;   // slot resumed when this one ends
        uint32_t child = 0;    // slot this one awaits (co_await of a routine)
        bool live = false;
        // True while the routine's code is on the stack. Its frame must not be destroyed then, so
        // a stop only sets `stopped` until it suspends.
        bool running = false;
        bool stopped = false;
        bool ownsChild = false;  // child was started by co_await (stops with us)
    };
    // Slot 0 is a dummy, so index 0 can mean "none" for parent, child and the free list.
    std::vector<Slot> slots{Slot{}};
    uint32_t freeSlot = 0;
    size_t liveRoutines = 0;
    struct Wait {
        uint32_t slot, gen;
    };
    // Each list has a scratch partner to swap with, so a routine that waits again while its list
    // is being run lands in the fresh one.
    std::vector<Wait> frameWaits, frameScratch, endWaits, endScratch, physWaits, physScratch;

    struct InvokeEntry {
        Handle owner;
        Component* c;
        const char* name;
        double due;
        void (*fn)(Component*);
        // Marked instead of erased, since a cancel may come while Step is walking the list.
        bool dead;
    };
    std::vector<InvokeEntry> invokes;
    std::vector<uint32_t> stopScratch;
    // Nesting depth of StopRoutinesOf; only the outermost call may use stopScratch.
    int stopDepth = 0;

    // Scaled time not yet spent on physics steps, carried from frame to frame.
    double fixedAccumulator = 0;

    void CompactLists() {
        for (auto* l : {&fixedList, &updateList, &lateList})
            l->erase(std::remove_if(l->begin(), l->end(), [](const Entry& e) { return !ObjectTable::Get(e.h); }),
                     l->end());
        componentsDirty = false;
    }
    std::string pendingScene;
    std::vector<std::unique_ptr<AsyncOperation>> asyncOps;
};

World::World() : impl_(std::make_unique<Impl>()) {
    assert(!gWorld && "only one World at a time");
    gWorld = this;
}

// Objects go while the systems and gWorld still stand, because the callbacks run by the unload may
// reach for both.
World::~World() {
    for (auto& s : systems_) s->SceneUnloading();
    Unload(false);
    systems_.clear();
    gWorld = nullptr;
}

World& World::Get() {
    assert(gWorld && "no World");
    return *gWorld;
}
bool World::Exists() { return gWorld != nullptr; }

void World::AddSystem(std::unique_ptr<System> s) { systems_.push_back(std::move(s)); }

// ---- objects ----

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto* go = new GameObject(std::move(name));
    if (parent) {
        // Linked before OnObjectBuilt, which uses the parent to tell a root from a child and to
        // see whether the object is active.
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    }
    OnObjectBuilt(go);
    return go;
}

namespace {
// Whether a component's class overrides a per-frame callback. GCC can read the function a
// virtual call would reach; elsewhere every component counts as overriding (correct, slower).
bool Overrides(Component* c, void (Component::*m)()) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Fn = void (*)(Component*);
    static Component* base = new Component();  // holds the do-nothing implementations
    // Compares the function each object's virtual call would reach; the same address as the plain
    // Component's means there is no override.
    return reinterpret_cast<Fn>(c->*m) != reinterpret_cast<Fn>(base->*m);
#pragma GCC diagnostic pop
#else
    (void)c;
    (void)m;
    return true;
#endif
}
}  // namespace

// Can be called more than once for a component: `listed_` lets it into the phase lists a single
// time, while the second half queues Start once the component is awake and enabled.
void World::RegisterComponent(Component* c) {
    if (c == c->go_->transform_) return;
    if (!c->listed_) {
        c->listed_ = true;
        c->order_ = impl_->nextOrder++;
        Impl::Entry e{c, c->handle()};
        if (Overrides(c, &Component::FixedUpdate)) impl_->fixedList.push_back(e);
        if (Overrides(c, &Component::Update)) impl_->updateList.push_back(e);
        if (Overrides(c, &Component::LateUpdate)) impl_->lateList.push_back(e);
    }
    if (c->awoken_ && c->enabledCalled_ && !c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        impl_->pendingStart.push_back(c);
    }
}

void World::OnObjectBuilt(GameObject* root) {
    // Enter the tree into the world (depth first), then run activation callbacks.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // An object already entered is passed over with its subtree, so it gets no second place in
        // `objects`.
        if (go->inWorld_) continue;
        go->inWorld_ = true;
        go->worldIndex_ = uint32_t(impl_->objects.size());
        impl_->objects.push_back(go);
        for (auto& c : go->components_) RegisterComponent(c.get());
        auto& ch = go->transform_->children_;
        // Pushed in reverse, so the stack hands the children back in their own order and callbacks
        // follow the hierarchy.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->go_);
    }
    if (!root->transform_->parent_) roots_.push_back(root);
    if (root->activeInHierarchy()) root->ActivateTree();
}

GameObject* World::Instantiate(const Prefab& prefab, Vec3 pos, Quat rot, Transform* parent, bool forceInactive) {
    GameObject* go = SceneLoader::BuildPrefab(prefab, nullptr);
    if (!go) return nullptr;
    // Has to come before OnObjectBuilt, which would otherwise run the activation callbacks.
    if (forceInactive) go->activeSelf_ = false;
    go->transform_->lpos_ = pos;
    go->transform_->lrot_ = rot;
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
        // Keep the world pose given.
        go->transform_->lpos_ = parent->worldToLocal().MultiplyPoint(pos);
        // Solves parent rotation * local = rot for the local rotation.
        go->transform_->lrot_ = (parent->rotation().Inverse() * rot).Normalized();
    }
    OnObjectBuilt(go);
    return go;
}

// Leaves the prefab's own pose alone, so under a parent it is taken relative to that parent.
GameObject* World::Instantiate(const Prefab& prefab, Transform* parent) {
    GameObject* go = SceneLoader::BuildPrefab(prefab, nullptr);
    if (!go) return nullptr;
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    }
    OnObjectBuilt(go);
    return go;
}

// Deletes nothing itself; ProcessDestroyQueue does that near the end of Step. Without a delay the
// object's whole tree is flagged at once, so finds and update loops pass it over for the rest of
// the frame. With a delay it carries on as usual until the time comes.
void World::Destroy(Object* o, float delay) {
    if (!o) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroying_) return;
        if (delay <= 0.f) {
            std::vector<GameObject*> st{go};
            while (!st.empty()) {
                GameObject* g = st.back();
                st.pop_back();
                g->destroying_ = true;
                for (auto& c : g->components_) c->destroying_ = true;
                for (Transform* t : g->transform_->children_) st.push_back(t->go_);
            }
        }
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (c->destroying_) return;
        assert(c != c->go_->transform_ && "a transform goes with its object");
        if (delay <= 0.f) c->destroying_ = true;
    }
    // Queues the handle, not the pointer: if another request removes the object sooner, this entry
    // simply finds nothing. The due time is scaled, so a time scale of 0 holds it back.
    impl_->destroyQueue.push_back({o->handle(), Time::time_ + std::max(0.f, delay)});
}

void World::DontDestroyOnLoad(GameObject* go) {
    // The flag goes on the root, because Unload looks at roots only.
    go->transform_->root()->go_->dontDestroyOnLoad_ = true;
}

namespace {
// "a/b/c" looks for a root "a", then for "b/c" beneath it. A root lacking the rest does not end
// the search, as another may have the same name.
GameObject* FindIn(const std::vector<GameObject*>& roots, std::string_view path, bool activeOnly) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots) {
        if (r->name != first || r->isDestroying()) continue;
        if (activeOnly && !r->activeSelf()) continue;
        if (slash == std::string_view::npos) return r;
        Transform* t = r->transform()->Find(path.substr(slash + 1));
        if (t && (!activeOnly || t->gameObject()->activeInHierarchy())) return t->gameObject();
    }
    return nullptr;
}
}  // namespace

GameObject* World::Find(std::string_view path) const { return FindIn(roots_, path, true); }
GameObject* World::FindAny(std::string_view path) const { return FindIn(roots_, path, false); }

// With several matches the first in `objects` wins, and that order shifts as objects are removed.
GameObject* World::FindWithTag(std::string_view tag) const {
    for (GameObject* g : impl_->objects)
        if (g->tag == tag && !g->destroying_ && g->activeInHierarchy()) return g;
    return nullptr;
}
std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* g : impl_->objects)
        if (g->tag == tag && !g->destroying_ && g->activeInHierarchy()) out.push_back(g);
    return out;
}

// ---- destruction ----

void World::DestroyComponentNow(Component* c) {
    if (c->enabledCalled_) {
        // Cleared before the call, so the component already counts as disabled inside OnDisable.
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    // Routines and delayed calls hold raw pointers to the component, so they must go before it is
    // deleted.
    StopRoutinesOf(c);
    CancelInvokes(c, nullptr);
    if (c->awoken_) c->OnDestroy();
    StopRoutinesOf(c);  // OnDestroy may not start new ones, but be sure
    GameObject* go = c->go_;
    auto& cs = go->components_;
    for (auto it = cs.begin(); it != cs.end(); ++it)
        if (it->get() == c) { cs.erase(it); break; }  // deletes c
    impl_->componentsDirty = true;
}

void World::DestroyNow(GameObject* go) {
    // Disable the whole tree first, then OnDestroy children before parents.
    if (go->activeInHierarchy() && go->inWorld_) {
        go->activeSelf_ = false;
        go->DeactivateTree();
    }
    // The walk puts each parent before its children, so reading the list backwards reaches
    // children first.
    std::vector<GameObject*> order;
    std::vector<GameObject*> st{go};
    while (!st.empty()) {
        GameObject* g = st.back();
        st.pop_back();
        order.push_back(g);
        for (Transform* t : g->transform_->children_) st.push_back(t->go_);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        // The size is read anew each turn, so a component added by an OnDestroy is visited too.
        for (size_t i = 1; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            StopRoutinesOf(c);
            CancelInvokes(c, nullptr);
            if (c->awoken_) c->OnDestroy();
            StopRoutinesOf(c);
        }
    }
    // Unlink from the hierarchy.
    if (Transform* p = go->transform_->parent_) {
        auto& c = p->children_;
        c.erase(std::find(c.begin(), c.end(), go->transform_));
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), go);
        if (it != roots_.end()) roots_.erase(it);
    }
    // Deleting waits until every OnDestroy in the tree has run, so those callbacks can still look
    // at one another's objects.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        if (g->inWorld_) {
            // Fills the gap with the last object instead of shifting the rest: removing B from A B
            // C D leaves A D C. If the object is itself the last, it is simply popped.
            uint32_t idx = g->worldIndex_;
            GameObject* last = impl_->objects.back();
            impl_->objects[idx] = last;
            last->worldIndex_ = idx;
            impl_->objects.pop_back();
        }
        delete g;
    }
    impl_->componentsDirty = true;
}

void World::ProcessDestroyQueue() {
    auto& q = impl_->destroyQueue;
    if (q.empty()) return;
    // Entries may be added while destroying (OnDestroy destroying others): loop until stable.
    auto& due = impl_->destroyDue;
    auto& later = impl_->destroyLater;
    // At most 16 rounds, so callbacks that keep destroying more cannot hold up the frame for good;
    // what is left stays queued for the next one.
    for (size_t guard = 0; guard < 16 && !q.empty(); ++guard) {
        due.clear();
        later.clear();
        for (auto& e : q) (e.due <= Time::time_ + 1e-9 ? due : later).push_back(e);
        // The queue now holds only entries not yet due. Whatever OnDestroy adds is appended there
        // and sorted in the next round.
        q.swap(later);
        if (due.empty()) break;
        for (auto& e : due) {
            Object* o = ObjectTable::Get(e.h);
            // Already gone, for instance together with its parent.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
        }
    }
}

// ---- routines ----

namespace {
thread_local uint32_t gCurrentSlot = 0;
}

size_t World::RoutineCount() const { return impl_->liveRoutines; }

void World::ReserveRoutines(size_t routines, size_t framesPerSize) {
    Impl& im = *impl_;
    // One more than asked for, because of the dummy slot 0.
    im.slots.reserve(routines + 1);
    for (auto* v : {&im.frameWaits, &im.frameScratch, &im.endWaits, &im.endScratch, &im.physWaits, &im.physScratch})
        v->reserve(routines);
    im.invokes.reserve(routines);
    detail::RoutineReserve(framesPerSize, 1024);
}

namespace detail {

// Notes what the slot waits for and files it in the list that Step goes through at the matching
// point. Timed waits store an absolute due time, on the scaled clock for Seconds and the unscaled
// one for RealSeconds.
void SuspendOn(uint32_t slot, WaitKind kind, double amount, CondFn cond, void* ctx) {
    World::Impl& im = World::Get().impl();
    auto& s = im.slots[slot];
    s.kind = kind;
    s.cond = cond;
    s.ctx = ctx;
    s.issuedFrame = Time::frameCount();
    switch (kind) {
        case WaitKind::Seconds: s.due = Time::timeAsDouble() + amount; break;
        case WaitKind::RealSeconds: s.due = Time::unscaledTimeAsDouble() + amount; break;
        default: s.due = 0;
    }
    // The generation lets a stopped routine's wait stay in its list: RunWaits sees the mismatch
    // and drops it, so stopping needs no search.
    World::Impl::Wait w{slot, s.gen};
    if (kind == WaitKind::EndOfFrame) im.endWaits.push_back(w);
    else if (kind == WaitKind::Physics) im.physWaits.push_back(w);
    else im.frameWaits.push_back(w);
}

}  // namespace detail

namespace {

void FinishSlot(World::Impl& im, uint32_t slot);

void ResumeSlot(World::Impl& im, uint32_t slot) {
    auto& s0 = im.slots[slot];
    if (!s0.live || s0.stopped) return;
    s0.running = true;
    s0.kind = WaitKind::None;
    uint32_t prev = gCurrentSlot;
    gCurrentSlot = slot;
    // Copied out, because the routine may start others, grow `slots` and leave s0 dangling.
    Routine::Handle h = s0.h;
    h.resume();
    gCurrentSlot = prev;
    auto& s = im.slots[slot];  // the vector may have grown
    s.running = false;
    // A stop requested during the run only set the flag; now that the routine is suspended, its
    // frame can be destroyed.
    if (s.stopped || h.done()) FinishSlot(im, slot);
}

uint32_t NewSlot(World::Impl& im, Component* owner, Routine::Handle h) {
    uint32_t idx;
    if (im.freeSlot) {
        idx = im.freeSlot;
        im.freeSlot = im.slots[idx].nextFree;
    } else {
        idx = uint32_t(im.slots.size());
        im.slots.push_back({});
    }
    auto& s = im.slots[idx];
    // The generation outlives the reset; starting again at 1 would let old handles match the new
    // routine.
    uint32_t gen = s.gen;
    s = World::Impl::Slot{};
    s.gen = gen;
    s.h = h;
    s.owner = owner;
    s.live = true;
    h.promise().slot = idx;
    owner->routines_.push_back(idx);
    ++im.liveRoutines;
    return idx;
}

void StopSlot(World::Impl& im, uint32_t slot, bool resumeParent);

// Frees the slot and the frame, stops a child it started, and resumes a routine that awaited it.
// What it needs is copied out first, since destroying the frame and resuming the parent both run
// other code, which may reuse this slot or grow the vector.
void FinishSlot(World::Impl& im, uint32_t slot) {
    auto& s = im.slots[slot];
    if (!s.live) return;
    uint32_t parent = s.parent;
    uint32_t child = s.child;
    bool ownsChild = s.ownsChild;
    bool wasStopped = s.stopped;
    s.live = false;
    Routine::Handle h = s.h;
    Component* owner = s.owner;
    s.h = {};
    s.gen++;
    s.nextFree = im.freeSlot;
    im.freeSlot = slot;
    --im.liveRoutines;
    owner->routines_.remove(slot);
    if (child && ownsChild) {
        // Cut first, so the child's end does not come back to this slot.
        im.slots[child].parent = 0;
        StopSlot(im, child, false);
    }
    h.destroy();
    if (parent) {
        auto& p = im.slots[parent];
        // The parent may have been stopped, or its link cut, by now; only one still waiting for
        // this slot is resumed.
        if (p.live && p.child == slot) {
            p.child = 0;
            // The awaiting routine goes on, unless it is running right now (the child ended
            // inside its co_await, which then carries on by itself) or was stopped too.
            (void)wasStopped;
            if (!p.stopped && !p.running) ResumeSlot(im, parent);
        }
    }
}

// With resumeParent false the link to a waiting routine is cut, so that routine is not resumed by
// this end. A running routine is only flagged, and ResumeSlot finishes it once it suspends.
void StopSlot(World::Impl& im, uint32_t slot, bool resumeParent) {
    auto& s = im.slots[slot];
    if (!s.live) return;
    s.stopped = true;
    if (!resumeParent && s.parent) {
        auto& p = im.slots[s.parent];
        if (p.child == slot) p.child = 0;
        s.parent = 0;
    }
    if (!s.running) FinishSlot(im, slot);
}

}  // namespace

RoutineHandle World::StartRoutine(Component* owner, Routine&& r) {
    // The frame belongs to this function from here on, so the refusal below has to destroy it.
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner->go_ || !owner->go_->activeInHierarchy() || owner->destroying_) {
        Log::Warningf("routine not started: %s is inactive", owner->go_ ? owner->go_->name.c_str() : "?");
        h.destroy();
        return {};
    }
    uint32_t slot = NewSlot(*impl_, owner, h);
    // Taken before the first run: the routine may end inside ResumeSlot, and the returned handle
    // then just no longer matches.
    RoutineHandle rh{slot, impl_->slots[slot].gen};
    // Runs the routine up to its first wait before StartRoutine returns.
    ResumeSlot(*impl_, slot);
    return rh;
}

void World::StopRoutine(RoutineHandle h) {
    if (!h || h.slot >= impl_->slots.size()) return;
    auto& s = impl_->slots[h.slot];
    if (s.gen != h.gen || !s.live) return;
    // Stopping a routine that another awaits by handle lets the waiter go on.
    StopSlot(*impl_, h.slot, !s.ownsChild);
}

void World::StopRoutinesOf(Component* c) {
    if (c->routines_.empty()) return;
    // Mark every routine first, so a child ending does not resume its stopped parent.
    std::vector<uint32_t> local;
    // Ending a routine can run code that stops another component's routines. Such a nested call
    // would overwrite the shared scratch, so it gets a vector of its own.
    std::vector<uint32_t>& list = impl_->stopDepth++ == 0 ? impl_->stopScratch : local;
    // Works on a copy, because FinishSlot removes slots from routines_.
    list.assign(c->routines_.begin(), c->routines_.end());
    for (uint32_t slot : list) impl_->slots[slot].stopped = true;
    for (uint32_t slot : list) {
        // A child may already have ended along with its parent earlier in this loop, hence the
        // test for `live`.
        auto& s = impl_->slots[slot];
        // A running routine (one stopping its own component) ends when it next suspends.
        if (s.live && !s.running) FinishSlot(*impl_, slot);
    }
    list.clear();
    --impl_->stopDepth;
}

// Runs the awaited routine at once as a child, up to its first wait. True keeps the parent
// suspended until FinishSlot resumes it; false means the child has already ended and the parent
// carries on in the same frame.
bool Routine::Awaiter::await_suspend(Handle parentH) {
    World& w = World::Get();
    World::Impl& im = w.impl();
    uint32_t parent = parentH.promise().slot;
    Component* owner = im.slots[parent].owner;
    uint32_t slot = NewSlot(im, owner, child);
    // The slot owns the frame now, so the awaiter lets go of it.
    child = {};
    uint32_t gen = im.slots[slot].gen;
    im.slots[slot].parent = parent;
    im.slots[parent].child = slot;
    im.slots[parent].ownsChild = true;
    im.slots[parent].kind = WaitKind::Child;
    ResumeSlot(im, slot);
    // Looked up again, as the child may have grown the vector. FinishSlot sets `child` to 0 when
    // the child ends, which is how an immediate end shows.
    auto& p = im.slots[parent];
    if (p.child == slot) return true;  // still running: wait for it
    p.kind = WaitKind::None;
    // Finished at once: carry on, unless we were stopped meanwhile (then suspend and end).
    (void)gen;
    return p.stopped;
}

namespace detail {
// Returns false when there is nothing to wait for, or when another routine already awaits the
// target, since a slot has room for one parent.
bool AwaitRoutineHandle(uint32_t slot, RoutineHandle target) {
    World::Impl& im = World::Get().impl();
    if (target.slot >= im.slots.size()) return false;
    auto& t = im.slots[target.slot];
    if (!t.live || t.gen != target.gen || t.parent) return false;
    t.parent = slot;
    im.slots[slot].child = target.slot;
    // The target was started on its own, so it goes on even if the waiting routine is stopped.
    im.slots[slot].ownsChild = false;
    im.slots[slot].kind = WaitKind::Child;
    return true;
}
}  // namespace detail

// `name` is kept as a pointer, so it must outlive the entry, as a string literal does.
void World::AddInvoke(Component* c, const char* name, float delay, void (*fn)(Component*)) {
    impl_->invokes.push_back({c->handle(), c, name, Time::time_ + std::max(0.f, delay), fn, false});
}

// A null name cancels every delayed call of the component.
void World::CancelInvokes(Component* c, const char* name) {
    for (auto& e : impl_->invokes)
        if (e.c == c && !e.dead && (!name || std::string_view(e.name) == name)) e.dead = true;
}

bool World::IsInvoking(const Component* c, const char* name) const {
    for (auto& e : impl_->invokes)
        if (e.c == c && !e.dead && ObjectTable::Get(e.owner) && (!name || std::string_view(e.name) == name))
            return true;
    return false;
}

// ---- frame loop ----

void World::RunPendingStarts() {
    auto& p = impl_->pendingStart;
    // A Start may create objects that queue more starts, so this repeats until none are left. The
    // swap keeps the inner loop off a list that is growing.
    while (!p.empty()) {
        impl_->startScratch.swap(p);
        for (Ref<Component>& r : impl_->startScratch) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            // A component disabled since it was queued is dropped. startQueued_ is already
            // cleared, so RegisterComponent can queue it again later.
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
        }
        impl_->startScratch.clear();
    }
}

namespace {
template <class F>
void ForEachActive(std::vector<World::Impl::Entry>& list, F&& f) {
    // The count is fixed up front, so entries added by a callback wait for the next pass.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied, since a callback may add components and reallocate the list.
        auto e = list[i];
        if (!ObjectTable::Get(e.h)) continue;
        Component* c = e.c;
        // Requiring started_ keeps a component from getting an update before its Start.
        if (!c->started_ || !c->enabledCalled_ || c->destroying_) continue;
        f(c);
    }
}

void RunWaits(World::Impl& im, std::vector<World::Impl::Wait>& list, std::vector<World::Impl::Wait>& scratch,
              bool frameKinds) {
    if (list.empty()) return;
    scratch.swap(list);
    uint64_t frame = Time::frameCount();
    for (size_t i = 0; i < scratch.size(); ++i) {
        auto w = scratch[i];
        auto& s = im.slots[w.slot];
        if (!s.live || s.gen != w.gen || s.stopped) continue;
        bool ready = false;
        if (frameKinds) {
            if (s.kind != WaitKind::Frame && s.kind != WaitKind::Seconds && s.kind != WaitKind::RealSeconds &&
                s.kind != WaitKind::Until)
                continue;
            // A wait made in this frame is not looked at until the next: a routine that waits one
            // frame from Update in frame 10 goes on in frame 11.
            if (s.issuedFrame >= frame) { list.push_back(w); continue; }
            switch (s.kind) {
                case WaitKind::Frame: ready = true; break;
                case WaitKind::Seconds: ready = Time::timeAsDouble() + 1e-7 >= s.due; break;
                case WaitKind::RealSeconds: ready = Time::unscaledTimeAsDouble() + 1e-7 >= s.due; break;
                // The condition is asked once per frame until it returns true.
                case WaitKind::Until: ready = s.cond(s.ctx); break;
                default: break;
            }
        } else {
            ready = true;
        }
        if (ready) ResumeSlot(im, w.slot);
        else list.push_back(w);
    }
    scratch.clear();
}
}  // namespace

void World::Step(float dtIn) {
    Impl& im = *impl_;
    // A stall of 2 s counts as a third of a second: about 16 physics steps of 0.02 s instead of
    // 100.
    float udt = std::clamp(dtIn, 0.f, Time::kMaxDeltaTime);
    Time::unscaledDeltaTime_ = udt;
    Time::unscaledTime_ += udt;
    Time::deltaTime_ = udt * Time::timeScale_;
    Time::time_ += Time::deltaTime_;
    Time::frameCount_++;

    for (auto& s : systems_) s->BeginFrame();

    // 1. Physics steps.
    im.fixedAccumulator += Time::deltaTime_;
    // Read once, so a step length changed by a callback takes effect in the next frame.
    const double fdt = Time::fixedDeltaTime_;
    // With 0.02 s steps, a 0.05 s frame runs two and carries 0.01 s over. The small allowance
    // keeps rounding from losing a step, and a step length of 0 would never use the time up.
    while (fdt > 0 && im.fixedAccumulator + 1e-9 >= fdt) {
        im.fixedAccumulator -= fdt;
        Time::fixedTime_ += fdt;
        // Makes Time::deltaTime() return the fixed step for everything called from here.
        Time::inFixed_ = true;
        RunPendingStarts();
        ForEachActive(im.fixedList, [](Component* c) { c->FixedUpdate(); });
        for (auto& s : systems_) s->PhysicsStep(float(fdt));
        RunWaits(im, im.physWaits, im.physScratch, false);
        Time::inFixed_ = false;
    }

    // 2. Starts and updates.
    RunPendingStarts();
    ForEachActive(im.updateList, [](Component* c) { c->Update(); });

    // 3. Routines and delayed calls.
    RunWaits(im, im.frameWaits, im.frameScratch, true);
    if (!im.invokes.empty()) {
        // Fixed up front, so a call added by a delayed call waits for the next frame even with no
        // delay.
        size_t n = im.invokes.size();
        for (size_t i = 0; i < n; ++i) {
            // Copied, because the function called may add entries and reallocate the vector.
            auto e = im.invokes[i];
            if (e.dead || !ObjectTable::Get(e.owner)) { im.invokes[i].dead = true; continue; }
            if (Time::time_ + 1e-7 >= e.due) {
                // Marked before the call, so the function can schedule itself again and IsInvoking
                // does not count the call in progress.
                im.invokes[i].dead = true;
                e.fn(e.c);
            }
        }
        im.invokes.erase(std::remove_if(im.invokes.begin(), im.invokes.end(), [](auto& e) { return e.dead; }),
                         im.invokes.end());
    }

    // 4. Late updates.
    ForEachActive(im.lateList, [](Component* c) { c->LateUpdate(); });

    // 5. Rendering and end of frame.
    if (!headless)
        for (auto& s : systems_) s->Render();
    // Runs in headless mode too, so routines waiting for the end of the frame go on without
    // rendering.
    RunWaits(im, im.endWaits, im.endScratch, false);

    // 6. Destruction and scene switch.
    ProcessDestroyQueue();
    if (im.componentsDirty) im.CompactLists();
    for (auto& op : im.asyncOps) {
        if (op->done_) continue;
        // Counts frames down without loading anything; the scene is built in one go by
        // SwitchScene. With asyncLoadFrames at 3, progress reads 0.3, 0.6 and 0.9, then 1 once the
        // switch is allowed.
        if (op->framesLeft > 0) {
            --op->framesLeft;
            op->progress_ = 0.9f * (1.f - float(op->framesLeft) / float(std::max(1, asyncLoadFrames)));
        } else if (op->allowSceneActivation && im.pendingScene.empty()) {
            im.pendingScene = op->scene;
            op->progress_ = 1.f;
            op->done_ = true;
        }
    }
    if (!im.pendingScene.empty()) SwitchScene();
}

// ---- scenes ----

void World::LoadScene(std::string_view nameOrNumber) {
    std::string n = BuildList::Resolve(nameOrNumber);
    if (n.empty()) {
        Log::Errorf("scene \"%.*s\" is not in content/build.json", int(nameOrNumber.size()), nameOrNumber.data());
        return;
    }
    // Only noted here; Step switches at the end of the frame, and a later request before then
    // replaces this one.
    impl_->pendingScene = n;
}

void World::LoadScene(int buildIndex) { LoadScene(std::to_string(buildIndex)); }

// Does not return null: an unknown scene gives an operation already done and failed. The world
// holds on to the operation after it is done, so the caller must not delete it.
AsyncOperation* World::LoadSceneAsync(std::string_view nameOrNumber) {
    auto op = std::make_unique<AsyncOperation>();
    std::string n = BuildList::Resolve(nameOrNumber);
    if (n.empty()) {
        Log::Errorf("scene \"%.*s\" is not in content/build.json", int(nameOrNumber.size()), nameOrNumber.data());
        op->failed_ = true;
        op->done_ = true;
    }
    op->scene = n;
    op->framesLeft = asyncLoadFrames;
    impl_->asyncOps.push_back(std::move(op));
    return impl_->asyncOps.back().get();
}

void World::Unload(bool keepPersistent) {
    // Collected first, because DestroyNow erases from roots_.
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots_)
        if (!(keepPersistent && r->dontDestroyOnLoad_)) doomed.push_back(r);
    for (GameObject* r : doomed) DestroyNow(r);
    impl_->destroyQueue.clear();
    impl_->CompactLists();
}

void World::SwitchScene() {
    // Taken out and cleared before loading, so a LoadScene called by the new scene's own callbacks
    // is kept for the next frame.
    std::string name = std::move(impl_->pendingScene);
    impl_->pendingScene.clear();
    LoadSceneNow(name);
}

// Builds the new scene completely before touching the current one, so a file that fails to load
// costs nothing. Then the systems are told, the old objects go, the new ones enter and wake, and
// the systems hear that the scene is loaded.
bool World::LoadSceneNow(std::string_view nameOrNumber) {
    std::string name = BuildList::Resolve(nameOrNumber);
    if (name.empty()) {
        Log::Errorf("scene \"%.*s\" is not in content/build.json", int(nameOrNumber.size()), nameOrNumber.data());
        return false;
    }
    SceneLoader::Built built;
    try {
        built = SceneLoader::BuildScene(Content::Path("scenes/" + name + ".json"));
    } catch (const std::exception& e) {
        // Nothing of the new scene survives a throw; the current one goes on untouched.
        Log::Error(e.what());
        if (!sceneName_.empty())
            Log::Errorf("scene \"%s\" not loaded; \"%s\" goes on", name.c_str(), sceneName_.c_str());
        return false;
    }
    StartupClock::Mark(("scene " + name + " built").c_str());
    // A scene change is a quiet moment: fold the store's log into its main file, so a crash
    // later loses little and the main file stays nearly current.
    StoredSettings::Checkpoint();
    for (auto& s : systems_) s->SceneUnloading();
    // The new objects are not in roots_ yet, so this removes only old ones.
    Unload(true);
    sceneName_ = name;
    sceneIndex_ = BuildList::IndexOf(name);
    for (GameObject* r : built.roots) {
        r->inWorld_ = false;
    }
    // Enter every root before any callback, so Awake can find the whole scene.
    std::vector<GameObject*> entered;
    for (GameObject* r : built.roots) {
        std::vector<GameObject*> st{r};
        while (!st.empty()) {
            GameObject* go = st.back();
            st.pop_back();
            go->inWorld_ = true;
            go->worldIndex_ = uint32_t(impl_->objects.size());
            impl_->objects.push_back(go);
            for (auto& c : go->components_) RegisterComponent(c.get());
            auto& ch = go->transform_->children_;
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) st.push_back((*it)->go_);
        }
        roots_.push_back(r);
    }
    // An earlier root's callbacks may have destroyed or switched off a later one, so each is
    // checked just before its turn.
    for (GameObject* r : built.roots)
        if (ObjectTable::Get(r->handle()) && r->activeInHierarchy() && !r->destroying_) r->ActivateTree();
    for (auto& s : systems_) s->SceneLoaded(name, built.settings);
    StartupClock::Mark(("scene " + name + " started").c_str());
    return true;
}

}  // namespace eng
