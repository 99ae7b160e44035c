/*
 * Decides where keyboard and gamepad focus may sit, how held directions turn into moves, and how
 * the focused widget is highlighted. Focus scopes enter a shared list when enabled and leave it
 * when disabled or destroyed; the top scope is worked out afresh from drawing order on each query.
 * That scope limits which selectables pass the navigability test, which in turn filters the choice
 * of a first focus. These tests read laid-out rectangles, so a layout pass must have run before
 * them.
 */
#include "platform/ui/focus.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/world.h"
#include "platform/ui/internal.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace ui {

namespace {
// Scopes in the order they were enabled (disabled ones are taken out).
std::vector<eng::Ref<FocusScope>>& Scopes() {
    static std::vector<eng::Ref<FocusScope>> s;
    return s;
}
void Forget(FocusScope* f) {
    auto& s = Scopes();
    // Entries whose scope is already gone are swept out in the same pass.
    s.erase(std::remove_if(s.begin(), s.end(), [f](auto& r) { return !r || r.get() == f; }), s.end());
}
}  // namespace

// ---- FocusScope ----

namespace {
// Where an object comes in drawing order: its root canvas's sorting order, the root's place
// among the scene roots, then the sibling indices down to it (a child after its parent).
std::vector<int> DrawKey(const eng::GameObject* go) {
    // The path is collected from the object upwards and then reversed, so comparison starts with
    // the canvas order. For example, child 0 of child 1 of root 2 on a canvas of order 5 collects
    // {0, 1, 2, 5} and returns {5, 2, 1, 0}.
    std::vector<int> path;
    const eng::Transform* t = go->transform();
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    int rootIndex = 0;
    if (eng::World::Exists()) {
        const auto& roots = eng::World::Get().roots();
        // A root absent from the list gets roots.size(), which sorts it after the listed ones.
        rootIndex = int(std::find(roots.begin(), roots.end(), t->gameObject()) - roots.begin());
    }
    const Canvas* c = t->gameObject()->GetComponent<Canvas>();
    path.push_back(rootIndex);
    path.push_back(c ? c->sortingOrder : 0);
    std::reverse(path.begin(), path.end());
    return path;
}
}  // namespace

// Keys compare lexicographically and a prefix is smaller than its extension, so a scope nested in
// another wins over it. Equal keys, such as two scopes on one object, go to the one enabled later.
FocusScope* FocusScope::Top() {
    // The one drawn on top, not the one opened last: a popup may open under another.
    FocusScope* top = nullptr;
    std::vector<int> topKey;
    for (auto& r : Scopes()) {
        FocusScope* f = r.get();
        if (!f || !f->isActiveAndEnabled()) continue;
        std::vector<int> key = DrawKey(f->gameObject());
        if (!top || !(key < topKey)) {
            top = f;
            topKey = std::move(key);
        }
    }
    return top;
}

bool FocusScope::Contains(const eng::GameObject* go) const {
    return go && (go == gameObject() || go->transform()->IsChildOf(gameObject()->transform()));
}

// An interactable cancel button takes precedence, and its click result is the answer. Otherwise
// the handlers and authored calls run; false means that nothing here took the cancel.
bool FocusScope::Cancel() {
    if (!isActiveAndEnabled()) return false;
    if (Button* b = cancelButton.get(); b && b->IsInteractable()) return b->Click();
    if (!onCancel.HasHandlers() && onCancelCalls.empty()) return false;
    // A handler may destroy this scope, and onCancelCalls with it, so the weak reference is
    // checked before the calls are read.
    eng::Ref<FocusScope> self(this);
    onCancel.Raise();
    if (self) InvokeCalls(onCancelCalls, "onCancel");
    return true;
}

FocusScope* FocusScope::Ensure(eng::GameObject* go) {
    if (!go) return nullptr;
    if (auto* f = go->GetComponent<FocusScope>()) return f;
    return go->AddComponent<FocusScope>();
}

void FocusScope::OnEnable() {
    // Removing first prevents duplicates and moves a re-enabled scope to the end, which decides
    // ties in Top().
    Forget(this);
    Scopes().push_back(this);
}

void FocusScope::OnDisable() { Forget(this); }
void FocusScope::OnDestroy() { Forget(this); }

// ---- where the focus may go ----

namespace {
// The scroll view whose content holds `t`, or nullptr.
ScrollRect* ScrollViewHolding(const eng::Transform* t, const eng::Transform* above) {
    // Looks at `above` alone; the callers do the walk up the parents.
    auto* sr = above->gameObject()->GetComponent<ScrollRect>();
    if (!sr || !sr->isActiveAndEnabled() || !sr->content) return nullptr;
    return t->IsChildOf(sr->content->transform()) ? sr : nullptr;
}

// Clipped out of sight by a mask that is not a scroll view's (a scroll view brings it in).
bool HiddenByMask(const Selectable* s, const Rect& r) {
    for (const eng::Transform* t = s->transform()->parent(); t; t = t->parent()) {
        auto* m = t->gameObject()->GetComponent<RectMask2D>();
        if (!m || !m->enabled()) continue;
        // The mask may sit on the scroll view itself or on a direct child serving as its viewport,
        // so both `t` and its parent are tried.
        if (ScrollViewHolding(s->transform(), t) || (t->parent() && ScrollViewHolding(s->transform(), t->parent())))
            continue;
        RectTransform* mr = RectOf(t->gameObject());
        if (!mr) continue;
        Rect c = mr->ScreenRect();
        // Only a widget wholly outside counts as hidden. With a mask spanning x 0 to 100, a widget
        // starting at 100 is hidden and one starting at 99 is not.
        if (r.xMax() <= c.x || r.x >= c.xMax() || r.yMax() <= c.y || r.y >= c.yMax()) return true;
    }
    return false;
}
}  // namespace

// Accepts null, so callers can pass an emptied reference straight in.
bool IsNavigable(const Selectable* s) {
    if (!s || !s->IsInteractable() || s->navigation.mode == NavigationMode::None) return false;
    RectTransform* rt = RectOf(s->gameObject());
    if (!rt || !rt->laidOut() || rt->rect().width <= 0 || rt->rect().height <= 0) return false;
    FocusScope* top = FocusScope::Top();
    if (top && !top->Contains(s->gameObject())) return false;
    return !HiddenByMask(s, rt->ScreenRect());
}

// Works from the innermost scroll view outwards, so nested views each get a chance to bring the
// widget in.
void RevealInScrollViews(Selectable* s) {
    if (!s) return;
    for (const eng::Transform* t = s->transform()->parent(); t; t = t->parent()) {
        ScrollRect* sr = ScrollViewHolding(s->transform(), t);
        if (!sr) continue;
        RectTransform* view = sr->viewport ? sr->viewport.get() : RectOf(sr->gameObject());
        RectTransform* rt = RectOf(s->gameObject());
        if (!view || !rt) continue;
        Rect v = view->ScreenRect(), r = rt->ScreenRect();
        Vec2 shift{};  // screen pixels the content moves
        // With a view from y 100 to 300 and a widget from 320 to 360, shift.y is -60 and the
        // content moves down. The top edge is tested first, so a widget taller than the view is
        // aligned by its top.
        if (r.yMax() > v.yMax()) shift.y = v.yMax() - r.yMax();
        else if (r.y < v.y) shift.y = v.y - r.y;
        if (r.x < v.x) shift.x = v.x - r.x;
        else if (r.xMax() > v.xMax()) shift.x = v.xMax() - r.xMax();
        if (shift.x == 0 && shift.y == 0) continue;
        sr->StopMovement();
        // Subtracting two converted points cancels the viewport's position and leaves the shift as
        // a pure offset in its local units.
        sr->ScrollBy(view->ScreenToLocal(v.center() + shift) - view->ScreenToLocal(v.center()));
    }
}

// Tries the scope's last focused widget, then its firstSelected, then the position search. A null
// scope goes straight to the search; null is returned when nothing is navigable.
Selectable* FirstFocus(FocusScope* scope) {
    if (scope) {
        if (eng::GameObject* last = scope->lastFocused())
            if (auto* s = last->GetComponent<Selectable>(); s && IsNavigable(s)) return s;
        if (Selectable* s = scope->firstSelected.get(); s && IsNavigable(s)) return s;
    }
    Selectable* best = nullptr;
    Vec2 bestAt;
    for (auto& r : Selectable::All()) {
        Selectable* s = r.get();
        if (!IsNavigable(s)) continue;
        if (scope && !scope->Contains(s->gameObject())) continue;
        RectTransform* rt = RectOf(s->gameObject());
        // With the best so far at (300, 200), a candidate at (100, 198) wins as the same row
        // further left, while (100, 195) loses as a lower row.
        Vec2 c = rt->LocalToScreen(rt->rect().center());
        // Top-most first (rows within a few pixels count as one), then left-most.
        bool better = !best || c.y > bestAt.y + 4.f || (std::fabs(c.y - bestAt.y) <= 4.f && c.x < bestAt.x);
        if (better) { best = s; bestAt = c; }
    }
    return best;
}

// ---- held directions ----

MoveDirection NavRepeat::Step(MoveDirection pressed, MoveDirection held, float dt) {
    if (pressed != MoveDirection::None) {
        // If another direction is held than the one pressed, held_ is cleared, so that held
        // direction counts as new on the next call and moves at once.
        held_ = held == pressed ? held : MoveDirection::None;
        timer_ = kRepeatDelaySeconds;
        return pressed;
    }
    if (held == MoveDirection::None) {
        Reset();
        return MoveDirection::None;
    }
    if (held != held_) {  // a new direction without an edge (the stick swung round)
        held_ = held;
        timer_ = kRepeatDelaySeconds;
        return held;
    }
    // Overshoot shortens the next wait. If kRepeatSeconds were 0.1, a timer at -0.02 would restart
    // at 0.08, and one at -0.3 at the floor of 0.05.
    timer_ -= std::max(0.f, dt);
    if (timer_ > 0) return MoveDirection::None;
    // One move per frame at most, however long the frame was.
    timer_ = std::max(timer_ + kRepeatSeconds, kRepeatSeconds * 0.5f);
    return held;
}

MoveDirection StickDirection(Vec2 stick, MoveDirection current) {
    auto along = [&](MoveDirection d) {
        switch (d) {
        case MoveDirection::Left: return -stick.x;
        case MoveDirection::Right: return stick.x;
        case MoveDirection::Up: return stick.y;
        case MoveDirection::Down: return -stick.y;
        default: return 0.f;
        }
    };
    // The current direction is kept while its own component reaches kStickRelease, even if the
    // other axis is larger, so a wavering stick does not flip between directions.
    if (current != MoveDirection::None && along(current) >= kStickRelease) return current;
    float ax = std::fabs(stick.x), ay = std::fabs(stick.y);
    if (std::max(ax, ay) < kStickPress) return MoveDirection::None;
    // An exact diagonal counts as vertical, since the comparison is strict.
    if (ax > ay) return stick.x > 0 ? MoveDirection::Right : MoveDirection::Left;
    return stick.y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

// ---- the highlight ----

void AppendFocusFrame(render::DrawList& out, const Rect& r, float t, float screenH, const render::ClipRect* clip) {
    render::ClipRect c = clip ? *clip : render::ClipRect{};
    if (c.w <= 0 || c.h <= 0) return;
    uint32_t first = uint32_t(out.indices.size());
    // Screen rect (y up) to window pixels (y down).
    auto quad = [&](float x0, float y0, float x1, float y1, Color col) {
        // Skips degenerate bars, such as the sides of a frame no taller than its two horizontal
        // bars.
        if (x1 <= x0 || y1 <= y0) return;
        uint32_t base = uint32_t(out.vertices.size());
        uint32_t rgba = PackColor(col);
        out.vertices.push_back({x0, screenH - y1, 0, 0, rgba});
        out.vertices.push_back({x1, screenH - y1, 1, 0, rgba});
        out.vertices.push_back({x1, screenH - y0, 1, 1, rgba});
        out.vertices.push_back({x0, screenH - y0, 0, 1, rgba});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
    };
    // The sides stop short of the top and bottom bars, so translucent corners are not blended
    // twice.
    auto frame = [&](float x0, float y0, float x1, float y1, float w, Color col) {
        quad(x0, y1 - w, x1, y1, col);          // top
        quad(x0, y0, x1, y0 + w, col);          // bottom
        quad(x0, y0 + w, x0 + w, y1 - w, col);  // left
        quad(x1 - w, y0 + w, x1, y1 - w, col);  // right
    };
    const Color tint{1.f, 0.95f, 0.6f, 0.3f};
    const Color bright{1.f, 0.84f, 0.1f, 1.f};
    const Color dark{0.f, 0.f, 0.f, 0.7f};
    // At least one pixel, which leaves room for the inner dark rim between the bright band and the
    // widget. A thickness of 3 gives a gap of 2.
    const float gap = std::max(1.f, std::round(t * 0.5f));
    float x0 = r.x - gap, y0 = r.y - gap, x1 = r.xMax() + gap, y1 = r.yMax() + gap;
    quad(r.x, r.y, r.xMax(), r.yMax(), tint);
    // A dark rim either side keeps the frame visible on light and dark widgets alike.
    frame(x0 - t - 1, y0 - t - 1, x1 + t + 1, y1 + t + 1, 1, dark);
    frame(x0 - t, y0 - t, x1 + t, y1 + t, t, bright);
    frame(x0, y0, x1, y1, 1, dark);
    // All the quads share one command covering just the indices appended here.
    uint32_t count = uint32_t(out.indices.size()) - first;
    if (count) out.cmds.push_back({0, first, count, c});
}

}  // namespace ui
