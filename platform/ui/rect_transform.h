#pragma once
// Widget rectangles: the screen, canvases, rect transforms, canvas groups and clipping.
//
// Spaces (all 2D):
//  * Screen space: window pixels, origin at the bottom-left, y up (the same as input's pointer
//    positions). The toolkit flips to the renderer's top-left pixels only when it fills the
//    draw list.
//  * Canvas units: a canvas maps them to pixels with its scale factor (1920x1080 reference
//    resolution by default), so a layout authored for one resolution fits others.
//  * A widget's local space: canvas units (times any Transform scale on the way), origin at
//    the widget's pivot, y up.
//
// A widget object carries a RectTransform beside its Transform. The layout pass computes each
// rect from its parent's rect, the anchors, the pivot, anchoredPosition and sizeDelta (as the
// level designer knows them), and keeps the Transform in step: the Transform's local position
// is the pivot's position in the parent's local space, so Transform::position() of a widget
// under a top-level canvas is its pivot in screen pixels, and a tween of localPosition,
// localScale or localRotation (z) moves, scales or turns the widget. When both anchoredPosition
// and the Transform's localPosition were changed since the last pass, anchoredPosition wins.
//
// The layout pass runs at the start of every frame (EventSystem::BeginFrame) and before drawing;
// Canvas::ForceUpdateCanvases() runs it at once (tests, code that reads a rect right after
// changing it). Rects read between passes are those of the last pass.
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace ui {

using eng::Color;
using eng::Vec2;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y = the minimum corner
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect& o) const = default;
    static Rect MinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
    static Rect Intersect(const Rect& a, const Rect& b);
};

// 2D affine map p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const;  // this after o
    Affine2 Inverse() const;                    // identity-safe: a degenerate map inverts to zero
    static Affine2 TRS(Vec2 t, float radians, Vec2 s);
};

// The screen the UI lays out for, in window units (those of mouse events). With a window it
// follows render::Window's size; headless it is 1280x720 unless the environment variable
// CORVENTA_SCREEN ("1920x1080") says otherwise. SetSize fixes it (tests, --screen).
struct Screen {
    static int width();
    static int height();
    static Vec2 size() { return {float(width()), float(height())}; }
    // Fixes the size (w, h > 0); SetSize(0, 0) goes back to following the window/setting.
    static void SetSize(int w, int h);
};

class Canvas;
class RectTransform;
namespace layout {
float PreferredSize(RectTransform* rt, int axis);
}

class RectTransform : public eng::Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};   // fractions of the parent rect, (0, 0) bottom-left
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{};      // pivot offset from the anchor reference point, canvas units
    Vec2 sizeDelta{100.f, 100.f}; // size minus the anchors' span, canvas units
    Vec2 pivot{0.5f, 0.5f};       // fractions of the own rect

    // ---- results of the last layout pass ----
    // Own rect in local space (relative to the pivot): x = -pivot.x * width, ...
    Rect rect() const { return rect_; }
    Vec2 size() const { return rect_.size(); }
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec2 out[4]) const;
    // Axis-aligned bounds of the corners, screen pixels.
    Rect ScreenRect() const;
    // The rect in canvas units from the canvas's bottom-left corner (axis-aligned bounds).
    Rect CanvasRect() const;
    Vec2 ScreenPosition() const { return toScreen_.Apply({0, 0}); }  // the pivot, pixels
    // Moves anchoredPosition so the pivot lands on a screen point (takes effect at once).
    void SetScreenPosition(Vec2 px);
    // Same as writing the field (for generic code such as tweens).
    void setAnchoredPosition(Vec2 p) { anchoredPosition = p; }
    bool ContainsScreenPoint(Vec2 px) const;
    Vec2 ScreenToLocal(Vec2 px) const { return toScreen_.Inverse().Apply(px); }
    Vec2 LocalToScreen(Vec2 local) const { return toScreen_.Apply(local); }
    const Affine2& localToScreen() const { return toScreen_; }
    // Sets sizeDelta so the rect has this size along x (0) or y (1) with the current anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Stretches over the whole parent (anchors 0..1, no offsets).
    void StretchToParent();
    Canvas* canvas() const { return canvas_.get(); }
    RectTransform* parentRect() const;
    bool laidOut() const { return laidOut_; }  // false until a canvas above it was laid out

    BOOST_DESCRIBE_CLASS(RectTransform, (), (anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot), (), ())

private:
    friend struct LayoutPass;
    friend class EventSystem;
    friend float layout::PreferredSize(RectTransform*, int);
    Rect rect_{};
    Affine2 toScreen_{};
    Vec2 anchorRef_{};            // anchor reference point in the parent's local space
    Vec2 lastAnchored_{};
    eng::Vec3 lastLocalPos_{};
    bool synced_ = false;         // lastAnchored_/lastLocalPos_ are from a pass
    bool laidOut_ = false;
    Vec2 authoredSize_{};         // size before a layout group first sized it
    bool authoredSet_ = false;
    eng::Ref<Canvas> canvas_;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
BOOST_DESCRIBE_ENUM(ScaleMode, ConstantPixelSize, ScaleWithScreenSize)

// The player's UI scale and the rule that keeps a scaled layout on the screen.
//
// Every root canvas multiplies its scale factor by the process-wide UI scale, so each widget
// grows or shrinks about its anchors: the canvas covers the screen in fewer (or more) canvas
// units, corner widgets keep their offsets from their corners in canvas units, centred widgets
// stay centred, stretched ones keep stretching, and hit testing (which goes through the same
// rect transforms) matches what is drawn.
//
// A bigger scale leaves fewer canvas units on the screen, and a layout made for the reference
// resolution stops fitting: a centred panel runs off the edges, and the widgets of one corner
// grow into those of the next. So a scale above 1 is reduced, per canvas, to the largest at
// which (1) no shown top-level widget (an active direct child of the canvas, or a child of one
// that just stretches over the whole canvas, like a dialog's backdrop) that is inside the
// screen at scale 1 reaches past an edge, and (2) no two shown top-level widgets that are apart
// at scale 1 come to overlap. A widget drawn over an earlier one at scale 1 (a briefing or
// dialog over the HUD, the hit marker on the crosshair) or stretched over the whole canvas is a
// cover: it only has to stay on the screen. The scale never goes below 1, and a scale at or
// below 1 is used as asked (it only adds room). The fit is worked out again
// when the request, the screen or the set of shown top-level widgets changes (a panel opening
// may change it), not when a widget merely moves (tweens do not make it jump).
struct UiScale {
    static constexpr float kMin = 0.5f, kMax = 4.f;
    // Sets the requested scale (clamped to kMin..kMax; non-finite means 1). Takes effect at the
    // next layout pass (Canvas::ForceUpdateCanvases() for at once).
    static void Set(float requested);
    static float Get();

    // A top-level widget's rect in canvas units from the canvas's bottom-left corner, as a
    // function of the canvas's size C on each axis: lo = loC * C + lo0, hi = hiC * C + hi0.
    struct Box {
        Vec2 loC, lo0, hiC, hi0;
    };
    // The rect of a top-level widget from its anchors, pivot, anchoredPosition, sizeDelta and
    // Transform scale (rotation and layout groups are not counted).
    static Box BoxOf(const RectTransform& rt);
    // The scale a canvas gets for `requested` (above), given its shown top-level widgets in
    // drawing order and `unitsAtOne`, the screen in canvas units at scale 1.
    static float Fit(float requested, const std::vector<Box>& boxes, Vec2 unitsAtOne);
};

// Root of a widget tree, drawn over the 3D view. Put it on a top-level object with a
// RectTransform (added on Awake when missing). A canvas below another canvas is drawn as part of
// the outer one (its own settings are ignored). Canvases draw in `sortingOrder` (higher on top;
// equal orders by the order of the top-level objects).
class Canvas : public eng::Component {
public:
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920.f, 1080.f};
    float matchWidthOrHeight = 0.5f;  // 0 = fit width, 1 = fit height, between: log blend
    float scaleFactor = 1.f;          // pixels per canvas unit with ConstantPixelSize
    bool uiScaled = true;             // false: the UI scale (UiScale) leaves this canvas alone

    // Pixels per canvas unit for the current screen, the UI scale included.
    float ComputedScaleFactor() const;
    // The same without the UI scale.
    float BaseScaleFactor() const;
    // The UI scale this canvas gets on the current screen (UiScale::Fit of the requested one).
    float EffectiveUiScale() const;
    Vec2 canvasSize() const;            // the screen in canvas units
    bool isRootCanvas() const;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Lays out every canvas now.
    static void ForceUpdateCanvases();

    BOOST_DESCRIBE_CLASS(Canvas, (), (sortingOrder, scaleMode, referenceResolution, matchWidthOrHeight, scaleFactor,
                                  uiScaled), (), ())

private:
    // The last fit and what it was worked out for.
    mutable float fitScale_ = 1.f, fitRequested_ = 0.f;
    mutable Vec2 fitScreen_{};
    mutable size_t fitShown_ = 0;
};

// Fades and gates a subtree: alpha multiplies every graphic below; `interactable` false makes
// every selectable below not interactable; `blocksRaycasts` false lets pointers pass through.
class CanvasGroup : public eng::Component {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    BOOST_DESCRIBE_CLASS(CanvasGroup, (), (alpha, interactable, blocksRaycasts, ignoreParentGroups), (), ())
};

// Clips drawing and hit testing of the subtree to this object's rect (axis-aligned bounds).
class RectMask2D : public eng::Component {
public:
    BOOST_DESCRIBE_CLASS(RectMask2D, (), (), (), ())
};

// The RectTransform of an object, or nullptr.
RectTransform* RectOf(const eng::GameObject* go);
RectTransform* RectOf(const eng::Component* c);

// Effective CanvasGroup alpha / interactable / raycast blocking at an object (walks parents).
float GroupAlpha(const eng::GameObject* go);
bool GroupInteractable(const eng::GameObject* go);
bool GroupBlocksRaycasts(const eng::GameObject* go);

}  // namespace ui
