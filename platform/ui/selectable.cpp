/*
 * Implements the interactive widgets on a shared base that turns pointer, focus and enable events
 * into one visual state. Each widget adds its own value or click logic: input handlers work out a
 * new value, a setter limits and stores it, and listeners are told only after the store. Enabled
 * widgets sit in one registry, which directional navigation and toggle groups search. Listeners
 * may destroy the widget that raised the event, so code events run first and the scene-authored
 * calls follow only if a weak reference to the widget still holds. The dropdown builds its list at
 * run time from the same button component and tears it down on close.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/event_system.h"
#include "platform/ui/focus.h"
#include "platform/ui/internal.h"

namespace ui {

namespace {
// Built on first use, so it does not depend on the initialization order of other globals. Entries
// are added in OnEnable and removed in OnDisable, so a disabled widget is not found through it.
std::vector<eng::Ref<Selectable>>& Registry() {
    static std::vector<eng::Ref<Selectable>> r;
    return r;
}
}  // namespace

// ---- Selectable ----

const std::vector<eng::Ref<Selectable>>& Selectable::All() {
    // Drops references whose object is gone before handing out the list. The result is the live
    // registry, not a copy: enabling or disabling a widget while walking it invalidates the
    // iteration, so copy it first if the loop runs handlers.
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [](auto& s) { return !s; }), r.end());
    return r;
}

// Computed on every call, not cached, so a change to the field, the active state or a group above
// counts at the next query.
bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupInteractable(gameObject());
}

// The order of the tests is the priority: a disabled widget never looks pressed, and a widget that
// is both focused and hovered looks Selected, not Highlighted.
SelectionState Selectable::currentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (IsPressed()) return SelectionState::Pressed;
    if (selected_) return SelectionState::Selected;
    if (IsHighlighted()) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// Only asks the event system to move focus; selected_ changes later, in OnSelect. Without a
// current event system nothing happens.
void Selectable::Select() {
    if (auto* es = EventSystem::Current()) es->SetSelectedGameObject(gameObject());
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    Registry().push_back(this);
    ApplyState(true);
}

void Selectable::OnDisable() {
    // Virtual call: a Button held at this moment raises its release here.
    CancelPresses();
    hovered_ = 0;
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [this](auto& s) { return !s || s.get() == this; }), r.end());
    if (selected_) {
        // Gives up focus only if this object still holds it, so focus that has already moved
        // elsewhere is left alone.
        if (auto* es = EventSystem::Current(); es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
        selected_ = false;
    }
    ApplyState(true);
}

void Selectable::OnDestroy() {
    auto& r = Registry();
    // Same removal as in OnDisable; it does nothing if the entry has already gone.
    r.erase(std::remove_if(r.begin(), r.end(), [this](auto& s) { return !s || s.get() == this; }), r.end());
}

void Selectable::CancelPresses() {
    pressCount_ = 0;
    pressIds_.clear();
}

// Picks the look for the current state. In ColorTint mode it only sets the goal of a fade, which
// Update then advances; with `instant`, or a fade time of zero or less, the colour is written at
// once.
void Selectable::ApplyState(bool instant) {
    Graphic* g = targetGraphic.get();
    SelectionState st = currentState();
    if (transition == Transition::ColorTint && g) {
        Color want = st == SelectionState::Disabled      ? colors.disabledColor
                     : st == SelectionState::Pressed     ? colors.pressedColor
                     : st == SelectionState::Selected    ? colors.selectedColor
                     : st == SelectionState::Highlighted ? colors.highlightedColor
                                                         : colors.normalColor;
        float m = colors.colorMultiplier;
        // Each channel is capped at 1 after scaling: 0.78 with a multiplier of 2 gives 1.56 and is
        // stored as 1. Alpha is scaled too.
        want = {std::min(1.f, want.r * m), std::min(1.f, want.g * m), std::min(1.f, want.b * m), std::min(1.f, want.a * m)};
        if (instant || colors.fadeDuration <= 0) {
            g->tint = want;
            // A progress of 1 means no fade is running, so Update will not blend from an old start
            // colour.
            tintT_ = 1;
        } else if (!(want == tintTo_)) {
            // Reached only when the goal differs from the last one. Update calls this method every
            // frame, and without that test each call would restart the fade and it would never
            // finish. Starting from the tint on show lets an interrupted fade turn round without a
            // jump.
            tintFrom_ = g->tint;
            tintT_ = 0;
        }
        tintTo_ = want;
    } else if (transition == Transition::SpriteSwap) {
        if (auto* img = dynamic_cast<Image*>(g)) {
            Sprite* s = st == SelectionState::Disabled      ? spriteState.disabledSprite
                        : st == SelectionState::Pressed     ? spriteState.pressedSprite
                        : st == SelectionState::Selected    ? spriteState.selectedSprite
                        : st == SelectionState::Highlighted ? spriteState.highlightedSprite
                                                            : nullptr;
            // The Normal state has no sprite of its own and clears the override.
            img->overrideSprite = s;
        }
    }
}

void Selectable::Update() {
    Graphic* g = targetGraphic.get();
    if (!g || transition != Transition::ColorTint) return;
    // Interactable may change by field writes or a CanvasGroup: keep the look in step.
    ApplyState(false);
    if (tintT_ < 1.f) {
        // Advances by the share of the fade that passed this frame: with a 0.1 s fade, a 0.02 s
        // frame adds 0.2, so five frames complete it. The lower bound on the divisor avoids
        // dividing by zero if fadeDuration is cleared during a fade.
        tintT_ = std::min(1.f, tintT_ + eng::Time::unscaledDeltaTime() / std::max(1e-4f, colors.fadeDuration));
        g->tint = Color::Lerp(tintFrom_, tintTo_, tintT_);
    } else {
        // Rewritten every frame once the fade is done, so a tint set from elsewhere on this
        // graphic does not last.
        g->tint = tintTo_;
    }
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (!IsInteractable()) return;
    // pressIds_ and pressCount_ must change together: the count is the number of pointers in the
    // list, and IsPressed reads only the count.
    pressIds_.push_back(e.pointerId);
    ++pressCount_;
    ApplyState(false);
}

// Does not ask whether the widget is interactable, so a press begun before it was switched off
// still ends. A pointer not in the list, because it was pressed elsewhere or its press was
// cancelled, is ignored.
void Selectable::OnPointerUp(PointerEventData& e) {
    auto it = std::find(pressIds_.begin(), pressIds_.end(), e.pointerId);
    if (it == pressIds_.end()) return;
    pressIds_.erase(it);
    pressCount_ = int(pressIds_.size());
    ApplyState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    // A count rather than a flag, so with two pointers over the widget it stays highlighted until
    // both have left.
    ++hovered_;
    ApplyState(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    // OnDisable resets the count while a pointer may still be over the widget; the floor keeps a
    // late exit from taking it to -1, which would swallow the next enter.
    hovered_ = std::max(0, hovered_ - 1);
    ApplyState(false);
}

void Selectable::OnSelect() {
    selected_ = true;
    ApplyState(false);
}

void Selectable::OnDeselect() {
    selected_ = false;
    ApplyState(false);
}

// Finds the best neighbour along a screen direction, measuring from rect centre to rect centre.
Selectable* Selectable::FindSelectable(Vec2 dir) const {
    RectTransform* rt = RectOf(gameObject());
    if (!rt) return nullptr;
    dir = dir.Normalized();
    Vec2 from = rt->LocalToScreen(rt->rect().center());
    // Start at the edge of this rect in the direction, so overlapping neighbours still rank.
    Selectable* best = nullptr;
    float bestScore = -1;
    for (auto& ref : All()) {
        Selectable* s = ref.get();
        if (!s || s == this || !IsNavigable(s)) continue;  // also keeps to the top focus scope
        RectTransform* o = RectOf(s->gameObject());
        Vec2 to = o->LocalToScreen(o->rect().center());
        Vec2 d = to - from;
        float dot = Vec2::Dot(dir, d);
        // Skips whatever lies behind or exactly sideways. It also skips a neighbour with the same
        // centre, so the division below never sees a zero distance.
        if (dot <= 0) continue;
        // Equals the cosine of the angle divided by the distance, so it favours both near and well
        // aligned widgets. Moving right, a neighbour at (100, 0) scores 100/10000 = 0.01 and one
        // at (50, 50) scores 50/5000 = 0.01; on a tie the one registered earlier wins.
        float score = dot / d.SqrMagnitude();
        if (score > bestScore) { bestScore = score; best = s; }
    }
    return best;
}

// Explicit mode returns the assigned neighbour even when it is null and never falls back to a
// search. Modes that do not cover this axis return null. The other three directions follow the
// same pattern.
Selectable* Selectable::FindSelectableOnLeft() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnLeft.get();
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Horizontal) return FindSelectable({-1, 0});
    return nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnRight.get();
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Horizontal) return FindSelectable({1, 0});
    return nullptr;
}
// Up is +y, since the search compares positions in screen space, where y grows upwards.
Selectable* Selectable::FindSelectableOnUp() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnUp.get();
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Vertical) return FindSelectable({0, 1});
    return nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
    if (navigation.mode == NavigationMode::Explicit) return navigation.selectOnDown.get();
    if (navigation.mode == NavigationMode::Automatic || navigation.mode == NavigationMode::Vertical) return FindSelectable({0, -1});
    return nullptr;
}

void Selectable::OnMove(MoveDirection dir) {
    Selectable* next = dir == MoveDirection::Left    ? FindSelectableOnLeft()
                       : dir == MoveDirection::Right ? FindSelectableOnRight()
                       : dir == MoveDirection::Up    ? FindSelectableOnUp()
                       : dir == MoveDirection::Down  ? FindSelectableOnDown()
                                                     : nullptr;
    // An explicitly assigned neighbour has not been through the search's filter, so it is checked
    // here; if it cannot be used, focus stays put.
    if (next && next->IsInteractable()) next->Select();
}

// ---- Button ----

bool Button::Click() {
    if (!IsInteractable()) return false;
    // A handler may destroy this button, so members are touched again only if the reference still
    // holds. The result is true even then, because the click did happen.
    eng::Ref<Button> self(this);
    onClick.Raise();
    if (self) InvokeCalls(onClickCalls, "onClick");
    return true;
}

void Button::OnPointerDown(PointerEventData& e) {
    if (!IsInteractable()) return;
    // Read before the base adds the pointer. With two fingers on the button, only the first raises
    // onPress and only the last to lift raises onRelease.
    bool first = pressCount_ == 0;
    Selectable::OnPointerDown(e);
    if (first) {
        eng::Ref<Button> self(this);
        onPress.Raise();
        if (self) InvokeCalls(onPressCalls, "onPress");
    }
}

void Button::OnPointerUp(PointerEventData& e) {
    // Must be looked up before the base call, which removes the id from the list. The outcome is
    // kept in clickId_ for the click event, which has to arrive after this one.
    bool ours = std::find(pressIds_.begin(), pressIds_.end(), e.pointerId) != pressIds_.end();
    clickId_ = ours ? e.pointerId : -100000;
    Selectable::OnPointerUp(e);
    if (ours && pressCount_ == 0) {
        eng::Ref<Button> self(this);
        onRelease.Raise();
        if (self) InvokeCalls(onReleaseCalls, "onRelease");
    }
}

void Button::OnPointerClick(PointerEventData& e) {
    // Only a press this button saw through to the end clicks (not one cut off by hiding it).
    if (e.pointerId != clickId_) return;
    // Used up at once, so one release gives at most one click.
    clickId_ = -100000;
    Click();
}

void Button::OnSubmit() {
    if (!IsInteractable()) return;
    Click();
}

void Button::CancelPresses() {
    bool held = pressCount_ > 0;
    // Clears the presses before raising the release, so handlers see the button as up. When the
    // real pointer lifts later, its id is no longer listed, so it causes neither a second release
    // nor a click.
    Selectable::CancelPresses();
    if (held) {
        // A hold button that vanishes mid-press still reports its release.
        eng::Ref<Button> self(this);
        onRelease.Raise();
        if (self) InvokeCalls(onReleaseCalls, "onRelease");
    }
}

// ---- Toggle ----

void Toggle::Awake() {
    Selectable::Awake();
    if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

void Toggle::LateUpdate() {
    // Catches direct writes to isOn, and calls setEnabled only when the two differ.
    if (Graphic* g = graphic.get(); g && g->enabled() != isOn) g->setEnabled(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    if (Graphic* g = graphic.get()) g->setEnabled(on);
}

// Switches the toggle and keeps its group to one active member. When turning on, the others in the
// group go off and report first, and this toggle reports last. Setting the current value again
// does nothing.
void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    ToggleGroup* grp = group.get();
    if (!on && grp && !grp->allowSwitchOff) {
        // The last toggle on in a group that needs one stays on.
        bool otherOn = false;
        // Walking the live registry is fine here because the loop runs no handlers. Only enabled
        // toggles are in it, so one that is on but disabled does not count as the other active
        // one.
        for (auto& r : Selectable::All())
            if (auto* t = dynamic_cast<Toggle*>(r.get()); t && t != this && t->group.get() == grp && t->isOn) otherOn = true;
        if (!otherOn) return;
    }
    // Stored before any event, so handlers of the other toggles already see this one as on.
    SetIsOnWithoutNotify(on);
    eng::Ref<Toggle> self(this);
    if (on && grp) {
        // Works on a copy because the handlers called inside may enable, disable or destroy
        // widgets and so change the registry. Entries destroyed on the way read as null and are
        // skipped.
        for (auto& r : std::vector<eng::Ref<Selectable>>(Selectable::All()))
            if (auto* t = dynamic_cast<Toggle*>(r.get()); t && t != this && t->group.get() == grp && t->isOn) {
                t->SetIsOnWithoutNotify(false);
                eng::Ref<Toggle> other(t);
                t->onValueChanged.Raise(false);
                if (other) InvokeCalls(other->onValueChangedCalls, "onValueChanged");
            }
    }
    if (!self) return;
    onValueChanged.Raise(on);
    if (self) InvokeCalls(onValueChangedCalls, "onValueChanged");
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::OnSubmit() {
    if (IsInteractable()) SetIsOn(!isOn);
}

// ---- Slider ----

float Slider::Clamp(float v) const {
    // Accepts a range given backwards, such as 10 to 0. NaN and infinities become the lower bound.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    bool changed = v != value;
    value = v;
    // Runs even when the value is unchanged, so the fill and handle also pick up a new range or
    // direction.
    UpdateVisuals();
    if (changed && notify) {
        eng::Ref<Slider> self(this);
        onValueChanged.Raise(v);
        if (self) InvokeCalls(onValueChangedCalls, "onValueChanged");
    }
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
    // An empty range has no meaningful position, so it reads as 0 instead of dividing by zero.
    if (maxValue == minValue) return 0.f;
    return eng::mathf::InverseLerp(minValue, maxValue, Clamp(value));
}

void Slider::SetNormalizedValue(float n) { SetValue(eng::mathf::Lerp(minValue, maxValue, n)); }

// The parent rect is used because UpdateVisuals places the handle and fill by anchors, which are
// fractions of that parent; pointer and visuals thus share one scale.
RectTransform* Slider::DragArea() const {
    if (RectTransform* h = handleRect.get())
        if (RectTransform* p = h->parentRect()) return p;
    if (RectTransform* f = fillRect.get())
        if (RectTransform* p = f->parentRect()) return p;
    return RectOf(gameObject());
}

float Slider::ValueAtScreenPoint(Vec2 px) const {
    RectTransform* area = DragArea();
    // Before the first layout the rect means nothing, so the current value is returned and the
    // caller's SetValue causes no jump.
    if (!area || !area->laidOut()) return value;
    Rect r = area->rect();
    Vec2 local = area->ScreenToLocal(px) - handleOffset_;
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    // Share of the track covered by the pointer. At 50 units into a 200 unit track t is 0.25;
    // RightToLeft flips it to 0.75, which on a range of 0 to 10 gives 7.5, or 8 with wholeNumbers.
    float t = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0.f) : (r.height > 0 ? (local.y - r.y) / r.height : 0.f);
    t = eng::mathf::Clamp01(t);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    return Clamp(eng::mathf::LerpUnclamped(minValue, maxValue, t));
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int ax = horizontal ? 0 : 1;
    auto setAxis = [&](Vec2& v, float x) { if (ax == 0) v.x = x; else v.y = x; };
    if (RectTransform* f = fillRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // The fill grows from the start edge: at 0.25 it spans 0 to 0.25, or 0.75 to 1 when
        // reversed.
        if (reverse) setAxis(mn, 1 - n); else setAxis(mx, n);
        f->anchorMin = mn;
        f->anchorMax = mx;
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        float p = reverse ? 1 - n : n;
        // Both anchors meet at one point along the axis, so the handle keeps its own length there
        // while it spans the track across.
        setAxis(mn, p);
        setAxis(mx, p);
        h->anchorMin = mn;
        h->anchorMax = mx;
    }
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!IsInteractable()) return;
    Selectable::OnPointerDown(e);
    // Must be cleared before the jump below, because ValueAtScreenPoint subtracts it.
    handleOffset_ = {};
    // Pressing on the handle keeps the grab point; elsewhere the value jumps to the pointer.
    if (RectTransform* h = handleRect.get(); h && h->ContainsScreenPoint(e.position)) {
        RectTransform* area = DragArea();
        Vec2 handleCentre = area->ScreenToLocal(h->LocalToScreen(h->rect().center()));
        // Pressing at 45 with the handle centre at 40 stores 5; dragging to 65 then puts the
        // centre at 60, so the handle does not snap to the pointer.
        handleOffset_ = area->ScreenToLocal(e.position) - handleCentre;
    } else {
        SetValue(ValueAtScreenPoint(e.position));
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsInteractable()) return;
    SetValue(ValueAtScreenPoint(e.position));
}

// A slider should follow the pointer from the first movement, without waiting for the drag
// threshold.
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnMove(MoveDirection dir) {
    if (!IsInteractable()) { Selectable::OnMove(dir); return; }
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    // Keeps its sign on a backwards range: from 10 to 0 the step is -1, so moving forward still
    // heads towards maxValue.
    float step = wholeNumbers ? 1.f : (maxValue - minValue) * 0.1f;
    if (horizontal && (dir == MoveDirection::Left || dir == MoveDirection::Right)) {
        // The comparison flips the step for reversed directions. A move across the slider's axis
        // falls through to navigation, so focus can leave the widget.
        SetValue(value + ((dir == MoveDirection::Right) != reverse ? step : -step));
    } else if (!horizontal && (dir == MoveDirection::Up || dir == MoveDirection::Down)) {
        SetValue(value + ((dir == MoveDirection::Up) != reverse ? step : -step));
    } else {
        Selectable::OnMove(dir);
    }
}

// ---- Scrollbar ----

void Scrollbar::Set(float v, bool notify) {
    if (!std::isfinite(v)) v = 0;
    v = eng::mathf::Clamp01(v);
    // Snaps to evenly spaced stops that include both ends: with 5 steps the stops are 0.25 apart,
    // and 0.6 becomes round(2.4)/4 = 0.5. A count of 1 would divide by zero, so it is treated as
    // continuous.
    if (numberOfSteps > 1) v = std::round(v * float(numberOfSteps - 1)) / float(numberOfSteps - 1);
    bool changed = v != value;
    value = v;
    UpdateVisuals();
    if (changed && notify) {
        eng::Ref<Scrollbar> self(this);
        onValueChanged.Raise(v);
        if (self) InvokeCalls(onValueChangedCalls, "onValueChanged");
    }
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    float sz = eng::mathf::Clamp01(size);
    float v = eng::mathf::Clamp01(value);
    bool horizontal = direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft;
    bool reverse = direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
    // The handle travels only the part of the track it does not fill. With size 0.2 and value 0.5
    // it spans 0.4 to 0.6, and at value 1 it ends exactly at the track's end.
    float mn = v * (1 - sz), mx = mn + sz;
    if (reverse) { float a = 1 - mx, b = 1 - mn; mn = a; mx = b; }
    if (horizontal) { h->anchorMin = {mn, 0}; h->anchorMax = {mx, 1}; }
    else { h->anchorMin = {0, mn}; h->anchorMax = {1, mx}; }
}

// The inverse of UpdateVisuals: finds the value that puts the handle's centre under the pointer,
// less the grab offset. On a 100 unit track with size 0.2, a pointer at 50 gives (50 - 10) / 80 =
// 0.5. Points past the ends are limited in Set.
void Scrollbar::DragTo(Vec2 px) {
    RectTransform* h = handleRect.get();
    RectTransform* track = h ? h->parentRect() : RectOf(gameObject());
    if (!track || !track->laidOut()) return;
    Rect r = track->rect();
    Vec2 local = track->ScreenToLocal(px) - grabOffset_;
    bool horizontal = direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft;
    bool reverse = direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
    float len = horizontal ? r.width : r.height;
    float handleLen = len * eng::mathf::Clamp01(size);
    float pos = (horizontal ? local.x - r.x : local.y - r.y) - handleLen * 0.5f;
    float room = len - handleLen;
    float t = room > 0 ? pos / room : 0.f;
    if (reverse) t = 1 - t;
    SetValue(t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    if (!IsInteractable()) return;
    Selectable::OnPointerDown(e);
    grabOffset_ = {};
    RectTransform* h = handleRect.get();
    if (h && h->ContainsScreenPoint(e.position)) {
        RectTransform* track = h->parentRect();
        // Both points are converted to track units, the space DragTo works in, so the handle stays
        // under the spot where it was grabbed.
        if (track) grabOffset_ = track->ScreenToLocal(e.position) - track->ScreenToLocal(h->LocalToScreen(h->rect().center()));
    } else {
        DragTo(e.position);
    }
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }
// Nothing to prepare: the grab offset was already taken on pointer down.
void Scrollbar::OnBeginDrag(PointerEventData& e) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!IsInteractable()) return;
    DragTo(e.position);
}

void Scrollbar::OnMove(MoveDirection dir) {
    bool horizontal = direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft;
    // One stop per key press when stepped, for example 0.25 with 5 steps; a smaller move could
    // round back to the same stop.
    float step = numberOfSteps > 1 ? 1.f / float(numberOfSteps - 1) : 0.1f;
    bool reverse = direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
    if (IsInteractable() && horizontal && (dir == MoveDirection::Left || dir == MoveDirection::Right))
        SetValue(value + ((dir == MoveDirection::Right) != reverse ? step : -step));
    else if (IsInteractable() && !horizontal && (dir == MoveDirection::Up || dir == MoveDirection::Down))
        SetValue(value + ((dir == MoveDirection::Up) != reverse ? step : -step));
    else
        Selectable::OnMove(dir);
}

// ---- Dropdown ----

namespace {
// An entry of an open dropdown list.
class DropdownItem : public eng::Component {
public:
    // Weak, because the list hangs under its own root object and not under the dropdown, so the
    // two can go away separately.
    eng::Ref<Dropdown> owner;
    int index = 0;
    void OnChosen() {
        if (Dropdown* d = owner.get()) d->OnItemChosen(index);
    }
};
// Sits on the stretched, invisible image behind the entries and turns a press outside them into a
// close without a choice.
class DropdownBlocker : public eng::Component, public IPointerDownHandler {
public:
    eng::Ref<Dropdown> owner;
    void OnPointerDown(PointerEventData&) override {
        if (Dropdown* d = owner.get()) d->Hide();
    }
};
}  // namespace

void Dropdown::Start() { RefreshShownValue(); }

void Dropdown::SetValueWithoutNotify(int v) {
    // With three options 7 is stored as 2 and -1 as 0; with no options the value is 0.
    value = options.empty() ? 0 : std::clamp(v, 0, int(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    int before = value;
    SetValueWithoutNotify(v);
    if (value != before) {
        eng::Ref<Dropdown> self(this);
        onValueChanged.Raise(value);
        if (self) InvokeCalls(onValueChangedCalls, "onValueChanged");
    }
}

void Dropdown::RefreshShownValue() {
    // The public field may hold any number, so an index outside the options shows an empty caption
    // rather than reading past the list.
    const OptionData* o = (value >= 0 && value < int(options.size())) ? &options[size_t(value)] : nullptr;
    if (Text* t = captionText.get()) t->text = o ? o->text : "";
    if (Image* i = captionImage.get()) {
        i->sprite = o ? o->image : nullptr;
        // Switched off when the option has no picture, so no blank image is drawn.
        i->setEnabled(o && o->image);
    }
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

// Goes back to 0 without raising onValueChanged; callers who need the event must raise it
// themselves.
void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    RefreshShownValue();
}

void Dropdown::Show() {
    // An open list blocks a second one, which would otherwise replace list_ and leave the first
    // with nothing to close it.
    if (list_ || !IsInteractable() || !eng::World::Exists()) return;
    RectTransform* rt = RectOf(gameObject());
    Canvas* cv = rt ? rt->canvas() : nullptr;
    if (!rt || !cv) return;
    eng::World& w = eng::World::Get();
    // The list lives on its own top-level canvas above every other, so nothing covers it.
    eng::GameObject* root = w.CreateObject("Dropdown List");
    auto* lc = root->AddComponent<Canvas>();
    lc->sortingOrder = cv->sortingOrder + 30000;
    lc->scaleMode = cv->scaleMode;
    lc->referenceResolution = cv->referenceResolution;
    lc->matchWidthOrHeight = cv->matchWidthOrHeight;
    lc->scaleFactor = cv->scaleFactor;
    // The list keeps the dropdown's own size, UI scale and all.
    lc->scaleMode = ScaleMode::ConstantPixelSize;
    // Takes over the scale already worked out for the dropdown's canvas, so one unit in the list
    // is as large as one unit there and itemHeight means the same in both.
    lc->scaleFactor = cv->ComputedScaleFactor();
    lc->uiScaled = false;
    eng::GameObject* blocker = w.CreateObject("Blocker", root->transform());
    RectTransform* brt = blocker->AddComponent<RectTransform>();
    brt->StretchToParent();
    auto* bimg = blocker->AddComponent<Image>();
    // Invisible on purpose: the image is there to give the blocker an area to press.
    bimg->color = Color::Clear();
    blocker->AddComponent<DropdownBlocker>()->owner = this;

    eng::GameObject* panel = w.CreateObject("Items", root->transform());
    RectTransform* prt = panel->AddComponent<RectTransform>();
    auto* pimg = panel->AddComponent<Image>();
    pimg->sprite = sprites::Get("rounded_panel");
    pimg->type = ImageType::Sliced;
    pimg->color = {0.12f, 0.13f, 0.15f, 0.96f};
    // Place the panel under the dropdown, in screen units of the list canvas.
    float sf = lc->ComputedScaleFactor();
    Rect sr = rt->ScreenRect();
    float width = sr.width / sf;
    float height = itemHeight * float(options.size());
    Vec2 screen = Screen::size() / sf;
    float top = sr.y / sf;  // the dropdown's bottom edge
    // Opens upwards only if the list does not fit below and does fit above. With the dropdown from
    // 100 to 150 and a 240 unit list, 100 - 240 is negative, so on a 720 unit screen top becomes
    // 390 and the panel spans 150 to 390.
    if (top - height < 0 && sr.yMax() / sf + height <= screen.y) top = sr.yMax() / sf + height;  // open upwards
    prt->anchorMin = prt->anchorMax = {0, 0};
    prt->pivot = {0, 1};
    prt->sizeDelta = {width, height};
    // The pivot is the panel's top-left corner, so a y of at least `height` keeps the bottom edge
    // on screen when neither side has room.
    prt->anchoredPosition = {sr.x / sf, std::max(height, top)};
    for (size_t i = 0; i < options.size(); ++i) {
        eng::GameObject* item = w.CreateObject("Item " + std::to_string(i) + ": " + options[i].text, panel->transform());
        RectTransform* irt = item->AddComponent<RectTransform>();
        irt->anchorMin = {0, 1};
        irt->anchorMax = {1, 1};
        irt->pivot = {0.5f, 1};
        irt->sizeDelta = {0, itemHeight};
        // Entries hang down from the panel's top edge: at 48 units each, entry 2 starts at -96.
        irt->anchoredPosition = {0, -itemHeight * float(i)};
        auto* img = item->AddComponent<Image>();
        img->color = int(i) == value ? Color(0.3f, 0.45f, 0.7f, 1) : Color(1, 1, 1, 0.0f);
        auto* btn = item->AddComponent<Button>();
        btn->colors.highlightedColor = {0.8f, 0.85f, 1, 1};
        auto* di = item->AddComponent<DropdownItem>();
        di->owner = this;
        di->index = int(i);
        btn->onClick.Add<&DropdownItem::OnChosen>(di);
        eng::GameObject* label = w.CreateObject("Label", item->transform());
        RectTransform* lrt = label->AddComponent<RectTransform>();
        lrt->StretchToParent();
        lrt->sizeDelta = {-24, 0};
        auto* t = label->AddComponent<Text>();
        t->text = options[i].text;
        t->fontSize = itemFontSize;
        t->color = Color::White();
        t->alignment = TextAnchor::MiddleLeft;
    }
    // Keyboard and gamepad stay in the open list; cancel closes it unchanged.
    auto* scope = root->AddComponent<FocusScope>();
    scope->onCancel.Add<&Dropdown::Hide>(this);
    // The value may lie outside the options, for instance with an empty list; the scope then gets
    // no first entry.
    if (value >= 0 && size_t(value) < panel->transform()->children().size())
        scope->firstSelected = panel->transform()->children()[size_t(value)]->gameObject()->GetComponent<Button>();
    list_ = root;
    blocker_ = blocker;
    Canvas::ForceUpdateCanvases();
}

// Does nothing when no list is open. The references are reset here so that IsExpanded is false as
// soon as this returns, whatever the timing of the destruction.
void Dropdown::Hide() {
    if (eng::GameObject* l = list_.get()) {
        l->SetActive(false);
        eng::Destroy(l);
    }
    list_.reset();
    blocker_.reset();
}

// Closes before setting the value, so onValueChanged handlers find the list shut and may open
// another. Focus then returns from the vanished entry to the dropdown.
void Dropdown::OnItemChosen(int index) {
    Hide();
    SetValue(index);
    Select();
}

void Dropdown::OnDisable() {
    // The list has its own root object, so disabling the dropdown would not take it along.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (IsExpanded()) Hide(); else Show();
}

void Dropdown::OnSubmit() {
    if (IsExpanded()) Hide(); else Show();
}

void Dropdown::OnCancel() { Hide(); }

}  // namespace ui
