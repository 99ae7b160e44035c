/*
 * Scrolls a content rect inside a viewport by drag, wheel, scrollbar or code, always by changing
 * the content's anchoredPosition. Movement is worked out in the viewport's local units: Overshoot
 * measures how far a shift would leave the limits, and ShiftContent applies the result and lays
 * the content out at once, so bounds read afterwards are current. Scrollbars are then synced and
 * listeners told. Outside a drag, LateUpdate carries on the velocity the drag left or springs the
 * content back.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"
#include "platform/ui/internal.h"

namespace ui {

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.get()) return v;
    return RectOf(gameObject());
}

// Takes the corners through screen space into the viewport's space, so scaled or turned content
// still gives proper axis-aligned bounds. Empty until both rects are laid out.
Rect ScrollRect::ContentBounds() const {
    RectTransform* c = content.get();
    RectTransform* v = View();
    if (!c || !v || !c->laidOut() || !v->laidOut()) return {};
    Vec2 corners[4];
    c->GetWorldCorners(corners);
    Affine2 inv = v->localToScreen().Inverse();
    Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f};
    for (Vec2 p : corners) {
        Vec2 l = inv.Apply(p);
        mn = {std::min(mn.x, l.x), std::min(mn.y, l.y)};
        mx = {std::max(mx.x, l.x), std::max(mx.y, l.y)};
    }
    return Rect::MinMax(mn, mx);
}

// How far the content must move (viewport-local units) to sit within its limits; a content
// smaller than the viewport counts as growing around its pivot to the viewport's size.
Vec2 ScrollRect::Overshoot(Vec2 shift) const {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (!v || !c) return {};
    Rect view = v->rect();
    Rect b = ContentBounds();
    Vec2 mn = b.min() + shift, mx = b.max() + shift;
    Vec2 out{};
    for (int ax = 0; ax < 2; ++ax) {
        if ((ax == 0 && !horizontal) || (ax == 1 && !vertical)) continue;
        float vmn = ax == 0 ? view.x : view.y, vmx = ax == 0 ? view.xMax() : view.yMax();
        float cmn = ax == 0 ? mn.x : mn.y, cmx = ax == 0 ? mx.x : mx.y;
        float excess = (vmx - vmn) - (cmx - cmn);
        // Example: view 0..100, content 30..70, excess 60. With pivot 0 the content counts as
        // 30..130 and moves by -30 to the minimum edge; with pivot 1 it counts as -30..70 and
        // moves by +30 to the maximum edge.
        if (excess > 0) {
            float p = ax == 0 ? c->pivot.x : c->pivot.y;
            cmn -= excess * p;
            cmx += excess * (1 - p);
        }
        float o = 0;
        // The content is now at least as long as the view, so a gap can be open at one end only.
        if (cmn > vmn) o = vmn - cmn;
        else if (cmx < vmx) o = vmx - cmx;
        (ax == 0 ? out.x : out.y) = o;
    }
    return out;
}

Vec2 ScrollRect::normalizedPosition() const {
    RectTransform* v = View();
    if (!v || !content) return {};
    Rect view = v->rect();
    Rect b = ContentBounds();
    // 0 puts the minimum edges together, 1 the maximum edges: view 0..100 and content -50..250
    // give 50 / 200 = 0.25. The result is not clamped, so stretched content reads outside 0..1.
    // Content that fits reads 0, which also avoids dividing by zero.
    auto axis = [&](float vmn, float vsz, float cmn, float csz) {
        if (csz <= vsz + 1e-4f) return 0.f;
        return (vmn - cmn) / (csz - vsz);
    };
    return {axis(view.x, view.width, b.x, b.width), axis(view.y, view.height, b.y, b.height)};
}

namespace {
// Moves content by a delta given in viewport-local units.
void ShiftContent(RectTransform* content, RectTransform* view, Vec2 delta) {
    if (delta.x == 0 && delta.y == 0) return;
    RectTransform* parent = content->parentRect();
    if (!parent) return;
    // anchoredPosition is in the parent's units, so the delta is converted as a vector, without
    // translation. If the parent is drawn at twice the view's scale, 10 view units become 5.
    Vec2 d = parent->localToScreen().Inverse().ApplyVector(view->localToScreen().ApplyVector(delta));
    content->anchoredPosition += d;
    LayoutPass::Subtree(content);
}
}  // namespace

void ScrollRect::SetNormalizedPosition(Vec2 n) {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (!v || !c) return;
    Rect view = v->rect();
    Rect b = ContentBounds();
    Vec2 delta{};
    // Inverse of normalizedPosition: for view 0..100, content 300 long and n = 0.25, the minimum
    // edge goes to -50. An axis that is off or whose content fits stays where it is.
    if (horizontal && b.width > view.width) delta.x = (view.x - eng::mathf::Clamp01(n.x) * (b.width - view.width)) - b.x;
    if (vertical && b.height > view.height) delta.y = (view.y - eng::mathf::Clamp01(n.y) * (b.height - view.height)) - b.y;
    ShiftContent(c, v, delta);
    velocity_ = {};
    UpdateScrollbars();
    Notify();
}

// The other axis is read back and passed through the same clamp, so a stretch on it is pulled in
// as well.
void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }

namespace {
// Resistance curve: keeps the sign, starts at 0 and approaches viewSize without reaching it,
// however far the pull.
float Rubber(float overStretch, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / ((std::fabs(overStretch) * 0.55f / viewSize) + 1)) * viewSize * (overStretch < 0 ? -1.f : 1.f);
}
}  // namespace

void ScrollRect::ScrollBy(Vec2 delta) {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (!v || !c) return;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    // With 30 units left to the limit, a delta of 50 gets -20 added and moves 30. Elastic content
    // is held at the limit here too.
    if (movementType != MovementType::Unrestricted) delta += Overshoot(delta);
    ShiftContent(c, v, delta);
    UpdateScrollbars();
    Notify();
}

void ScrollRect::Awake() {
    if (clipContent)
        if (RectTransform* v = View(); v && !v->GetComponent<RectMask2D>()) v->gameObject()->AddComponent<RectMask2D>();
}

void ScrollRect::OnEnable() {
    if (Scrollbar* h = horizontalScrollbar.get()) { h->onValueChanged.Add<&ScrollRect::OnHorizontalScrollbar>(this); hookedH_ = h; }
    if (Scrollbar* s = verticalScrollbar.get()) { s->onValueChanged.Add<&ScrollRect::OnVerticalScrollbar>(this); hookedV_ = s; }
}

void ScrollRect::OnDisable() {
    // Unhooks from the scrollbars remembered in OnEnable, since the public fields may point to
    // others by now.
    if (Scrollbar* h = hookedH_.get()) h->onValueChanged.Remove<&ScrollRect::OnHorizontalScrollbar>(this);
    if (Scrollbar* s = hookedV_.get()) s->onValueChanged.Remove<&ScrollRect::OnVerticalScrollbar>(this);
    hookedH_.reset();
    hookedV_.reset();
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::OnHorizontalScrollbar(float v) {
    // Ignores changes raised while this object is itself moving the content or writing to the
    // scrollbars.
    if (syncing_) return;
    syncing_ = true;
    SetHorizontalNormalizedPosition(v);
    syncing_ = false;
}

void ScrollRect::OnVerticalScrollbar(float v) {
    if (syncing_) return;
    syncing_ = true;
    SetVerticalNormalizedPosition(v);
    syncing_ = false;
}

void ScrollRect::UpdateScrollbars() {
    RectTransform* v = View();
    if (!v || !content) return;
    // Restored rather than cleared at the end, because this also runs inside a scrollbar handler
    // whose guard must last until it returns.
    bool was = syncing_;
    syncing_ = true;
    Rect view = v->rect();
    Rect b = ContentBounds();
    Vec2 n = normalizedPosition();
    if (Scrollbar* h = horizontalScrollbar.get()) {
        // The handle shows the visible share: a view of 100 over content of 400 gives 0.25.
        h->size = b.width > 0 ? eng::mathf::Clamp01(view.width / b.width) : 1.f;
        h->SetValueWithoutNotify(n.x);
    }
    if (Scrollbar* s = verticalScrollbar.get()) {
        s->size = b.height > 0 ? eng::mathf::Clamp01(view.height / b.height) : 1.f;
        s->SetValueWithoutNotify(n.y);
    }
    syncing_ = was;
}

void ScrollRect::Notify() {
    Vec2 n = normalizedPosition();
    if (n == lastNotified_) return;
    // Stored before raising, so a listener that causes another Notify at the same position does
    // not start a loop.
    lastNotified_ = n;
    // A listener may destroy this object, so the reference is checked before the stored calls are
    // read.
    eng::Ref<ScrollRect> self(this);
    onValueChanged.Raise(n);
    if (self) InvokeCalls(onValueChangedCalls, "onValueChanged");
}

void ScrollRect::LateUpdate() {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (!v || !c || !c->laidOut()) return;
    // Unscaled time keeps scrolling independent of the game's time scale.
    float dt = eng::Time::unscaledDeltaTime();
    if (dt <= 0) return;
    if (!dragging_) {
        Vec2 over = Overshoot({});
        Vec2 step{};
        for (int ax = 0; ax < 2; ++ax) {
            float o = ax == 0 ? over.x : over.y;
            float& vel = ax == 0 ? velocity_.x : velocity_.y;
            if (movementType == MovementType::Elastic && std::fabs(o) > 0.01f) {
                // Spring back towards the limit.
                float pos = 0;
                // The current place counts as 0 and the limit as o, so the damped position is
                // itself the step for this frame. The drag's velocity feeds into the spring.
                float np = eng::mathf::SmoothDamp(pos, o, vel, elasticity, dt);
                // Within half a unit it lands exactly on the limit instead of creeping towards it.
                if (std::fabs(np - o) < 0.5f) { np = o; vel = 0; }
                (ax == 0 ? step.x : step.y) = np;
            } else if (inertia && std::fabs(vel) > 0) {
                // decelerationRate is the share of speed kept after one second, whatever the frame
                // rate: at 0.1, two steps of 0.5 s leave about 0.32 and then 0.1.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                (ax == 0 ? step.x : step.y) = vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped) step += Overshoot(step);
        if (step.x != 0 || step.y != 0) ShiftContent(c, v, step);
    }
    UpdateScrollbars();
    Notify();
}

// Stops a running glide, so its speed is not blended into that of the next drag.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (!v || !c) return;
    dragging_ = true;
    dragStartLocal_ = v->ScreenToLocal(e.pressPosition);  // follow the finger from where it pressed
    dragStartContent_ = c->anchoredPosition;
    lastPos_ = ContentBounds().min();
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* v = View();
    RectTransform* c = content.get();
    RectTransform* parent = c ? c->parentRect() : nullptr;
    if (!dragging_ || !v || !parent) return;
    // Follow the pointer from where the drag began, so the elastic stretch does not compound.
    Vec2 dView = v->ScreenToLocal(e.position) - dragStartLocal_;
    if (!horizontal) dView.x = 0;
    if (!vertical) dView.y = 0;
    Affine2 viewToParent = parent->localToScreen().Inverse() * v->localToScreen();
    Affine2 parentToView = viewToParent.Inverse();
    Vec2 target = dragStartContent_ + viewToParent.ApplyVector(dView);
    // The target is absolute, while Overshoot and ShiftContent want the move from the present
    // place in view units.
    Vec2 shift = parentToView.ApplyVector(target - c->anchoredPosition);
    if (movementType != MovementType::Unrestricted) {
        Vec2 over = Overshoot(shift);
        // First cut back to the limit, then part of the excess is returned: pulled 100 past the
        // edge of a view 100 wide, the content ends about 35 past it.
        shift += over;
        if (movementType == MovementType::Elastic) {
            shift.x -= Rubber(over.x, v->rect().width);
            shift.y -= Rubber(over.y, v->rect().height);
        }
    }
    ShiftContent(c, v, shift);
    float dt = eng::Time::unscaledDeltaTime();
    Vec2 now = ContentBounds().min();
    // Speed comes from the content's real movement, after limits and resistance. A 0.02 s frame
    // contributes a fifth of the new value; one of 0.1 s or more replaces the old value.
    if (dt > 0) velocity_ = Vec2::Lerp(velocity_, (now - lastPos_) / dt, std::min(1.f, dt * 10.f));
    lastPos_ = now;
    UpdateScrollbars();
    Notify();
}

// The velocity is kept for LateUpdate to glide or spring with.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
    Vec2 d = e.scrollDelta;
    d.y *= -1;  // wheel away from the player shows what is above
    // With one axis enabled, the larger delta drives it: (5, 2) on a vertical list becomes (0, 5).
    if (vertical && !horizontal) {
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
        d.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
        d.y = 0;
    }
    velocity_ = {};
    ScrollBy(Vec2{d.x, d.y} * scrollSensitivity);  // clamped: the wheel never overshoots
}

}  // namespace ui
