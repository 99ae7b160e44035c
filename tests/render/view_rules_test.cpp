// The renderer's rules apart from GL: what a view culls, the scaled view's size and the blob
// shadow under a character.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/register.h"
#include "platform/render/view_rules.h"
#include "platform/render/window.h"

using eng::Vec3;
using render::Camera;
using render::Frustum;

namespace {

class FrustumTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Time::Reset();
        render::RegisterRenderTypes();
        render::Window::SetHeadlessSize(1280, 720);
    }
    Frustum Of(Camera* cam) {
        Frustum f;
        f.From(cam->viewProjection());
        return f;
    }
    Camera* MakeCamera(Vec3 pos, Vec3 euler) {
        eng::GameObject* go = world.CreateObject("Cam");
        go->transform()->setPosition(pos);
        go->transform()->setEulerAngles(euler);
        auto* c = go->AddComponent<Camera>();
        c->fieldOfView = 60;
        c->nearClipPlane = 0.3f;
        c->farClipPlane = 100;
        return c;
    }
    eng::World world;
};

TEST_F(FrustumTest, KeepsSpheresTouchingTheViewAndDropsOnlyThoseWhollyOutside) {
    Frustum f = Of(MakeCamera({0, 0, 0}, {0, 0, 0}));  // looking along +z
    // The left edge of the view at 10 m is at x = -tan(30 deg) * 10 * 16/9.
    const float edge = std::tan(30.f * eng::kDeg2Rad) * 10.f * 1280.f / 720.f;
    // A sphere's distance outside a side plane is measured along the plane's normal, which leans
    // back by the half angle: a sphere just past the edge by less than its radius is kept.
    const float lean = std::cos(std::atan(std::tan(30.f * eng::kDeg2Rad) * 1280.f / 720.f));
    struct Case { Vec3 c; float r; bool visible; const char* what; };
    const Case cases[] = {
        {{0, 0, 10}, 1, true, "straight ahead"},
        {{0, 0, -10}, 1, false, "behind the camera"},
        {{0, 0, -0.5f}, 1, true, "a sphere around the eye"},
        {{0, 0, 150}, 10, false, "past the far plane"},
        {{0, 0, 105}, 10, true, "crossing the far plane"},
        {{-edge - 0.5f, 0, 10}, 1, true, "just past the left edge, its radius still inside"},
        {{-edge - 3.f, 0, 10}, 1, false, "wholly left of the view"},
        {{-edge - 3.f, 0, 10}, 3.f * lean + 0.05f, true, "a larger sphere at the same place reaches in"},
        {{0, 40, 10}, 2, false, "far above the view"},
    };
    for (const Case& c : cases) EXPECT_EQ(f.Visible(c.c, c.r), c.visible) << c.what;
}

TEST_F(FrustumTest, TheMiniMapsTopDownBoxCullsByGroundArea) {
    Camera* cam = MakeCamera({0, 100, 0}, {90, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 45;
    cam->targetTexture = true;  // square, as the mini map's
    cam->targetWidth = cam->targetHeight = 256;
    cam->farClipPlane = 300;
    Frustum f = Of(cam);
    EXPECT_TRUE(f.Visible({40, 0, 20}, 1)) << "on the ground inside the map";
    EXPECT_TRUE(f.Visible({0, 0, 44.5f}, 1)) << "at the top edge";
    EXPECT_FALSE(f.Visible({0, 0, 60}, 5)) << "beyond the map's reach";
    EXPECT_FALSE(f.Visible({0, 150, 0}, 5)) << "above the camera";
}

TEST(ViewScaleTest, ScaledSizeIsRoundedClampedAndKeepsTheAspect) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int w, h; float scale; int ew, eh; const char* what; };
    const Case cases[] = {
        {1280, 720, 1.f, 1280, 720, "scale 1 is the window exactly"},
        {1280, 720, 0.75f, 960, 540, "three quarters each way"},
        {1281, 721, 0.75f, 961, 541, "odd sizes round to the nearest pixel"},
        {1280, 720, 0.05f, 320, 180, "scales below a quarter clamp to a quarter"},
        {1280, 720, 3.f, 1280, 720, "never larger than the window"},
        {1280, 720, nan, 1280, 720, "a broken scale draws at full size"},
        {0, 0, 0.75f, 1, 1, "a minimised window still gets a 1x1 target"},
    };
    for (const Case& c : cases) {
        render::ViewSize v = render::ScaledViewSize(c.w, c.h, c.scale);
        EXPECT_EQ(v.width, c.ew) << c.what;
        EXPECT_EQ(v.height, c.eh) << c.what;
        if (c.w > 0 && c.h > 0) {
            // The view is stretched over the whole window: its shape matches to within a pixel,
            // so what is under the pointer in window pixels is what the stretched view shows there.
            EXPECT_NEAR(float(v.width) / float(v.height) * float(c.h), float(c.w), float(c.w) / float(v.width) + 0.01f)
                << c.what;
        }
    }
    EXPECT_LT(render::ViewScaleForQuality(0), 1.f) << "low draws the scene smaller";
    EXPECT_EQ(render::ViewScaleForQuality(1), 1.f);
    EXPECT_EQ(render::ViewScaleForQuality(2), 1.f);
}

TEST(BlobShadowTest, SitsUnderTheHipsAndFadesAsTheFigureLiesDown) {
    struct Case { Vec3 hips, feet; bool drawn; const char* what; };
    const Case cases[] = {
        {{3, 0.95f, -2}, {3, 0, -2}, true, "standing"},
        {{3.2f, 10.6f, -2}, {3, 10, -2}, true, "crouched on a roof, the hips leaning forward"},
        {{3, 0.15f, -2}, {3, 0, -2}, false, "lying (a ragdoll): no disc"},
        {{3, -1, -2}, {3, 0, -2}, false, "hips below the feet"},
        {{3, std::numeric_limits<float>::quiet_NaN(), -2}, {3, 0, -2}, false, "a broken pose"},
    };
    for (const Case& c : cases) {
        render::BlobShadow b = render::BlobShadowFor(c.hips, c.feet);
        EXPECT_EQ(b.alpha > 0.f, c.drawn) << c.what;
        if (!c.drawn) continue;
        EXPECT_FLOAT_EQ(b.center.x, c.hips.x) << c.what << ": under the hips";
        EXPECT_FLOAT_EQ(b.center.z, c.hips.z) << c.what;
        EXPECT_GT(b.center.y, c.feet.y) << c.what << ": just above the ground";
        EXPECT_LT(b.center.y, c.feet.y + 0.1f) << c.what;
        EXPECT_LE(b.alpha, 0.5f) << c.what;
    }
    const render::BlobShadow stand = render::BlobShadowFor({0, 0.95f, 0}, {});
    const render::BlobShadow crouch = render::BlobShadowFor({0, 0.5f, 0}, {});
    EXPECT_GT(crouch.radius, stand.radius) << "lower hips spread the disc";
    EXPECT_LT(crouch.alpha, stand.alpha) << "and lighten it";
}

}  // namespace
