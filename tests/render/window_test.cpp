// A real window and GL context: runs where a display is available (xvfb-run in CI), skips
// otherwise. Reads the frame back to check what reaches the screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/draw2d.h"
#include "platform/render/register.h"
#include "platform/render/render_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/sample_scene.h"
#include "platform/render/screenshot.h"

namespace fs = std::filesystem;
using eng::Color;
using eng::Vec3;
using namespace render;

namespace {

// Each test fills the world and the UI draw list, calls Frame to draw and copy the result into px,
// then checks single pixels with At. Most coordinates are fixed numbers, so they hold only for the
// 320 by 240 window opened in SetUp.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once and the test body does not run, but TearDown still
        // does. It must therefore cope with a world that was never made.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run for the window tests";
        eng::Time::Reset();
        RegisterRenderTypes();
        world = std::make_unique<eng::World>();
        world->headless = false;
        WindowOptions o;
        o.width = 320;
        o.height = 240;
        o.vsync = false;
        o.resizable = false;
        rs = RenderSystem::Install(*world, o);
        if (!rs->hasGL()) GTEST_SKIP() << "a display is set but no GL 3.3 window opens";
        // The list is reached through a free function and is not a member of the world, so it is
        // emptied before and after each test. Quads left by one test would otherwise show up in
        // the next.
        FrameDrawList().Clear();
    }
    void TearDown() override {
        FrameDrawList().Clear();
        world.reset();
    }
    // Unlit by default, so a pixel can be compared directly with the material colour. Tests about
    // light or shadow pass false. The scale is the full edge length: centre y -0.5 with height 1
    // puts the top face at y 0.
    eng::GameObject* Box(Vec3 pos, Vec3 scale, Color c, bool unlit = true) {
        eng::GameObject* go = world->CreateObject("Box");
        go->transform()->setPosition(pos);
        go->transform()->setLocalScale(scale);
        auto* mr = go->AddComponent<MeshRenderer>();
        mr->material.color = c;
        mr->material.unlit = unlit;
        return go;
    }
    // The clear colour is solid black, so a pixel no mesh covers has a known value. The position
    // is set before LookAt because the direction is worked out from it.
    Camera* ScreenCamera(Vec3 pos, Vec3 lookAt) {
        eng::GameObject* go = world->CreateObject("Cam");
        go->transform()->setPosition(pos);
        go->transform()->LookAt(lookAt);
        auto* c = go->AddComponent<Camera>();
        c->clearFlags = CameraClear::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        return c;
    }
    // Draws the current state and reads pixel (x, y) from the top left.
    void Frame() {
        // ReadPixels sets w, h and px together, so Frame has to run before At; until then px is
        // empty.
        rs->DrawFrame();
        ASSERT_TRUE(rs->ReadPixels(w, h, px));
    }
    // Four bytes per pixel, rows from the top, no range check: x must be below w and y below h. In
    // a 320 wide frame, (160, 120) starts at byte (120 * 320 + 160) * 4 = 154240. Alpha is not
    // read but set to 1.
    Color At(int x, int y) const {
        const uint8_t* p = &px[size_t((y * w + x) * 4)];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    std::unique_ptr<eng::World> world;
    RenderSystem* rs = nullptr;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

// The tolerance of 0.06 is about 15 of 255 levels, enough for rounding in blending. Alpha is not
// compared.
void ExpectColor(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 0.06f) << what;
    EXPECT_NEAR(got.g, want.g, 0.06f) << what;
    EXPECT_NEAR(got.b, want.b, 0.06f) << what;
}

TEST_F(WindowTest, MeshesFaceOutwardsAndCameraSeesWhatItShould) {
    ScreenCamera({0, 0, 0}, {0, 0, 1});
    // The settings are shared and SetUp does not reset them, so the defaults are assigned first to
    // drop what an earlier test changed. Fog is then turned off because it would tint the expected
    // colours.
    RenderSettings::Current() = RenderSettings{};
    RenderSettings::Current().fog = false;
    Box({0, 0, 5}, {2, 2, 2}, {1, 0, 0, 1});
    Box({0, 0, -5}, {2, 2, 2}, {0, 1, 0, 1});  // behind the camera
    // A box around the camera is seen from inside: its faces must be culled away.
    Box({0, 0, 0}, {0.8f, 0.8f, 0.8f}, {0, 0, 1, 1});
    Frame();
    ASSERT_EQ(w, 320);
    // The inside walls of the blue box are only 0.4 from the camera, while the red face starts at
    // z 4. If back faces were drawn, this pixel would be blue.
    ExpectColor(At(160, 120), {1, 0, 0, 1}, "the red box ahead fills the centre");
    ExpectColor(At(5, 5), {0, 0, 0, 1}, "corners show the clear colour");
    EXPECT_GT(rs->lastFrame().culled, 0) << "the box behind is culled";
}

TEST_F(WindowTest, TextureCameraFeedsTheUiUpright) {
    // A texture camera looking at red above blue; the UI shows its image over the whole window.
    eng::GameObject* camObj = world->CreateObject("MapCam");
    // The camera is not rotated, so it looks along +z at the two boxes. There is no screen camera
    // in this test; the red and blue can reach the window only through the UI quad.
    camObj->transform()->setPosition({100, 0, 0});
    auto* map = camObj->AddComponent<Camera>();
    map->targetTexture = true;
    map->targetWidth = 64;
    map->targetHeight = 64;
    map->orthographic = true;
    map->orthographicSize = 1;
    map->clearFlags = CameraClear::SolidColor;
    map->backgroundColor = {0, 0, 0, 1};
    // Red covers y 0 to 1 and blue y -1 to 0, so they meet at the camera's height and the seam
    // falls in the middle of the image.
    Box({100, 0.5f, 5}, {2, 1, 1}, {1, 0, 0, 1});
    Box({100, -0.5f, 5}, {2, 1, 1}, {0, 0, 1, 1});
    DrawList& dl = FrameDrawList();
    // Each vertex is x, y, u, v and a packed colour. v is 0 at the top edge, so an image stored
    // the other way up would swap red and blue in the checks below.
    dl.vertices = {{0, 0, 0, 0, 0xFFFFFFFFu}, {320, 0, 1, 0, 0xFFFFFFFFu}, {320, 240, 1, 1, 0xFFFFFFFFu},
                   {0, 240, 0, 1, 0xFFFFFFFFu}};
    dl.indices = {0, 1, 2, 0, 2, 3};
    // A command holds texture, first index, index count and clip rectangle; an empty rectangle
    // means no clipping. The texture id is asked for here before any frame has been drawn.
    dl.cmds = {{map->textureId(), 0, 6, {}}};
    Frame();
    ExpectColor(At(160, 40), {1, 0, 0, 1}, "top of the texture at the top of the window");
    ExpectColor(At(160, 200), {0, 0, 1, 1}, "bottom at the bottom");
}

TEST_F(WindowTest, UiCommandsAreClippedAndBlended) {
    DrawList& dl = FrameDrawList();
    auto quad = [&](float x, float y, float qw, float qh, uint32_t rgba, ClipRect clip) {
        // Both offsets are taken before anything is appended. The second quad gets b = 4 and off =
        // 6, so its indices are 4, 5, 6, 4, 6, 7. Colours are packed with alpha in the top byte
        // and red in the lowest.
        uint32_t b = uint32_t(dl.vertices.size()), off = uint32_t(dl.indices.size());
        dl.vertices.push_back({x, y, 0, 0, rgba});
        dl.vertices.push_back({x + qw, y, 1, 0, rgba});
        dl.vertices.push_back({x + qw, y + qh, 1, 1, rgba});
        dl.vertices.push_back({x, y + qh, 0, 1, rgba});
        dl.indices.insert(dl.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        dl.cmds.push_back({0, off, 6, clip});
    };
    quad(0, 0, 320, 240, 0xFFFFFFFFu, {0, 0, 100, 50});     // white, clipped to the top-left corner
    quad(200, 100, 100, 100, 0x800000FFu, {});               // half-transparent red
    quad(0, 0, 320, 240, 0x000000FFu, {});                   // a faded-out overlay: not drawn at all
    // It asks for 600 indices while the list holds 18.
    dl.cmds.push_back({0, 0, 600, {}});                      // out of range: skipped, not read
    Frame();
    // Four commands are queued; the one with zero alpha and the one out of range are not counted.
    EXPECT_EQ(rs->lastFrame().uiCommands, 2) << "only the visible commands are drawn";
    ExpectColor(At(50, 25), {1, 1, 1, 1}, "inside the clip rect");
    ExpectColor(At(150, 25), {0.08f, 0.08f, 0.09f, 1}, "outside the clip rect");
    // Alpha 0x80 is 128 / 255, about 0.5. Red becomes 0.5 + 0.08 * 0.5 = 0.54, green 0.08 * 0.5 =
    // 0.04 and blue 0.09 * 0.5 = 0.045.
    ExpectColor(At(250, 150), {0.54f, 0.04f, 0.045f, 1}, "blended over the background");
    // An index past the vertices: the list is refused rather than read out of bounds.
    eng::Log::SetCapture(true);
    // The quads of the first frame are still in the list, with 12 vertices, so 99 is past the end.
    // Capture is switched on before the frame so that the message can be found afterwards.
    dl.indices[2] = 99;
    Frame();
    ExpectColor(At(50, 25), {0.08f, 0.08f, 0.09f, 1}, "refused list draws nothing");
    EXPECT_TRUE(eng::Log::Seen("UI draw list"));
    eng::Log::SetCapture(false);
}

TEST_F(WindowTest, ShadowsDarkenWhatTheSunCannotSee) {
    Camera* cam = ScreenCamera({0, 12, -12}, {0, 0, 0});
    RenderSettings::Current() = RenderSettings{};
    RenderSettings::Current().fog = false;
    eng::GameObject* sun = world->CreateObject("Sun");
    sun->transform()->setEulerAngles({90, 0, 0});  // straight down
    sun->AddComponent<Light>();
    eng::GameObject* ground = Box({0, -0.5f, 0}, {30, 1, 30}, {0.8f, 0.8f, 0.8f, 1}, false);
    (void)ground;
    // With the sun overhead the shadow covers x -5.5 to -2.5 and z -1.5 to 1.5.
    Box({-4, 4, 0}, {3, 0.5f, 3}, {0.8f, 0.8f, 0.8f, 1}, false);  // a roof casting onto (-4, 0, 0)
    Frame();  // the first frame: textures are uploaded while the shadow map is bound
    // The line of sight to this point passes the roof's height at about z -3.5, in front of its
    // edge at -1.5, so the camera sees the shaded ground and not the roof. The lit point mirrors
    // it in x.
    Vec3 shaded = cam->WorldToScreenPoint({-4, 0, 0.8f});
    Vec3 lit = cam->WorldToScreenPoint({4, 0, 0.8f});
    float dark = At(int(shaded.x), int(shaded.y)).g, bright = At(int(lit.x), int(lit.y)).g;
    EXPECT_LT(dark, bright * 0.7f) << "shadowed " << dark << " lit " << bright << " at " << shaded.x << "," << shaded.y;
    SetQualityLevel(0);  // Low: no shadows, lit per vertex
    eng::Log::SetCapture(true);
    Frame();
    EXPECT_FALSE(eng::Log::Seen("Render: shader")) << "the vertex-lit program compiles";
    eng::Log::SetCapture(false);
    // The camera has not moved, so the same two pixels are read again. Without shadows both must
    // now be equally bright.
    EXPECT_NEAR(At(int(shaded.x), int(shaded.y)).g, At(int(lit.x), int(lit.y)).g, 0.03f);
    // Lit from straight above: the ground is bright, the roof's edge facing sideways is not.
    EXPECT_GT(bright, 0.5f);
    EXPECT_NEAR(At(int(lit.x), int(lit.y)).g, bright, 0.08f) << "vertex lighting matches per-pixel on a flat face";
    // The quality level outlasts the test and SetUp does not set it, so level 1 is put back for
    // the tests that follow.
    SetQualityLevel(1);
}

TEST_F(WindowTest, SkyFillsOnlyWhatNoMeshCovers) {
    ScreenCamera({0, 0, 0}, {0, 0, 1})->clearFlags = CameraClear::Skybox;
    RenderSettings::Current() = RenderSettings{};
    RenderSettings::Current().fog = false;
    // Top and bottom get the same blue, so the expected sky colour does not depend on the height
    // of the pixel.
    RenderSettings::Current().skyTop = {0, 0, 1, 1};
    RenderSettings::Current().skyBottom = {0, 0, 1, 1};
    Box({0, 0, 5}, {2, 2, 2}, {1, 0, 0, 1});
    Frame();
    ExpectColor(At(160, 120), {1, 0, 0, 1}, "the box drawn before the sky stays in front of it");
    ExpectColor(At(5, 5), {0, 0, 1, 1}, "the sky behind");
}

TEST_F(WindowTest, AFullWindowOverlayLooksTheSameFoldedIntoTheFrame) {
    ScreenCamera({0, 0, 0}, {0, 0, 1});
    RenderSettings::Current() = RenderSettings{};
    RenderSettings::Current().fog = false;
    Box({0, 0, 5}, {2, 2, 2}, {0, 0, 1, 1});
    DrawList& dl = FrameDrawList();
    auto quad = [&](float x, float y, float qw, float qh, uint32_t rgba) {
        uint32_t b = uint32_t(dl.vertices.size()), off = uint32_t(dl.indices.size());
        dl.vertices.push_back({x, y, 0, 0, rgba});
        dl.vertices.push_back({x + qw, y, 1, 0, rgba});
        dl.vertices.push_back({x + qw, y + qh, 1, 1, rgba});
        dl.vertices.push_back({x, y + qh, 0, 1, rgba});
        dl.indices.insert(dl.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        dl.cmds.push_back({0, off, 6, {}});
    };
    // The order matters: panel first, then flash. The other way round the panel's pixel would be
    // (0.75, 0.5, 0.5).
    quad(10, 10, 60, 40, 0x80FFFFFFu);        // a half-transparent white panel
    quad(0, 0, 320, 240, 0x800000FFu);        // a half-red flash over everything
    Frame();
    ExpectColor(At(160, 120), {0.5f, 0, 0.5f, 1}, "the blue box under the flash");
    ExpectColor(At(300, 230), {0.5f, 0, 0, 1}, "the black background under the flash");
    // White at half alpha over black gives 0.5 in each channel. The half-red flash then gives 0.5
    // + 0.25 = 0.75 red and 0.25 for green and blue.
    ExpectColor(At(40, 30), {0.75f, 0.25f, 0.25f, 1}, "the panel, blended, then the flash");
    EXPECT_EQ(rs->lastFrame().uiCommands, 1) << "the flash itself is not drawn as a quad";
}

TEST_F(WindowTest, LowPresetPutsADiscUnderEachFigureInsteadOfAShadowMap) {
    ScreenCamera({0, 8, -1}, {0, 0, 0});
    RenderSettings::Current() = RenderSettings{};
    // The ground is unlit, so a darker spot on it comes from the disc and not from shading.
    Box({0, -0.5f, 0}, {30, 1, 30}, {0.8f, 0.8f, 0.8f, 1});
    // A figure's root at the feet and its hips joint, the hip box too small to hide the disc.
    auto figure = [&](Vec3 feet, int layer) {
        eng::GameObject* root = world->CreateObject("Figure");
        root->transform()->setPosition(feet);
        eng::GameObject* hips = world->CreateObject("Hips");
        hips->transform()->SetParent(root->transform(), false);
        hips->transform()->setLocalPosition({0, 0.95f, 0});
        hips->transform()->setLocalScale({0.01f, 0.01f, 0.01f});
        hips->layer = layer;
        hips->AddComponent<MeshRenderer>()->mesh = "humanoid.hips";
    };
    figure({-2, 0, 0}, 0);
    figure({2, 0, 0}, 5);
    Camera* cam = Camera::screen();
    // Clears bit 5 and leaves the other layers visible. The layer is set on the hips, the object
    // that carries the renderer.
    cam->cullingMask = ~(1 << 5);  // the second figure is on a layer this camera does not show
    SetQualityLevel(0);
    Frame();
    // The level goes back right after the frame; the checks below read the stored pixels and no
    // longer depend on it.
    SetQualityLevel(1);
    Vec3 under = cam->WorldToScreenPoint({-2, 0, 0}), bare = cam->WorldToScreenPoint({-2, 0, 1.5f});
    Vec3 hidden = cam->WorldToScreenPoint({2, 0, 0});
    const float dark = At(int(under.x), int(under.y)).g, ground = At(int(bare.x), int(bare.y)).g;
    EXPECT_LT(dark, ground * 0.7f) << "the disc darkens the ground under the figure";
    EXPECT_GT(dark, ground * 0.3f) << "softly, not black";
    EXPECT_NEAR(At(int(hidden.x), int(hidden.y)).g, ground, 0.03f) << "no disc for a figure the camera does not show";
}

TEST_F(WindowTest, EventsReachListenersAndQuitIsFlagged) {
    int seen = 0;
    // Counts user events only, since the window may send events of its own. The lambda holds a
    // reference to a local variable, so it must be removed before the test ends.
    int id = Window::AddEventListener([&](const SDL_Event& e) { if (e.type == SDL_USEREVENT) ++seen; });
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    // SDL copies the event into its queue, so the same variable can be pushed again later.
    // Listeners hear it during the next Step.
    SDL_PushEvent(&e);
    world->Step(1.f / 60.f);
    EXPECT_EQ(seen, 1);
    Window::RemoveEventListener(id);
    SDL_PushEvent(&e);
    world->Step(1.f / 60.f);
    EXPECT_EQ(seen, 1) << "removed listeners hear nothing";
    EXPECT_FALSE(rs->window()->quitRequested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    world->Step(1.f / 60.f);
    EXPECT_TRUE(rs->window()->quitRequested());
    EXPECT_EQ(Window::ScreenWidth(), 320);
    EXPECT_GE(rs->window()->dpiScale(), 1.f);
}

TEST_F(WindowTest, SampleSceneScreenshotIsNotBlank) {
    SampleScene s = BuildSampleScene(*world, 10, 2);
    uint32_t map = s.mapCamera->GetComponent<Camera>()->textureId();
    for (int f = 0; f < 5; ++f) {
        // The HUD is filled before Step because Step itself draws the frame here; DrawFrame is not
        // called in this test.
        FillSampleHud(f, Window::ScreenWidth(), Window::ScreenHeight(), map);
        world->Step(1.f / 60.f);
    }
    fs::path shot = fs::path(CORVENTA_BINARY_DIR) / "render_sample.png";
    ASSERT_TRUE(SaveScreenshot(shot.string()));
    ImageCheck c = CheckImage(shot.string());
    EXPECT_FALSE(c.blank) << c.problem;
    EXPECT_EQ(c.width, 320);
    EXPECT_GT(rs->lastFrame().meshInstances, 20);
}

}  // namespace
