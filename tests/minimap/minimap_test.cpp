// The mini map: where markers land around the target, the rim, hiding and removal, and the
// top-down view camera.
#include <gtest/gtest.h>

#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/minimap/minimap.h"
#include "platform/minimap/register.h"
#include "platform/render/components.h"
#include "platform/render/register.h"
#include "platform/ui/register.h"
#include "platform/ui/ui.h"

namespace {

// Each test gets a fresh world holding a canvas, a map widget under it and a player that the map
// follows. The tests place objects and then either ask MapPoint for a position directly or call
// Refresh and read the item and its marker widget. The raw pointers refer to objects of this
// world, so they hold only while the world keeps those objects.
class MiniMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::RegisterEngineTypes();
        ui::RegisterUiTypes();
        render::RegisterRenderTypes();
        minimap::RegisterMiniMapTypes();
        eng::Time::Reset();
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
        mapObj = world.CreateObject("Map", canvas->transform());
        auto* rt = mapObj->AddComponent<ui::RectTransform>();
        // Half of 300 gives the map a radius of 150 canvas units, which the marker placement test
        // relies on.
        rt->sizeDelta = {300, 300};
        map = mapObj->AddComponent<minimap::MiniMap>();
        // The range is the distance from the centre to the rim: 20 m away gives 0.5 on the map, 40
        // m gives 1.
        map->range = 40.f;
        player = world.CreateObject("Player");
        map->target = player->transform();
    }
    eng::GameObject* At(const char* name, eng::Vec3 p) {
        eng::GameObject* go = world.CreateObject(name);
        go->transform()->setPosition(p);
        return go;
    }
    eng::World world;
    eng::GameObject* canvas = nullptr;
    eng::GameObject* mapObj = nullptr;
    minimap::MiniMap* map = nullptr;
    eng::GameObject* player = nullptr;
};

}  // namespace

TEST_F(MiniMapTest, PointsAreRelativeToTheTargetAndTurnWithItsFacing) {
    player->transform()->setPosition({10, 0, 10});
    eng::Vec2 ahead = map->MapPoint({10, 5, 30});  // 20 m north, height ignored
    EXPECT_NEAR(ahead.x, 0.f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    // A yaw of 90 degrees turns the facing from +z to +x. The point 20 m east is now straight
    // ahead (0, 0.5), and the point 20 m north moves to the left (-0.5).
    player->transform()->setEulerAngles({0, 90, 0});  // facing east (+x)
    eng::Vec2 east = map->MapPoint({30, 0, 10});
    EXPECT_NEAR(east.x, 0.f, 1e-4f);
    EXPECT_NEAR(east.y, 0.5f, 1e-4f) << "what the target faces is up";
    eng::Vec2 north = map->MapPoint({10, 0, 30});
    EXPECT_NEAR(north.x, -0.5f, 1e-4f) << "north is then on the left";
    // The player still faces east here, so 20 m east landing at x = 0.5 shows that the facing is
    // ignored and north stays up.
    map->rotateWithTarget = false;
    eng::Vec2 fixed = map->MapPoint({30, 0, 10});
    EXPECT_NEAR(fixed.x, 0.5f, 1e-5f);
    EXPECT_NEAR(fixed.y, 0.f, 1e-5f);
}

TEST_F(MiniMapTest, MarkersBeyondTheEdgeSitOnTheRimOrHide) {
    // At 80 m with a range of 40 m the point would lie at 2.0, twice the radius, so it has to be
    // pulled back to 1.
    eng::GameObject* far = At("Far", {0, 0, 80});
    map->AddItem(far, 0, {});
    map->Refresh();
    const auto* it = map->FindItem(far);
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->shown);
    EXPECT_TRUE(it->clamped);
    EXPECT_NEAR(it->mapPoint.y, 1.f, 1e-5f);
    map->clampToEdge = false;
    map->Refresh();
    EXPECT_FALSE(map->FindItem(far)->shown);
    // Hiding deactivates the marker widget; the item and its marker stay in the map for when the
    // object is in range again.
    EXPECT_FALSE(map->FindItem(far)->marker->activeSelf());
}

TEST_F(MiniMapTest, MarkerWidgetsAreMadeOnDemandAndPlacedInTheWidget) {
    eng::GameObject* e = At("Enemy", {20, 0, 0});
    minimap::MarkerStyle style;
    style.size = 24;
    style.color = {1, 0, 0, 1};
    map->rotateWithTarget = false;
    map->AddItem(e, 0, style);
    map->Refresh();
    // The marker is read after Refresh, which is the call that has to have made and placed it.
    eng::GameObject* m = map->FindItem(e)->marker.get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->transform()->parent(), mapObj->transform());
    auto* rt = ui::RectOf(m);
    EXPECT_NEAR(rt->anchoredPosition.x, 75.f, 1e-3f);  // half of the 150 canvas-unit radius
    EXPECT_EQ(rt->sizeDelta.x, 24.f);
    EXPECT_EQ(m->GetComponent<ui::Image>()->color, eng::Color(1, 0, 0, 1));
}

TEST_F(MiniMapTest, InactiveObjectsHideAndDestroyedOnesGoWithTheirMarkers) {
    eng::GameObject* a = At("A", {5, 0, 0});
    eng::GameObject* b = At("B", {-5, 0, 0});
    map->AddItem(a, 0, {});
    // Kind 70 differs from the 0 used for the other object, so CountOfKind can tell which of the
    // two has gone.
    map->AddItem(b, 70, {});
    map->AddItem(a, 0, {});  // a second add updates, it does not duplicate
    EXPECT_EQ(map->items().size(), 2u);
    map->Refresh();
    // The item disappears together with its object, so the marker is held here separately. The Ref
    // turns false once the marker object itself is destroyed.
    eng::Ref<eng::GameObject> markerB = map->FindItem(b)->marker;
    a->SetActive(false);
    world.Destroy(b);
    world.Step(1.f / 60);  // destruction at the end of the frame, then the next placement
    world.Step(1.f / 60);
    EXPECT_FALSE(map->FindItem(a)->shown);
    // The inactive object keeps its item and is merely not shown; the destroyed one loses its
    // item.
    EXPECT_EQ(map->items().size(), 1u);
    EXPECT_EQ(map->CountOfKind(70), 0);
    // The marker is destroyed in its turn after its object, so it gets one more frame before the
    // Ref is checked.
    world.Step(1.f / 60);
    EXPECT_FALSE(markerB);
    EXPECT_TRUE(map->RemoveItem(a));
    EXPECT_FALSE(map->RemoveItem(a));
    EXPECT_FALSE(map->AddItem(nullptr, 0, {}));
}

TEST_F(MiniMapTest, TheViewCameraHangsAboveTheTargetLookingDown) {
    eng::GameObject* camObj = world.CreateObject("MapCamera");
    auto* cam = camObj->AddComponent<render::Camera>();
    map->viewCamera = cam;
    map->height = 100.f;
    player->transform()->setPosition({3, 1, 4});
    map->Refresh();
    // The height is added to the target's own y: 1 + 100 = 101, while x and z are the target's.
    EXPECT_EQ(camObj->transform()->position(), eng::Vec3(3, 101, 4));
    EXPECT_EQ(camObj->transform()->forward(), eng::Vec3(0, -1, 0));
    EXPECT_TRUE(cam->orthographic);
    // The size comes from the map's range of 40; the test sets nothing on the camera itself.
    EXPECT_EQ(cam->orthographicSize, 40.f);
}

// The camera's picture is shown through a sprite the map owns: it goes with the map (a level
// loaded again and again does not pile up one sprite per load) and the image is left without it.
TEST_F(MiniMapTest, TheViewSpriteBelongsToTheMapAndGoesWithIt) {
    eng::GameObject* camObj = world.CreateObject("MapCamera");
    auto* cam = camObj->AddComponent<render::Camera>();
    cam->targetTexture = true;
    eng::GameObject* bgObj = world.CreateObject("View", canvas->transform());
    bgObj->AddComponent<ui::RectTransform>();
    auto* bg = bgObj->AddComponent<ui::Image>();
    eng::GameObject* viewMap = world.CreateObject("ViewMap", canvas->transform());
    // The object stays inactive until the camera and the image are assigned, because Awake reads
    // both. Added to an active object, the map would wake with neither.
    viewMap->SetActive(false);
    viewMap->AddComponent<ui::RectTransform>();
    auto* m = viewMap->AddComponent<minimap::MiniMap>();
    m->viewCamera = cam;
    m->background = bg;
    viewMap->SetActive(true);  // Awake: the image shows the camera's texture
    ASSERT_NE(bg->sprite, nullptr);
    EXPECT_EQ(bg->sprite->texture, cam->textureId());
    EXPECT_EQ(bg->sprite->width, float(cam->targetWidth));
    world.Destroy(viewMap);
    // The image sits on an object of its own, so it outlives the map and can still be read after
    // the destruction has run.
    world.Step(1.f / 60);
    EXPECT_EQ(bg->sprite, nullptr);
}
