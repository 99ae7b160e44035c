/*
 * Turns pointer events and navigation buttons into handler calls on widgets. Pointer events wait
 * in a queue that BeginFrame drains after updating the layout; ProcessQueue passes them to Down,
 * Move and Up, which raycast, look for the object that handles the event and keep the state of the
 * press in one record per pointer id. Navigation runs after the pointers and shares the selected
 * object with them: a press moves the focus and hides its frame, a key shows it again. Scripted
 * presses, clicks and drags become batches of the same pointer events, one batch per ProcessQueue
 * call.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <set>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/render/window.h"
#include "platform/ui/graphic.h"
#include "platform/ui/internal.h"
#include "platform/ui/selectable.h"

namespace ui {

namespace {

// Calls `fn` on every active, enabled component of `go` implementing I. The list is copied
// first: handlers may add, remove or destroy components and objects.
template <class I, class F>
void ExecuteOn(eng::GameObject* go, F&& fn) {
    if (!go) return;
    std::vector<eng::Ref<eng::Component>> targets;
    for (auto& c : go->components())
        if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets) {
        eng::Component* c = r.get();
        // Checked again, since an earlier handler in this loop may have destroyed or disabled this
        // one.
        if (!c || !c->isActiveAndEnabled()) continue;
        fn(*dynamic_cast<I*>(c));
    }
}

// The nearest enabled Selectable at or above `go`, interactable or not. For one that is not, Down
// clears the focus rather than looking further up.
Selectable* SelectableAbove(eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* s = t->gameObject()->GetComponent<Selectable>(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

}  // namespace

EventSystem::EventSystem() {
    input::Input::SetPointerListener([this](const input::PointerEvent& e) { InjectPointer(e.id, e.phase, e.position, e.scroll); });
}

// The listener captures `this`, so it must be gone before the object is.
EventSystem::~EventSystem() { input::Input::SetPointerListener(nullptr); }

EventSystem* EventSystem::Current() {
    if (!eng::World::Exists()) return nullptr;
    return eng::World::Get().GetSystem<EventSystem>();
}

EventSystem& EventSystem::Install(eng::World& world) {
    // The window hands its SDL events to input (once per process); input passes pointers here.
    static bool wired = false;
    // Install can run for several worlds in one process, but the window's listener is added once,
    // or each event would be handled twice.
    if (!wired) {
        wired = true;
        render::Window::AddEventListener([](const SDL_Event& e) { input::Input::HandleEvent(e); });
    }
    if (auto* es = world.GetSystem<EventSystem>()) return *es;
    input::Install(world);  // widgets read this frame's input: its system goes first
    auto sys = std::make_unique<EventSystem>();
    EventSystem* raw = sys.get();
    world.AddSystem(std::move(sys));
    return *raw;
}

// ---- layout, raycasts ----

void EventSystem::UpdateLayout() { LayoutPass::All(); }

// Hits from the topmost down: the list is in drawing order and is read backwards. Positions come
// from the last layout pass, so call UpdateLayout first if widgets have moved.
std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 pos) const {
    std::vector<GraphicItem> items;
    CollectGraphics(items);
    std::vector<RaycastResult> out;
    for (size_t i = items.size(); i-- > 0;) {
        const GraphicItem& it = items[i];
        if (!it.graphic->raycastTarget || !it.blocks) continue;
        if (it.clipped && !it.clip.Contains(pos)) continue;
        if (!it.graphic->Raycast(pos)) continue;
        out.push_back({it.graphic->gameObject(), it.graphic, it.canvasOrder, int(i)});
    }
    return out;
}

eng::GameObject* EventSystem::Raycast(Vec2 pos) const {
    auto hits = RaycastAll(pos);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject(int id) const {
    const PointerEventData* d = Pointer(id);
    return d && Raycast(d->position) != nullptr;
}

const PointerEventData* EventSystem::Pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : it->second.get();
}

// Finds or creates the record. It sits behind a unique_ptr, so references held by handlers stay
// valid when the map grows.
PointerEventData& EventSystem::Data(int id) {
    auto& p = pointers_[id];
    if (!p) {
        p = std::make_unique<PointerEventData>();
        p->pointerId = id;
    }
    return *p;
}

// ---- queue ----

void EventSystem::InjectPointer(int id, PointerPhase phase, Vec2 pos, Vec2 scroll) {
    queue_.push_back({id, phase, pos, scroll});
}

// Deltas are cleared once here and then hold the frame's motion until the next BeginFrame. The
// layout comes before the queue because raycasts need current rectangles, and navigation comes
// last so that it sees the focus the presses left.
void EventSystem::BeginFrame() {
    usedThisFrame_ = false;
    for (auto& [id, d] : pointers_) {
        d->delta = {};
        d->scrollDelta = {};
    }
    UpdateLayout();
    ProcessQueue();
    if (sendNavigationEvents) ProcessNavigation();
}

// Handles queued events at once, in the middle of a frame. Deltas go on adding up and navigation
// does not run. Like BeginFrame, it uses up one batch of scripted steps.
void EventSystem::Flush() {
    UpdateLayout();
    ProcessQueue();
}

void EventSystem::ProcessQueue() {
    std::vector<Pending> batch;
    // Swapped out first, so an event injected by a handler waits for the next call instead of
    // growing the list being read.
    batch.swap(queue_);
    if (!script_.empty()) {
        batch.insert(batch.end(), script_.front().begin(), script_.front().end());
        script_.pop_front();
    }
    std::set<int> moved;
    // Moves of one pointer are joined: from x 10, moves to 13 and 18 call Move once with delta 8.
    // A pending move is delivered before that pointer's down or up, so handlers see the events in
    // order.
    auto flushMove = [&](int id) {
        if (!moved.erase(id)) return;
        Move(Data(id));
    };
    for (const Pending& p : batch) {
        PointerEventData& d = Data(p.id);
        switch (p.phase) {
        case PointerPhase::Down:
            flushMove(p.id);
            if (d.pressed) Up(d, true);  // a lost up: end the old press first
            d.position = p.pos;
            Down(d);
            break;
        case PointerPhase::Move:
            d.delta += p.pos - d.position;
            d.position = p.pos;
            moved.insert(p.id);
            break;
        case PointerPhase::Up:
        case PointerPhase::Cancel:
            // A release away from the last known position counts as a final move, so the drag
            // reaches the point of release.
            if (!(p.pos == d.position)) {
                d.delta += p.pos - d.position;
                d.position = p.pos;
                moved.insert(p.id);
            }
            flushMove(p.id);
            if (d.pressed) Up(d, p.phase == PointerPhase::Cancel);
            // The release of a scripted pointer gives its id back. The search keeps duplicates
            // out, or two steps could share an id.
            if (p.id >= kFirstScriptedPointer && p.id < nextScripted_ &&
                std::find(freeScripted_.begin(), freeScripted_.end(), p.id) == freeScripted_.end())
                freeScripted_.push_back(p.id);
            break;
        case PointerPhase::Scroll: {
            d.position = p.pos;
            d.scrollDelta += p.scroll;
            eng::GameObject* target = FindHandlerObject<IScrollHandler>(Raycast(p.pos));
            // The handler gets a copy with this event's scroll alone, while the record keeps the
            // frame's sum.
            PointerEventData ev = d;
            ev.scrollDelta = p.scroll;
            ExecuteOn<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(ev); });
            break;
        }
        }
    }
    // Iterates a copy, because flushMove erases from the set.
    for (int id : std::vector<int>(moved.begin(), moved.end())) flushMove(id);
    // The mouse hovers even when it does not move (the UI under it may have moved).
    if (auto it = pointers_.find(-1); it != pointers_.end() && !it->second->pressed) Hover(*it->second, Raycast(it->second->position));
}

// ---- pointer phases ----

void EventSystem::Down(PointerEventData& d) {
    eng::GameObject* hit = Raycast(d.position);
    d.hit = hit;
    d.pressed = true;
    d.dragging = false;
    d.eligibleForClick = true;
    // Set back on each press; OnInitializePotentialDrag below may turn it off, as Joystick does.
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.rawPointerPress = hit;
    Hover(d, hit);
    focusVisible_ = false;  // the mouse or a finger took over from the keys

    eng::GameObject* press = FindHandlerObject<IPointerDownHandler>(hit);
    // An object with a click handler alone still becomes the pressed one, or Up would find no
    // match for the click.
    if (!press) press = FindHandlerObject<IPointerClickHandler>(hit);
    d.pointerPress = press;

    // Pressing moves the keyboard/gamepad focus to what was pressed (or clears it).
    Selectable* sel = SelectableAbove(hit);
    SetSelectedGameObject(sel && sel->IsInteractable() ? sel->gameObject() : nullptr);

    eng::Ref<eng::GameObject> pressRef(press);
    ExecuteOn<IPointerDownHandler>(pressRef.get(), [&](IPointerDownHandler& h) { h.OnPointerDown(d); });

    eng::GameObject* drag = FindHandlerObject<IDragHandler>(hit);
    d.pointerDrag = drag;
    ExecuteOn<IInitializePotentialDragHandler>(d.pointerDrag.get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Move(PointerEventData& d) {
    if (d.pointerId == -1 && !d.pressed) Hover(d, Raycast(d.position));
    if (!d.pressed || !d.pointerDrag) return;
    if (!d.dragging) {
        // Measured from the press point, in squares: with a threshold of 10, an offset of (6, 8)
        // gives 100 against 100 and starts the drag.
        bool past = !d.useDragThreshold || (d.position - d.pressPosition).SqrMagnitude() >= dragThreshold * dragThreshold;
        if (!past) return;
        d.dragging = true;
        ExecuteOn<IBeginDragHandler>(d.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        // A drag taken by another object (a scroll view under a button) cancels the press.
        if (d.pointerPress && d.pointerPress.get() != d.pointerDrag.get()) {
            ExecuteOn<IPointerUpHandler>(d.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            // With pointerPress cleared as well, Up sends no second OnPointerUp and no click.
            d.eligibleForClick = false;
            d.pointerPress.reset();
            d.rawPointerPress.reset();
        }
    }
    // The move that starts the drag also delivers the first OnDrag. pointerDrag is tested again,
    // since OnBeginDrag may have destroyed it.
    if (d.dragging && d.pointerDrag && (d.delta.x != 0 || d.delta.y != 0))
        ExecuteOn<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Up(PointerEventData& d, bool cancelled) {
    eng::GameObject* hit = Raycast(d.position);
    d.hit = hit;
    // Held as separate Refs, so that an object destroyed by one handler shows as null in the later
    // steps.
    eng::Ref<eng::GameObject> press = d.pointerPress;
    eng::Ref<eng::GameObject> drag = d.pointerDrag;
    bool wasDragging = d.dragging;
    d.pressed = false;
    ExecuteOn<IPointerUpHandler>(press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // A click needs the release to resolve to the pressed object: pressing a button's label and
    // releasing over its icon counts. A cancelled release skips the click but still sends pointer
    // up and end drag.
    if (!cancelled && press && d.eligibleForClick && FindHandlerObject<IPointerClickHandler>(hit) == press.get()) {
        float now = eng::Time::unscaledTime();
        // A click 0.2 s after the previous one raises the count; one 0.4 s after starts again at
        // 1.
        d.clickCount = (now - d.clickTime < 0.3f) ? d.clickCount + 1 : 1;
        d.clickTime = now;
        ExecuteOn<IPointerClickHandler>(press.get(), [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    if (wasDragging && drag) ExecuteOn<IEndDragHandler>(drag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress.reset();
    d.rawPointerPress.reset();
    d.pointerDrag.reset();
    if (d.pointerId != -1) Hover(d, nullptr);  // a lifted finger hovers nothing
}

void EventSystem::Hover(PointerEventData& d, eng::GameObject* hit) {
    // Compares the handler objects, not the graphics hit, so moving between two plain children of
    // one button raises neither exit nor enter.
    eng::GameObject* enter = FindHandlerObject<IPointerEnterHandler>(hit);
    if (enter == d.pointerEnter.get()) return;
    if (eng::GameObject* old = d.pointerEnter.get()) ExecuteOn<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    d.pointerEnter = enter;
    ExecuteOn<IPointerEnterHandler>(enter, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
}

// ---- selection and navigation ----

void EventSystem::SetSelectedGameObject(eng::GameObject* go) {
    if (go == selected_.get()) return;
    eng::GameObject* old = selected_.get();
    // Stored before the callbacks, so a handler that asks for the selection gets the new one.
    selected_ = go;
    ExecuteOn<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    ExecuteOn<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::Navigate(MoveDirection dir) {
    eng::GameObject* cur = selected_.get();
    if (!cur || !cur->activeInHierarchy()) {
        // First press: pick a starting point rather than moving.
        eng::GameObject* start = firstSelected.get();
        if (!start || !start->activeInHierarchy()) {
            Selectable* s = FirstFocus(FocusScope::Top());
            start = s ? s->gameObject() : nullptr;
        }
        SetSelectedGameObject(start);
        return;
    }
    ExecuteOn<IMoveHandler>(cur, [&](IMoveHandler& h) { h.OnMove(dir); });
}

bool EventSystem::Submit() {
    bool any = false;
    ExecuteOn<ISubmitHandler>(selected_.get(), [&](ISubmitHandler& h) { h.OnSubmit(); any = true; });
    return any;
}

bool EventSystem::Cancel() {
    // An open scope answers alone; the selected widget's cancel handlers are not asked here.
    if (FocusScope* top = FocusScope::Top()) return top->Cancel();
    bool any = false;
    ExecuteOn<ICancelHandler>(selected_.get(), [&](ICancelHandler& h) { h.OnCancel(); any = true; });
    return any;
}

// Runs before navigation, so that a press starts from a focus the scope accepts, and again after a
// move, to record where the focus landed.
void EventSystem::KeepFocusIn(FocusScope* top) {
    eng::GameObject* cur = selected_.get();
    if (cur && cur->activeInHierarchy())
        if (auto* s = cur->GetComponent<Selectable>(); s && IsNavigable(s)) {
            top->RememberFocus(cur);
            return;
        }
    // Opened, or the focused widget went away: the scope's own choice (or nothing, so a press
    // never reaches a widget outside it).
    Selectable* first = FirstFocus(top);
    SetSelectedGameObject(first ? first->gameObject() : nullptr);
    if (first) top->RememberFocus(first->gameObject());
}

Selectable* EventSystem::FocusFrameTarget() const {
    if (!focusVisible_) return nullptr;
    eng::GameObject* go = selected_.get();
    if (!go || !go->activeInHierarchy()) return nullptr;
    if (!FocusScope::Top() && input::Input::pointerCaptured()) return nullptr;  // in play
    auto* s = go->GetComponent<Selectable>();
    return s && IsNavigable(s) ? s : nullptr;
}

void EventSystem::ProcessNavigation() {
    using input::Input;
    FocusScope* top = FocusScope::Top();
    if (!top && Input::pointerCaptured()) {
        // The held direction is forgotten, so it does not carry over into a menu opened later.
        repeat_.Reset();
        stickDir_ = MoveDirection::None;
        return;
    }
    if (top) KeepFocusIn(top);
    static constexpr struct { const char* action; MoveDirection dir; } kDirs[] = {
        {"uiUp", MoveDirection::Up}, {"uiDown", MoveDirection::Down},
        {"uiLeft", MoveDirection::Left}, {"uiRight", MoveDirection::Right}};
    // With several directions pressed at once, the first in kDirs wins: up, down, left, right.
    MoveDirection pressed = MoveDirection::None, held = MoveDirection::None;
    for (const auto& d : kDirs) {
        if (pressed == MoveDirection::None && Input::GetButtonDown(d.action)) pressed = d.dir;
        if (held == MoveDirection::None && Input::GetButton(d.action)) held = d.dir;
    }
    stickDir_ = StickDirection(Input::leftStick(), stickDir_);
    // Buttons win over the stick. The step below runs on unscaled time, so a held direction still
    // repeats at time scale 0.
    if (held == MoveDirection::None) held = stickDir_;
    MoveDirection move = repeat_.Step(pressed, held, eng::Time::unscaledDeltaTime());
    if (move != MoveDirection::None) {
        // After a click the focus is hidden: the first press shows where it is, the next moves.
        bool reveal = top && !focusVisible_ && selected_;
        focusVisible_ = true;
        usedThisFrame_ = true;
        if (!reveal) Navigate(move);
        if (top) KeepFocusIn(top);
        if (eng::GameObject* go = selected_.get()) RevealInScrollViews(go->GetComponent<Selectable>());
    }
    if (Input::GetButtonDown("submit")) {
        // Without a scope, a widget a finger or the mouse left selected is not the keyboard's.
        bool aimed = top || focusVisible_;
        // Set after `aimed` is read: with no scope and a hidden focus, the first press just shows
        // the frame and a second one can submit.
        focusVisible_ = true;
        if (aimed && Submit()) usedThisFrame_ = true;
    }
    if (Input::GetButtonDown("cancel")) {
        focusVisible_ = true;
        if (Cancel()) usedThisFrame_ = true;
    }
}

void EventSystem::SceneUnloading() {
    // Presses of the old scene end quietly; nothing of it may stay held into the next one.
    for (auto& [id, d] : pointers_)
        if (d->pressed) Up(*d, true);
    for (auto& [id, d] : pointers_) {
        // Cleared without OnPointerExit, as the selection below is without OnDeselect.
        d->pointerEnter.reset();
        d->hit.reset();
    }
    queue_.clear();
    repeat_.Reset();
    stickDir_ = MoveDirection::None;
    script_.clear();
    scriptedPress_.clear();
    // Every scripted press has ended and no step is queued: all their ids are free again.
    freeScripted_.clear();
    for (int id = kFirstScriptedPointer; id < nextScripted_; ++id) freeScripted_.push_back(id);
    selected_.reset();
}

// ---- scripted steps ----

int EventSystem::NextScriptedId() {
    // A new number is made only when no id is free; otherwise the first in the list is reused.
    if (freeScripted_.empty()) return nextScripted_++;
    int id = freeScripted_.front();
    freeScripted_.erase(freeScripted_.begin());
    // A fresh record, as for a pointer never seen: nothing of the last step carries over.
    if (auto it = pointers_.find(id); it != pointers_.end()) {
        *it->second = PointerEventData{};
        it->second->pointerId = id;
    }
    return id;
}

// Finds the widget for a scripted step and writes its centre in screen coordinates. With
// checkCover it also demands that a touch there would land on the widget. Every failure logs a
// warning and returns false, and the callers then queue nothing.
bool EventSystem::PrepareScripted(std::string_view path, const char* step, Vec2& centre, bool checkCover) {
    std::string p(path);
    eng::GameObject* go = eng::World::Exists() ? eng::World::Get().Find(path) : nullptr;
    if (!go) {
        eng::Log::Warning(std::string(step) + " \"" + p + "\": no active object at that path");
        return false;
    }
    UpdateLayout();
    RectTransform* rt = RectOf(go);
    if (!rt || !rt->laidOut()) {
        eng::Log::Warning(std::string(step) + " \"" + p + "\": not a widget on a canvas");
        return false;
    }
    centre = rt->LocalToScreen(rt->rect().center());
    if (!checkCover) return true;
    eng::GameObject* hit = Raycast(centre);
    if (!hit) {
        eng::Log::Warning(std::string(step) + " \"" + p + "\": nothing catches touches at its centre");
        return false;
    }
    // A hit on a child counts, such as the label inside a button.
    if (hit != go && !hit->transform()->IsChildOf(go->transform())) {
        eng::Log::Warning(std::string(step) + " \"" + p + "\": covered by \"" + hit->transform()->Path() + "\"");
        return false;
    }
    return true;
}

bool EventSystem::Press(std::string_view path) {
    Vec2 c;
    if (!PrepareScripted(path, "press", c, true)) return false;
    // A path can hold one press at a time, since Release finds the pointer by path alone.
    if (scriptedPress_.count(path)) {
        eng::Log::Warning("press \"" + std::string(path) + "\": already pressed");
        return false;
    }
    int id = NextScriptedId();
    scriptedPress_.emplace(std::string(path), id);
    if (script_.empty()) script_.emplace_back();
    script_[0].push_back({id, PointerPhase::Down, c, {}});
    return true;
}

bool EventSystem::Release(std::string_view path) {
    auto it = scriptedPress_.find(path);
    if (it == scriptedPress_.end()) {
        eng::Log::Warning("release \"" + std::string(path) + "\": not pressed by a press step");
        return false;
    }
    int id = it->second;
    scriptedPress_.erase(it);
    Vec2 pos;
    // Takes the pointer's position, not the widget's, which may have moved since the press.
    if (const PointerEventData* d = Pointer(id)) pos = d->position;
    else {
        // Released before the press was handled: release where the press will land.
        for (auto& b : script_)
            for (auto& p : b)
                if (p.id == id) pos = p.pos;
    }
    if (script_.empty()) script_.emplace_back();
    script_[0].push_back({id, PointerPhase::Up, pos, {}});
    return true;
}

bool EventSystem::Click(std::string_view path) {
    Vec2 c;
    if (!PrepareScripted(path, "click", c, true)) return false;
    int id = NextScriptedId();
    if (script_.empty()) script_.emplace_back();
    // Both go into one batch, so press and release are handled in the same ProcessQueue call.
    script_[0].push_back({id, PointerPhase::Down, c, {}});
    script_[0].push_back({id, PointerPhase::Up, c, {}});
    return true;
}

bool EventSystem::Drag(std::string_view path, Vec2 delta, int frames) {
    Vec2 c;
    if (!PrepareScripted(path, "drag", c, true)) return false;
    // At least one step, which also keeps the division below from being by zero.
    frames = std::max(1, frames);
    int id = NextScriptedId();
    while (int(script_.size()) < frames + 1) script_.emplace_back();
    // With 4 frames and delta (100, 0), batches 0 to 3 move by 25, 50, 75 and 100 from the centre,
    // the first right after the down, and batch 4 releases at 100. Steps queued earlier share
    // these batches.
    script_[0].push_back({id, PointerPhase::Down, c, {}});
    for (int k = 0; k < frames; ++k) script_[size_t(k)].push_back({id, PointerPhase::Move, c + delta * (float(k + 1) / float(frames)), {}});
    script_[size_t(frames)].push_back({id, PointerPhase::Up, c + delta, {}});
    return true;
}

}  // namespace ui
