/*
 * Projects tracked world objects onto a HUD widget and keeps one marker widget for each. AddItem
 * only records an object and its look; the marker is built later, in Place. LateUpdate runs
 * Refresh, which moves the view camera, drops items whose object is gone, then places the rest.
 * MapPoint and PlaceCamera both work from `target`, `range` and FlatForward, so a change to the
 * projection has to be made in both or the markers drift off the picture.
 */
#include "platform/minimap/minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"

namespace minimap {

namespace {
// Facing of a transform flattened onto the ground; +z when it looks straight up or down.
eng::Vec3 FlatForward(const eng::Transform* t) {
    eng::Vec3 f = t->forward();
    f.y = 0;
    f = f.Normalized();
    // A unit vector has squared length 1, so 0.5 tells a real direction from one that vanished
    // when y was dropped.
    return f.SqrMagnitude() > 0.5f ? f : eng::Vec3::Forward();
}
}  // namespace

bool MiniMap::AddItem(eng::GameObject* go, int kind, const MarkerStyle& style) {
    if (!go) return false;
    for (Item& it : items_) {
        if (it.object.get() == go) {
            bool graphicChanged = it.style.graphic != style.graphic;
            it.kind = kind;
            it.style = style;
            // Only a new template needs a new marker, which the next Place builds; icon, colour
            // and size are applied again whenever a marker is shown.
            if (graphicChanged && it.marker) {
                eng::World::Get().Destroy(it.marker.get());
                it.marker = nullptr;
            }
            return true;
        }
    }
    Item it;
    it.object = go;
    it.kind = kind;
    it.style = style;
    items_.push_back(std::move(it));
    return true;
}

bool MiniMap::RemoveItem(eng::GameObject* go) {
    for (auto i = items_.begin(); i != items_.end(); ++i) {
        if (i->object.get() == go) {
            if (i->marker) eng::World::Get().Destroy(i->marker.get());
            items_.erase(i);
            return true;
        }
    }
    return false;
}

bool MiniMap::IsTracked(const eng::GameObject* go) const { return FindItem(go) != nullptr; }

const MiniMap::Item* MiniMap::FindItem(const eng::GameObject* go) const {
    // Without this, null could match an item whose object has been destroyed. The pointer returned
    // below goes stale once `items_` changes, which Refresh can also cause.
    if (!go) return nullptr;
    for (const Item& it : items_)
        if (it.object.get() == go) return &it;
    return nullptr;
}

int MiniMap::CountOfKind(int kind) const {
    int n = 0;
    // Destroyed objects stay in the list until the next Refresh, hence the test of `object`.
    for (const Item& it : items_)
        if (it.kind == kind && it.object) ++n;
    return n;
}

eng::Vec2 MiniMap::MapPoint(eng::Vec3 world) const {
    eng::Vec3 centre = target ? target->position() : eng::Vec3{};
    eng::Vec3 d = world - centre;
    d.y = 0;
    float r = range > 0.01f ? range : 0.01f;
    if (!rotateWithTarget || !target) return {d.x / r, d.z / r};
    // Projects the offset on the target's right and forward. With range 40 and the target at the
    // origin facing +x, `right` is (0, 0, -1): a point at (20, 0, 0) maps to (0, 0.5), straight
    // ahead, and (0, 0, -10) to (0.25, 0).
    eng::Vec3 f = FlatForward(target.get());
    eng::Vec3 right{f.z, 0, -f.x};
    return {eng::Vec3::Dot(d, right) / r, eng::Vec3::Dot(d, f) / r};
}

void MiniMap::Awake() {
    // Runs once, so both references must be set before Awake; the texture id and size are read
    // here and not refreshed later.
    if (viewCamera && background) {
        // The camera's texture as a sprite the background image can show.
        render::Camera* cam = viewCamera.get();
        auto s = std::make_unique<ui::Sprite>();
        s->name = "minimap-view-" + std::to_string(instanceId());
        s->texture = cam->textureId();
        s->x = 0;
        s->y = 0;
        s->width = float(cam->targetWidth);
        s->height = float(cam->targetHeight);
        s->nativeSize = {s->width, s->height};
        viewSprite_ = std::move(s);
        background->sprite = viewSprite_.get();
    }
}

void MiniMap::PlaceCamera() {
    render::Camera* cam = viewCamera.get();
    if (!cam) return;
    eng::Vec3 centre = target ? target->position() : eng::Vec3{};
    float yaw = 0;
    // Yaw is measured from +z towards +x: facing +z gives 0, facing +x gives 90 degrees.
    if (rotateWithTarget && target) {
        eng::Vec3 f = FlatForward(target.get());
        yaw = std::atan2(f.x, f.z) * eng::kRad2Deg;
    }
    cam->orthographic = true;
    cam->orthographicSize = range;
    cam->transform()->SetPositionAndRotation(centre + eng::Vec3{0, height, 0}, eng::Quat::Euler(90.f, yaw, 0.f));
}

void MiniMap::Place(Item& it, ui::RectTransform* self) {
    eng::GameObject* go = it.object.get();
    eng::Vec2 p = MapPoint(go->transform()->position());
    // The edge is at distance 1 in either measure. A point at (0.9, 0.9) is 1.27 away on a round
    // map, so clamping brings it to about (0.71, 0.71); on a square map it is 0.9 away and stays
    // put.
    float dist = round ? p.Magnitude() : std::max(std::fabs(p.x), std::fabs(p.y));
    bool inside = dist <= 1.f;
    bool show = go->activeInHierarchy() && (inside || clampToEdge);
    it.clamped = !inside && clampToEdge;
    if (it.clamped && dist > 0) p = p / dist;
    it.mapPoint = p;
    it.shown = show;

    if (!it.marker) {
        eng::World& w = eng::World::Get();
        eng::GameObject* m = nullptr;
        if (it.style.graphic) {
            m = w.Instantiate(*it.style.graphic, transform());
        } else {
            m = w.CreateObject("Marker " + go->name, transform());
            m->AddComponent<ui::RectTransform>();
            auto* img = m->AddComponent<ui::Image>();
            img->raycastTarget = false;
        }
        it.marker = m;
    }
    eng::GameObject* m = it.marker.get();
    if (m->activeSelf() != show) m->SetActive(show);
    if (!show) return;

    float half = 0;
    // Falls back to `sizeDelta` while the rect has no width. Both axes scale by half the width: at
    // width 200, a map point of (0.5, 0) lands 50 units right of the centre.
    if (self) half = self->rect().width > 0 ? self->rect().width * 0.5f : self->sizeDelta.x * 0.5f;
    if (ui::RectTransform* rt = ui::RectOf(m)) {
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->anchoredPosition = p * half;
        rt->sizeDelta = {it.style.size, it.style.size};
    }
    if (auto* img = m->GetComponent<ui::Image>()) {
        img->sprite = it.style.icon ? it.style.icon : ui::sprites::Get("circle");
        img->color = it.style.color;
    }
}

void MiniMap::Refresh() {
    PlaceCamera();
    // Drop items whose object was destroyed, with their markers.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [](Item& it) {
                                    // Markers are children of the widget, not of the tracked
                                    // object, so they must be destroyed explicitly. This pass has
                                    // to precede Place, which uses `object` without a null check.
                                    if (it.object) return false;
                                    if (it.marker) eng::World::Get().Destroy(it.marker.get());
                                    return true;
                                }),
                 items_.end());
    ui::RectTransform* self = ui::RectOf(gameObject());
    for (Item& it : items_) Place(it, self);
}

void MiniMap::LateUpdate() { Refresh(); }

void MiniMap::OnDestroy() {
    items_.clear();
    // The image holds a plain pointer to a sprite this map owns and may outlive it, so the pointer
    // is cleared, but only where it still refers to that sprite.
    if (ui::Image* bg = background.get(); bg && viewSprite_) {
        if (bg->sprite == viewSprite_.get()) bg->sprite = nullptr;
        if (bg->overrideSprite == viewSprite_.get()) bg->overrideSprite = nullptr;
    }
}

}  // namespace minimap
