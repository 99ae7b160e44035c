/*
 * Turns anchors, offsets and scales into screen geometry for the widget tree. A layout pass starts
 * at each root canvas, derives its scale from the screen size and the requested UI scale, then
 * walks down so that every node builds its rect and transform on its parent's finished ones. The
 * hit tests, corner queries and screen positioning read those stored results, so they reflect the
 * last pass rather than fields written since. The enabled canvases are kept in a shared list that
 * is filled and emptied as they are enabled and disabled.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/engine/world.h"
#include "platform/render/window.h"
#include "platform/ui/internal.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"

namespace ui {

// Rects that don't meet give a zero width or height, not a negative one.
Rect Rect::Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The right-hand transform is applied first, so parent * child takes a point from the child's
// space to the parent's target space.
Affine2 Affine2::operator*(const Affine2& o) const {
    Affine2 r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Affine2 Affine2::Inverse() const {
    float det = a * d - b * c;
    // Something scaled to zero has no inverse. The all-zero result avoids a division by zero and
    // sends every point to the origin.
    if (std::fabs(det) < 1e-12f) return Affine2{0, 0, 0, 0, 0, 0};
    float id = 1.f / det;
    Affine2 r;
    r.a = d * id;
    r.b = -b * id;
    r.c = -c * id;
    r.d = a * id;
    // Uses the inverted linear part, so these two lines must come after the four above.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

// Scales first, then rotates counter-clockwise, then moves.
Affine2 Affine2::TRS(Vec2 t, float rad, Vec2 s) {
    float cs = std::cos(rad), sn = std::sin(rad);
    return Affine2{cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

// ---- Screen ----

namespace {
// 0 means no size is forced.
int fixedW = 0, fixedH = 0;

void EnvSize(int& w, int& h) {
    // -1 marks the variable as not read yet. It is read once, so later changes to the environment
    // have no effect. A value such as 1920x1080 is accepted; anything without two positive numbers
    // leaves 0, meaning not set.
    static int ew = -1, eh = -1;
    if (ew < 0) {
        ew = eh = 0;
        if (const char* e = std::getenv("CORVENTA_SCREEN")) {
            int a = 0, b = 0;
            if (std::sscanf(e, "%dx%d", &a, &b) == 2 && a > 0 && b > 0) { ew = a; eh = b; }
        }
    }
    w = ew;
    h = eh;
}

// First match wins: the forced size, an open window with a real size, the environment, then the
// default.
Vec2 CurrentSize() {
    if (fixedW > 0 && fixedH > 0) return {float(fixedW), float(fixedH)};
    if (render::Window* w = render::Window::Get())
        if (w->width() > 0 && w->height() > 0) return {float(w->width()), float(w->height())};
    int ew, eh;
    EnvSize(ew, eh);
    if (ew > 0) return {float(ew), float(eh)};
    return {1280.f, 720.f};
}
}  // namespace

int Screen::width() { return int(CurrentSize().x); }
int Screen::height() { return int(CurrentSize().y); }
// Unless both values are positive the forced size is dropped, so SetSize(0, 0) goes back to
// following the window.
void Screen::SetSize(int w, int h) {
    fixedW = w > 0 && h > 0 ? w : 0;
    fixedH = w > 0 && h > 0 ? h : 0;
}

// ---- RectTransform ----

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
    // Screen pixels, clockwise from the bottom-left corner when the rect is neither rotated nor
    // mirrored.
    out[0] = toScreen_.Apply({rect_.x, rect_.y});
    out[1] = toScreen_.Apply({rect_.x, rect_.yMax()});
    out[2] = toScreen_.Apply({rect_.xMax(), rect_.yMax()});
    out[3] = toScreen_.Apply({rect_.xMax(), rect_.y});
}

// The upright box around the four corners, so for a rotated rect it is larger than the rect
// itself.
Rect RectTransform::ScreenRect() const {
    Vec2 c[4];
    GetWorldCorners(c);
    Vec2 mn = c[0], mx = c[0];
    for (auto& p : c) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    return Rect::MinMax(mn, mx);
}

Rect RectTransform::CanvasRect() const {
    Rect r = ScreenRect();
    Canvas* cv = canvas();
    float s = cv ? cv->ComputedScaleFactor() : 1.f;
    if (s <= 0) s = 1;
    return {r.x / s, r.y / s, r.width / s, r.height / s};
}

// Puts the pivot at a screen pixel. The point is taken back into the parent's space and made
// relative to the anchor reference of the last pass; the subtree is then laid out at once, so
// queries made right after see the move.
void RectTransform::SetScreenPosition(Vec2 px) {
    RectTransform* p = parentRect();
    if (!p) return;
    Vec2 local = p->toScreen_.Inverse().Apply(px);
    anchoredPosition = local - anchorRef_;
    LayoutPass::Subtree(this);
}

bool RectTransform::ContainsScreenPoint(Vec2 px) const {
    if (!laidOut_) return false;
    return rect_.Contains(ScreenToLocal(px));
}

// Solves the layout's size = parent size * span + sizeDelta for sizeDelta. With a parent 400 wide
// and anchors 0.5 apart, a size of 250 needs 250 - 200 = 50. It uses the parent's last computed
// rect and doesn't lay anything out itself.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    RectTransform* p = parentRect();
    float parentSize = p ? (axis == 0 ? p->rect_.width : p->rect_.height) : 0.f;
    float span = axis == 0 ? (anchorMax.x - anchorMin.x) : (anchorMax.y - anchorMin.y);
    float d = size - parentSize * span;
    if (axis == 0) sizeDelta.x = d; else sizeDelta.y = d;
}

void RectTransform::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

// Looks at the direct parent only; a parent object without a RectTransform gives null even if one
// exists higher up.
RectTransform* RectTransform::parentRect() const {
    eng::Transform* t = transform();
    if (!t || !t->parent()) return nullptr;
    return RectOf(t->parent()->gameObject());
}

RectTransform* RectOf(const eng::GameObject* go) { return go ? go->GetComponent<RectTransform>() : nullptr; }
RectTransform* RectOf(const eng::Component* c) { return c ? RectOf(c->gameObject()) : nullptr; }

// ---- Canvas ----

// ---- UI scale ----

namespace {
float requestedUiScale = 1.f;
}

void UiScale::Set(float requested) {
    // std::clamp would let NaN through, so non-finite requests become 1 first. Infinity therefore
    // gives 1 as well, not the maximum.
    requestedUiScale = std::isfinite(requested) ? std::clamp(requested, kMin, kMax) : 1.f;
}

float UiScale::Get() { return requestedUiScale; }

// Describes each edge as a linear function of the canvas size C, edge = xC * C + x0, so Fit can
// try other scales without a layout. A centred widget 200 wide gets 0.5 * C - 100 and 0.5 * C +
// 100. Local scale is included, local rotation is not.
UiScale::Box UiScale::BoxOf(const RectTransform& rt) {
    Box b;
    eng::Vec3 ls = rt.transform() ? rt.transform()->localScale() : eng::Vec3{1, 1, 1};
    for (int k = 0; k < 2; ++k) {
        float aMin = k ? rt.anchorMin.y : rt.anchorMin.x, aMax = k ? rt.anchorMax.y : rt.anchorMax.x;
        float pivot = k ? rt.pivot.y : rt.pivot.x, delta = k ? rt.sizeDelta.y : rt.sizeDelta.x;
        float offset = k ? rt.anchoredPosition.y : rt.anchoredPosition.x;
        float sc = std::fabs(k ? ls.y : ls.x);
        // size = span * C + delta; the pivot sits at (aMin + span * pivot) * C + offset.
        float span = aMax - aMin;
        float loC = aMin + span * pivot - pivot * sc * span, lo0 = offset - pivot * sc * delta;
        float hiC = loC + sc * span, hi0 = lo0 + sc * delta;
        (k ? b.loC.y : b.loC.x) = loC;
        (k ? b.lo0.y : b.lo0.x) = lo0;
        (k ? b.hiC.y : b.hiC.x) = hiC;
        (k ? b.hi0.y : b.hi0.x) = hi0;
    }
    return b;
}

namespace {
constexpr float kSlack = 0.5f;  // canvas units: touching is not overlapping, rounding is not leaving

// The largest scale u at which p * (U / u) + q >= -kSlack still holds, given that it holds at
// u = 1; infinity when it holds for every u >= 1.
float MaxScaleFor(float p, float q, float units) {
    // A larger scale u leaves fewer canvas units, U / u. With p <= 0 that loss can't hurt, and
    // with q >= -kSlack the constant alone is enough. Otherwise solve for u: p 0.5, q -100 and
    // 1280 units give 640 / 99.5, about 6.43.
    if (p <= 0 || q >= -kSlack) return std::numeric_limits<float>::infinity();
    return p * units / (-kSlack - q);
}

bool HoldsAtOne(float p, float q, float units) { return p * units + q >= -kSlack; }

float Axis(Vec2 v, int k) { return k ? v.y : v.x; }
}  // namespace

// Lowers a requested enlargement until the widgets still fit the screen and stay clear of each
// other. Requests of 1 or less are returned as they are, since shrinking leaves more room.
float UiScale::Fit(float requested, const std::vector<Box>& boxes, Vec2 unitsAtOne) {
    if (!(requested > 1.f)) return requested;
    float cap = requested;
    // (1) Inside the screen: lo >= 0 and C - hi >= 0 on both axes.
    for (const Box& b : boxes)
        for (int k = 0; k < 2; ++k) {
            float u = Axis(unitsAtOne, k);
            const float conds[2][2] = {{Axis(b.loC, k), Axis(b.lo0, k)}, {1.f - Axis(b.hiC, k), -Axis(b.hi0, k)}};
            // A condition already broken at scale 1 is left out: a widget authored partly off the
            // screen must not hold the scale down.
            for (auto& c : conds)
                if (HoldsAtOne(c[0], c[1], u)) cap = std::min(cap, MaxScaleFor(c[0], c[1], u));
        }
    // (2) Apart: on some axis one ends before the other begins, as at scale 1. The largest
    // scale one of the separations lasts to; negative when they overlap at 1.
    auto apartUpTo = [&](const Box& a, const Box& b) {
        // One separation is enough to keep two boxes apart, so the longest lasting one counts. A
        // box ending at 200 from the left and one starting 150 before the right edge leave C -
        // 350; with 1280 units that lasts to 1280 / 349.5, about 3.66.
        float best = -1.f;
        for (int k = 0; k < 2; ++k) {
            float u = Axis(unitsAtOne, k);
            const float conds[2][2] = {{Axis(b.loC, k) - Axis(a.hiC, k), Axis(b.lo0, k) - Axis(a.hi0, k)},
                                       {Axis(a.loC, k) - Axis(b.hiC, k), Axis(a.lo0, k) - Axis(b.hi0, k)}};
            for (auto& c : conds)
                if (HoldsAtOne(c[0], c[1], u)) best = std::max(best, MaxScaleFor(c[0], c[1], u));
        }
        return best;
    };
    // Covers (drawn over an earlier widget at 1, or stretched over the canvas) may lie over
    // anything.
    auto stretched = [](const Box& b) { return b.loC.x == 0 && b.loC.y == 0 && b.hiC.x == 1 && b.hiC.y == 1; };
    // Boxes come in drawing order, so only earlier ones are compared. A cover is still held inside
    // the screen by step (1) but is left out of the pair checks in step (2).
    std::vector<char> cover(boxes.size(), 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (stretched(boxes[i])) { cover[i] = 1; continue; }
        for (size_t j = 0; j < i && !cover[i]; ++j)
            if (!stretched(boxes[j]) && apartUpTo(boxes[i], boxes[j]) < 0) cover[i] = 1;
    }
    // Of two overlapping boxes the later one is a cover, so a pair that gets here was apart at
    // scale 1 and apartUpTo can't return its negative marker.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (!cover[i] && !cover[j]) cap = std::min(cap, apartUpTo(boxes[i], boxes[j]));
    return std::clamp(cap, 1.f, requested);
}

float Canvas::EffectiveUiScale() const {
    if (!uiScaled) return 1.f;
    float requested = UiScale::Get();
    if (!(requested > 1.f)) return requested;
    // What is shown now: the active direct children with a rect, and the children of those
    // that only stretch over the whole canvas (a dialog's backdrop holding its panel). The first
    // walk only keys the set (no allocation); the boxes are gathered when it changed.
    auto walk = [](auto& self, eng::Transform* parent, int depth, auto&& visit) -> void {
        for (eng::Transform* ch : parent->children()) {
            eng::GameObject* go = ch->gameObject();
            if (!go->activeSelf() || go->isDestroying()) continue;
            RectTransform* rt = RectOf(go);
            if (!rt) continue;
            UiScale::Box b = UiScale::BoxOf(*rt);
            visit(rt, b);
            // Descending is valid only through such a node: its rect equals the canvas, so its
            // children's anchors can be read as if they were relative to the canvas.
            bool wholeCanvas = b.loC == Vec2{0, 0} && b.hiC == Vec2{1, 1} && b.lo0 == Vec2{0, 0} && b.hi0 == Vec2{0, 0};
            if (wholeCanvas && depth < 4) self(self, ch, depth + 1, visit);
        }
    };
    // The key depends on which widgets are shown and in what order, not on their positions or
    // sizes.
    size_t key = 1469598103934665603ull;
    walk(walk, transform(), 0, [&](RectTransform* rt, const UiScale::Box&) {
        key = (key ^ size_t(reinterpret_cast<uintptr_t>(rt))) * 1099511628211ull;
    });
    Vec2 screen = Screen::size();
    // The scale is asked for several times per layout, so the fit is redone only when the request,
    // the screen or the set of shown widgets differs from the stored one.
    if (requested == fitRequested_ && screen == fitScreen_ && key == fitShown_) return fitScale_;
    std::vector<UiScale::Box> boxes;
    walk(walk, transform(), 0, [&](RectTransform*, const UiScale::Box& b) { boxes.push_back(b); });
    // Must use the base scale: ComputedScaleFactor calls this method and would recurse without
    // end.
    fitScale_ = UiScale::Fit(requested, boxes, screen / BaseScaleFactor());
    fitRequested_ = requested;
    fitScreen_ = screen;
    fitShown_ = key;
    return fitScale_;
}

float Canvas::ComputedScaleFactor() const { return BaseScaleFactor() * EffectiveUiScale(); }

float Canvas::BaseScaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.f;
    Vec2 s = Screen::size();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
    // Blending logarithms treats doubling and halving as equal and opposite steps. A screen of
    // 1600 x 600 against a reference of 800 x 600 gives lw 1 and lh 0; a match of 0 yields 2, 1
    // yields 1, and 0.5 yields about 1.41.
    float lw = std::log2(s.x / referenceResolution.x);
    float lh = std::log2(s.y / referenceResolution.y);
    float m = eng::mathf::Clamp01(matchWidthOrHeight);
    return std::pow(2.f, lw + (lh - lw) * m);
}

Vec2 Canvas::canvasSize() const {
    float s = ComputedScaleFactor();
    return Screen::size() / s;
}

// A Canvas component higher up counts even while it is disabled, so the nested one doesn't become
// a root then.
bool Canvas::isRootCanvas() const {
    for (eng::Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Canvas::ForceUpdateCanvases() { LayoutPass::All(); }

// ---- groups ----

float GroupAlpha(const eng::GameObject* go) {
    // Enabled groups multiply on the way up, so 0.5 inside 0.8 gives 0.4. A group that ignores its
    // parents still contributes its own alpha before the walk stops.
    float a = 1.f;
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
            a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    return a;
}

// One enabled group that isn't interactable is enough to refuse, unless a group nearer to the
// object ignores its parents. Without any group, or for a null object, the answer is true.
bool GroupInteractable(const eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    return true;
}

bool GroupBlocksRaycasts(const eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) break;
        }
    return true;
}

// ---- the layout pass ----

namespace {

// Rotates the x axis and measures where it lands on the screen plane, which gives the angle in
// radians.
float ZAngle(eng::Quat q) {
    eng::Vec3 x = q * eng::Vec3::Right();
    return std::atan2(x.y, x.x);
}

Vec2 XY(eng::Vec3 v) { return {v.x, v.y}; }

// The tolerance keeps float rounding from looking like a move made by someone else.
bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }

}  // namespace

namespace {
// Enabled canvases, so finding them never walks the whole scene.
std::vector<eng::Ref<Canvas>>& CanvasList() {
    // Created on first use, so the list exists whenever the first canvas is enabled.
    static std::vector<eng::Ref<Canvas>> v;
    return v;
}
}  // namespace

void Canvas::OnEnable() { CanvasList().push_back(this); }

void Canvas::OnDisable() {
    auto& v = CanvasList();
    // Expired references are dropped along with this canvas.
    v.erase(std::remove_if(v.begin(), v.end(), [this](auto& r) { return !r || r.get() == this; }), v.end());
}

std::vector<Canvas*> SortedRootCanvases() {
    std::vector<Canvas*> out;
    if (!eng::World::Exists()) return out;
    auto& v = CanvasList();
    // Has to run before the loop below, which dereferences every entry without a check.
    v.erase(std::remove_if(v.begin(), v.end(), [](auto& r) { return !r; }), v.end());
    const auto& roots = eng::World::Get().roots();
    std::vector<std::pair<Canvas*, size_t>> found;
    for (auto& r : v) {
        Canvas* c = r.get();
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        eng::GameObject* top = c->transform()->root()->gameObject();
        // Canvases with equal sortingOrder follow the order of their root objects; a root that
        // isn't found gets the end index and sorts last.
        size_t idx = size_t(std::find(roots.begin(), roots.end(), top) - roots.begin());
        found.push_back({c, idx});
    }
    // A stable sort keeps canvases under the same root, with equal sortingOrder, in the order they
    // were enabled.
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) {
        if (a.first->sortingOrder != b.first->sortingOrder) return a.first->sortingOrder < b.first->sortingOrder;
        return a.second < b.second;
    });
    for (auto& f : found) out.push_back(f.first);
    return out;
}

void LayoutPass::All() {
    for (Canvas* c : SortedRootCanvases()) {
        RectTransform* rt = RectOf(c);
        if (!rt) rt = c->gameObject()->AddComponent<RectTransform>();
        Node(rt, nullptr, c);
    }
}

void LayoutPass::Subtree(RectTransform* rt) {
    // Node reads the parent's rect and transform, so before the first full pass there is nothing
    // to build on and the call does nothing.
    if (!rt || !rt->laidOut_) return;
    RectTransform* p = rt->parentRect();
    if (!p || !p->laidOut_) return;
    Node(rt, p, rt->canvas());
}

// Lays out one node and then everything below it. A null parent marks a root canvas, whose
// RectTransform fields are overwritten from the screen on every pass.
void LayoutPass::Node(RectTransform* rt, RectTransform* parent, Canvas* canvas) {
    eng::Transform* tr = rt->transform();
    rt->canvas_ = canvas;
    if (!parent) {
        // The canvas itself covers the screen, scaled to canvas units.
        Vec2 screen = Screen::size();
        float sf = canvas->ComputedScaleFactor();
        Vec2 size = screen / sf;
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = size;
        rt->anchoredPosition = screen * 0.5f;
        rt->rect_ = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
        rt->toScreen_ = Affine2::TRS(screen * 0.5f, 0.f, {sf, sf});
        rt->anchorRef_ = {};
        // The Transform is written only when the canvas object has no parent; under a parent these
        // screen values would be taken as relative to it.
        if (!tr->parent()) {
            tr->setLocalPosition({screen.x * 0.5f, screen.y * 0.5f, 0.f});
            tr->setLocalScale({sf, sf, 1.f});
            tr->setLocalRotation(eng::Quat::Identity());
        }
    } else {
        const Rect& pr = parent->rect_;
        // A fitter sizes this rect from its content before the rect is computed.
        if (auto* fit = rt->GetComponent<ContentSizeFitter>(); fit && fit->enabled()) {
            for (int axis = 0; axis < 2; ++axis) {
                FitMode m = axis == 0 ? fit->horizontalFit : fit->verticalFit;
                if (m == FitMode::Unconstrained) continue;
                // Measured from the content's fields, since the children have not been laid out in
                // this pass yet. The anchor span is subtracted because the size formula below adds
                // it back.
                float want = m == FitMode::MinSize ? layout::MinSize(rt, axis) : layout::PreferredSize(rt, axis);
                float span = axis == 0 ? (rt->anchorMax.x - rt->anchorMin.x) * pr.width
                                       : (rt->anchorMax.y - rt->anchorMin.y) * pr.height;
                (axis == 0 ? rt->sizeDelta.x : rt->sizeDelta.y) = want - span;
            }
        }
        // Anchors become points in the parent's local space, whose origin is the parent's pivot.
        // For a parent 400 wide with a centred pivot, anchors 0 and 1 give -200 and 200; a
        // sizeDelta of -20 makes the rect 380 wide, and a pivot of 0.25 puts the reference at
        // -100.
        Vec2 amin{pr.x + rt->anchorMin.x * pr.width, pr.y + rt->anchorMin.y * pr.height};
        Vec2 amax{pr.x + rt->anchorMax.x * pr.width, pr.y + rt->anchorMax.y * pr.height};
        Vec2 size = (amax - amin) + rt->sizeDelta;
        Vec2 ref{amin.x + (amax.x - amin.x) * rt->pivot.x, amin.y + (amax.y - amin.y) * rt->pivot.y};
        // On the first pass synced_ is false, so anchoredPosition decides and an authored local
        // position is replaced. Later passes compare both values with what the previous pass
        // stored.
        eng::Vec3 lp = tr->localPosition();
        // Somebody moved the Transform (a tween, game code): adopt it, unless anchoredPosition
        // was written too, which wins.
        if (rt->synced_ && Near(rt->anchoredPosition, rt->lastAnchored_) && !Near(XY(lp), XY(rt->lastLocalPos_)))
            rt->anchoredPosition = XY(lp) - rt->anchorRef_;
        Vec2 pos = ref + rt->anchoredPosition;
        eng::Vec3 newLp{pos.x, pos.y, lp.z};
        // z is kept, and an unchanged position is not written again.
        if (!(Near(XY(lp), pos))) tr->setLocalPosition(newLp);
        rt->rect_ = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
        // Updated only after the adoption step above, which needs the previous reference to turn
        // the moved position into an offset.
        rt->anchorRef_ = ref;
        eng::Vec3 s = tr->localScale();
        rt->toScreen_ = parent->toScreen_ * Affine2::TRS(pos, ZAngle(tr->localRotation()), {s.x, s.y});
    }
    // The snapshot for the next pass's comparison. It must follow the writes above, or the
    // layout's own changes would look like moves from outside.
    rt->lastAnchored_ = rt->anchoredPosition;
    rt->lastLocalPos_ = tr->localPosition();
    rt->synced_ = true;
    rt->laidOut_ = true;

    // Widgets that drive their children's anchors do so before the children are laid out.
    if (auto* s = rt->GetComponent<Slider>()) s->UpdateVisuals();
    if (auto* s = rt->GetComponent<Scrollbar>()) s->UpdateVisuals();
    // Needs the rect computed above and writes the children's fields, which the loop below turns
    // into rects.
    Arrange(rt);

    for (eng::Transform* ch : tr->children()) {
        eng::GameObject* go = ch->gameObject();
        // Inactive children are passed over and keep the results of their last layout.
        if (!go->activeSelf() || go->isDestroying()) continue;
        RectTransform* crt = RectOf(go);
        if (!crt) crt = go->AddComponent<RectTransform>();  // a widget child authored without one
        Node(crt, rt, canvas);
    }
}

}  // namespace ui
