// Camera maths (projection, screen and viewport points, rays) and which camera draws.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/draw2d.h"
#include "platform/render/register.h"
#include "platform/render/window.h"

using eng::Vec2;
using eng::Vec3;
using render::Camera;

namespace {

// The window size is fixed at 1280x720 without opening a window, and the expected pixels in the
// tests are worked out from it.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Time::Reset();
        render::RegisterRenderTypes();
        render::Window::SetHeadlessSize(1280, 720);
    }
    // The camera belongs to its object, and the object to the world. The pointer is good until
    // that object is destroyed.
    Camera* MakeCamera(const char* name, Vec3 pos, Vec3 euler) {
        eng::GameObject* go = world.CreateObject(name);
        go->transform()->setPosition(pos);
        go->transform()->setEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
    // GoogleTest builds a new fixture for each test, so each has its own world. The depth test
    // starts by expecting no camera at all, so a world must take its cameras along when it goes.
    eng::World world;
};

// The tolerance applies to each axis by itself, not to the distance between the points.
void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(CameraTest, WorldToScreenPointOfKnownPoints) {
    Camera* cam = MakeCamera("Cam", {0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 60;
    // Half of the 60 degree field of view, which is vertical: tan(30°) * 10 is about 5.77. The
    // side edges multiply that by 1280 / 720, giving about 10.26.
    const float edge = std::tan(30.f * eng::kDeg2Rad) * 10.f;  // top of the view at 10 m
    struct Case { Vec3 world; Vec3 screen; const char* what; };
    const Case cases[] = {
        {{0, 0, 10}, {640, 360, 10}, "straight ahead is the centre"},
        {{0, edge, 10}, {640, 0, 10}, "top edge of the field of view is y = 0 (y down)"},
        {{0, -edge, 10}, {640, 720, 10}, "bottom edge"},
        {{edge * 1280.f / 720.f, 0, 10}, {1280, 360, 10}, "right edge uses the aspect"},
        {{-edge * 1280.f / 720.f, 0, 10}, {0, 360, 10}, "left edge"},
        {{0, 0, 2}, {640, 360, 2}, "z is the distance in front"},
    };
    for (const Case& c : cases) ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 0.05f, c.what);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.f) << "behind the camera reads negative z";
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTripForEveryKindOfCamera) {
    struct Setup { Vec3 pos, euler; bool ortho; bool texture; };
    const Setup setups[] = {
        {{0, 0, 0}, {0, 0, 0}, false, false},
        {{3, 7, -2}, {25, 140, 0}, false, false},
        {{0, 100, 20}, {90, 0, 0}, true, false},    // the mini map's top-down camera
        {{-4, 2, 9}, {10, -30, 5}, false, true},     // renders into a 320x200 texture
    };
    // Some of these lie behind some cameras. The second setup faces mostly towards -z from z = -2,
    // so (0, 1, 12) has a negative depth there, and the round trip must hold all the same.
    const Vec3 points[] = {{0, 1, 12}, {5, -2, 30}, {-8, 0.5f, 4}, {1, 0, 20}};
    for (const Setup& s : setups) {
        Camera* cam = MakeCamera("Cam", s.pos, s.euler);
        cam->orthographic = s.ortho;
        cam->orthographicSize = 30;
        cam->farClipPlane = 500;
        if (s.texture) {
            // 320 / 200 is 1.6 while the window's 1280 / 720 is about 1.78, so the checks below
            // fail if a texture camera takes its shape from the window.
            cam->targetTexture = true;
            cam->targetWidth = 320;
            cam->targetHeight = 200;
            EXPECT_EQ(cam->pixelWidth(), 320);
            EXPECT_FLOAT_EQ(cam->aspect(), 1.6f);
        }
        for (Vec3 p : points) {
            Vec3 sp = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(sp), p, 2e-3f, "round trip");
            // The ray through the point's pixel passes through the point.
            render::Ray r = cam->ScreenPointToRay({sp.x, sp.y});
            // Projects the point onto the ray, which needs a direction of length 1. If the ray
            // misses the point, GetPoint returns the nearest place on its line and the comparison
            // fails. The value is negative for a point behind the camera.
            float along = Vec3::Dot(p - r.origin, r.direction);
            ExpectNear(r.GetPoint(along), p, 5e-3f, "ray");
            Vec3 vp = cam->WorldToViewportPoint(p);
            // A viewport point is a fraction of the picture, so 0.5 on the 320 wide texture is
            // pixel 160.
            EXPECT_NEAR(vp.x * float(cam->pixelWidth()), sp.x, 1e-2f);
        }
        world.Destroy(cam->gameObject());
        // The step lets the destruction finish before the next setup makes its camera.
        world.Step(1.f / 60.f);
    }
}

TEST_F(CameraTest, CentreRayLooksForwardAndProjectionMatchesClipSpace) {
    Camera* cam = MakeCamera("Cam", {1, 2, 3}, {0, 90, 0});  // looking along +x
    render::Ray r = cam->ViewportPointToRay({0.5f, 0.5f});
    ExpectNear(r.direction, {1, 0, 0}, 1e-4f, "centre ray");
    // A point on the near plane maps to clip depth -1, one on the far plane to +1.
    eng::Mat4 vp = cam->viewProjection();
    // The camera looks along +x, so its near and far planes are met by moving only x from its
    // position. With a perspective matrix the -1 and +1 appear only if MultiplyPoint divides by w.
    Vec3 nearP = vp.MultiplyPoint({1 + cam->nearClipPlane, 2, 3});
    Vec3 farP = vp.MultiplyPoint({1 + cam->farClipPlane, 2, 3});
    EXPECT_NEAR(nearP.z, -1.f, 1e-3f);
    EXPECT_NEAR(farP.z, 1.f, 1e-3f);
}

TEST_F(CameraTest, HighestDepthEnabledScreenCameraDraws) {
    // Both lookups give null when there is no camera, so callers have to check.
    EXPECT_EQ(Camera::screen(), nullptr);
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera("A", {}, {});
    Camera* b = MakeCamera("B", {}, {});
    Camera* map = MakeCamera("Map", {}, {});
    map->targetTexture = true;
    map->depth = 100;  // texture cameras never take the screen
    b->depth = 2;
    EXPECT_EQ(Camera::screen(), b);
    a->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), a) << "main is the tagged one even when another draws";
    b->setEnabled(false);
    // With b off, a draws at its default depth although the texture camera has depth 100.
    EXPECT_EQ(Camera::screen(), a);
    // The reveal camera takes over while it is active, and gives the screen back after.
    Camera* reveal = MakeCamera("Reveal", {}, {});
    EXPECT_EQ(Camera::screen(), reveal) << "equal depth: the one enabled last";
    // Switching off the object must free the screen just as switching off the component did for b.
    reveal->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::screen(), a);
    world.Destroy(a->gameObject());
    world.Step(1.f / 60.f);
    EXPECT_EQ(Camera::screen(), nullptr) << "the tagged camera is gone, the rest are off";
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, TargetTextureIdIsStableAndSized) {
    Camera* screen = MakeCamera("Screen", {}, {});
    // An id of 0 means the camera has no texture of its own.
    EXPECT_EQ(screen->textureId(), 0u);
    Camera* map = MakeCamera("Map", {}, {});
    map->targetTexture = true;
    map->targetWidth = 64;
    map->targetHeight = 32;
    map->backgroundColor = {1, 0, 0, 1};
    uint32_t id = map->textureId();
    ASSERT_NE(id, 0u);
    // Asking again must not make a new texture, as a widget may keep the id.
    EXPECT_EQ(map->textureId(), id);
    render::TextureData* td = render::TextureStore::Get(id);
    ASSERT_TRUE(td);
    EXPECT_EQ(td->width, 64);
    EXPECT_EQ(td->height, 32);
    // Four bytes a pixel: 64 * 32 * 4 = 8192.
    ASSERT_EQ(td->rgba.size(), 64u * 32u * 4u);
    EXPECT_EQ(td->rgba[0], 255) << "headless the texture shows the clear colour";
    EXPECT_EQ(td->rgba[1], 0);
}

}  // namespace
