#pragma once
// The mini map: a top-down view around a target (the player) with a marker for every tracked
// object.
//
// Put MiniMap on a HUD widget (an object with a RectTransform under a canvas). Each tracked
// object gets a marker image, a child of the widget made on demand, placed every LateUpdate where
// the object stands relative to the target: the widget's centre is the target, its half width is
// `range` metres, and with `rotateWithTarget` the target's facing points up. Markers beyond the
// edge sit on the rim (`clampToEdge`) or hide. A marker hides while its object is inactive and
// goes away with it when the object is destroyed.
//
// The view: an optional orthographic `viewCamera` is kept `height` metres above the target looking
// straight down, sized to show `range` metres, rendering into its own texture, which the optional
// `background` image shows under the markers. Without a camera the widget's own images are the
// background.
//
// Kinds are plain numbers: the game passes its marker kinds (enemy, player, pickup...) and the
// look of each marker with it; the package keeps no table of its own.
#include <memory>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"

namespace minimap {

// The look of one marker.
struct MarkerStyle {
    ui::Sprite* icon = nullptr;        // nullptr: a plain dot (the built-in "circle")
    eng::Color color{1, 1, 1, 1};
    float size = 20.f;                 // canvas units, width and height
    std::string info;                  // a line describing the marker (not drawn)
    eng::Prefab* graphic = nullptr;    // a template copied as the marker instead of an image
};

class MiniMap : public eng::Component {
public:
    eng::Ref<eng::Transform> target;       // the map's centre; nullptr: the world origin
    float height = 100.f;                  // metres above the target for the view camera
    float range = 40.f;                    // metres from the centre to the widget's edge
    bool rotateWithTarget = true;          // the target's facing points up on the map
    bool clampToEdge = true;               // out-of-range markers sit on the rim, else hide
    bool round = true;                     // the edge is a circle (else the widget's square)
    eng::Ref<render::Camera> viewCamera;   // optional top-down camera
    eng::Ref<ui::Image> background;        // optional image that shows the camera's texture

    // One tracked object.
    struct Item {
        eng::Ref<eng::GameObject> object;
        int kind = 0;
        MarkerStyle style;
        eng::Ref<eng::GameObject> marker;  // the marker widget, made on the first placement
        eng::Vec2 mapPoint;                // last placement: -1..1 of the half width, +y up
        bool shown = false;                // the marker was shown at the last placement
        bool clamped = false;              // it sat on the rim
    };

    // Starts tracking `go` (a second call for the same object updates its kind and look).
    // Returns false for a null object.
    bool AddItem(eng::GameObject* go, int kind, const MarkerStyle& style);
    // Stops tracking and removes its marker; false when it was not tracked.
    bool RemoveItem(eng::GameObject* go);
    bool IsTracked(const eng::GameObject* go) const;
    const Item* FindItem(const eng::GameObject* go) const;
    const std::vector<Item>& items() const { return items_; }
    // Number of tracked objects of a kind (still alive).
    int CountOfKind(int kind) const;

    // Where a world point falls on the map: -1..1 of the half width from the centre, +y up,
    // before any clamping.
    eng::Vec2 MapPoint(eng::Vec3 world) const;
    // Places the camera and every marker now (LateUpdate does it each frame).
    void Refresh();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(MiniMap, (eng::Component),
                         (target, height, range, rotateWithTarget, clampToEdge, round, viewCamera,
                          background, Refresh),
                         (), ())

private:
    void Place(Item& it, ui::RectTransform* self);
    void PlaceCamera();
    std::vector<Item> items_;
    // The camera's texture as a sprite: this map's own, not a process-wide asset, so a level
    // loaded again and again does not pile up one per load.
    std::unique_ptr<ui::Sprite> viewSprite_;
};

}  // namespace minimap
