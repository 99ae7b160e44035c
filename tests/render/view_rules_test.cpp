// The renderer's rules apart from GL: what a view culls and the blob shadow under a character.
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

TEST(DetailCullTest, DropsOnlyWhatIsLessThanAPixelAcross) {
    // The mini map: 90 m shown on 256 pixels, about 0.35 m a pixel.
    const render::DetailCull map = render::DetailCullFor(true, 45, 60, 256, {0, 100, 0}, {0, -1, 0});
    // The screen: 60 degrees over 720 pixels, looking along +z.
    const render::DetailCull screen = render::DetailCullFor(false, 5, 60, 720, {0, 0, 0}, {0, 0, 1});
    const float atTen = 720.f / (2.f * std::tan(30.f * eng::kDeg2Rad)) / 10.f;  // pixels per metre at 10 m
    struct Case { const render::DetailCull* view; Vec3 c; float r; bool dropped; const char* what; };
    const Case cases[] = {
        {&map, {10, 0, 10}, 0.08f, true, "a hand on the map"},
        {&map, {10, 0, 10}, 0.25f, false, "a soldier's hips on the map"},
        {&map, {10, 0, 10}, 45.f / 256.f * 1.01f, false, "just over a pixel across"},
        {&screen, {0, 0, 10}, 0.06f, false, "a hand at 10 m"},
        {&screen, {0, 0, 10}, 0.45f / atTen, true, "under a pixel at 10 m"},
        {&screen, {0, 0, 200}, 0.1f, true, "a grenade 200 m away"},
        {&screen, {150, 0, 3}, 0.05f, false, "off to the side but near in depth"},
        {&screen, {0, 0, -20}, 0.01f, false, "behind the eye (the frustum's business)"},
        {&screen, {0, 0, 0.05f}, 0.1f, false, "around the eye"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.view->TooSmall(c.c, c.r), c.dropped) << c.what;
    const render::DetailCull none = render::DetailCullFor(false, 5, 60, 0, {}, {0, 0, 1});
    EXPECT_FALSE(none.TooSmall({0, 0, 1000}, 1e-4f)) << "a view with no height culls nothing";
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
        EXPECT_LE(b.alpha, 0.6f) << c.what;
    }
    const render::BlobShadow stand = render::BlobShadowFor({0, 0.95f, 0}, {});
    const render::BlobShadow crouch = render::BlobShadowFor({0, 0.5f, 0}, {});
    EXPECT_GT(crouch.radius, stand.radius) << "lower hips spread the disc";
    EXPECT_LT(crouch.alpha, stand.alpha) << "and lighten it";
}

}  // namespace

namespace {

// A draw list of rectangles, each its own command of two triangles.
struct ListBuilder {
    render::DrawList dl;
    ListBuilder& Rect(float x, float y, float w, float h, uint32_t rgba, uint32_t texture = 0,
                      render::ClipRect clip = {}) {
        const uint32_t b = uint32_t(dl.vertices.size()), off = uint32_t(dl.indices.size());
        dl.vertices.push_back({x, y, 0, 0, rgba});
        dl.vertices.push_back({x + w, y, 1, 0, rgba});
        dl.vertices.push_back({x + w, y + h, 1, 1, rgba});
        dl.vertices.push_back({x, y + h, 0, 1, rgba});
        dl.indices.insert(dl.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        dl.cmds.push_back({texture, off, 6, clip});
        return *this;
    }
};

TEST(ScreenTintTest, TrailingFullWindowSolidOverlaysFoldAndNothingElseDoes) {
    const uint32_t red40 = 0x660000FFu;   // alpha 0.4
    const uint32_t black50 = 0x80000000u;  // alpha 0.5
    const uint32_t clear = 0x000000FFu;    // fully transparent
    struct Case { ListBuilder list; size_t folded; const char* what; };
    const Case cases[] = {
        {ListBuilder().Rect(10, 10, 50, 50, 0xFFFFFFFFu).Rect(0, 0, 320, 240, red40), 1, "a pain flash at the end"},
        {ListBuilder().Rect(-5, -5, 400, 300, red40), 0, "larger than the window"},
        {ListBuilder().Rect(10, 10, 50, 50, 0xFFFFFFFFu).Rect(0, 0, 320, 240, red40).Rect(0, 0, 10, 10, clear), 1,
         "an invisible command after it"},
        {ListBuilder().Rect(0, 0, 320, 240, red40).Rect(0, 0, 320, 240, black50), 0, "two overlays fold together"},
        {ListBuilder().Rect(0, 0, 320, 240, red40).Rect(10, 10, 50, 50, 0xFFFFFFFFu), 2,
         "a HUD element drawn over it: nothing folds"},
        {ListBuilder().Rect(0, 0, 319, 240, red40), 1, "a pixel short of the window"},
        {ListBuilder().Rect(0, 0, 320, 240, red40, 7), 1, "textured"},
        {ListBuilder().Rect(0, 0, 320, 240, red40, 0, {0, 0, 100, 100}), 1, "clipped to a corner"},
        {ListBuilder().Rect(0, 0, 320, 240, clear), 1, "only a faded-out overlay"},
    };
    for (const Case& c : cases) {
        render::ScreenTint t;
        EXPECT_EQ(render::FoldTrailingOverlays(c.list.dl, 320, 240, t), c.folded) << c.what;
        EXPECT_EQ(t.identity(), c.folded == c.list.dl.cmds.size()) << c.what;
    }
    // One vertex of a different colour (a gradient), or two triangles over the same half.
    ListBuilder grad;
    grad.Rect(0, 0, 320, 240, red40);
    grad.dl.vertices[2].rgba = black50;
    ListBuilder half;
    half.Rect(0, 0, 320, 240, red40);
    half.dl.indices = {0, 1, 2, 0, 1, 2};
    ListBuilder broken;
    broken.Rect(0, 0, 320, 240, red40);
    broken.dl.indices[4] = 40;
    for (const ListBuilder* l : {&grad, &half, &broken}) {
        render::ScreenTint t;
        EXPECT_EQ(render::FoldTrailingOverlays(l->dl, 320, 240, t), 1u);
        EXPECT_TRUE(t.identity());
    }
}

TEST(ScreenTintTest, FoldedTintEqualsBlendingTheOverlaysOverTheFrame) {
    const eng::Color frame{0.2f, 0.6f, 0.9f, 1}, red{1, 0, 0, 0.4f}, black{0, 0, 0, 0.5f};
    auto blend = [](eng::Color d, eng::Color s) {
        return eng::Color{s.r * s.a + d.r * (1 - s.a), s.g * s.a + d.g * (1 - s.a), s.b * s.a + d.b * (1 - s.a), 1};
    };
    const eng::Color want = blend(blend(frame, red), black);
    const eng::Color got = render::ScreenTint{}.Then(red).Then(black).Apply(frame);
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    // And a translucent HUD element tinted before it is blended lands where blending it first
    // and the overlay after would.
    const eng::Color hud{1, 1, 1, 0.3f};
    const render::ScreenTint t = render::ScreenTint{}.Then(red);
    eng::Color tintedHud = t.Apply(hud);
    tintedHud.a = hud.a;
    const eng::Color folded = blend(t.Apply(frame), tintedHud), drawn = blend(blend(frame, hud), red);
    EXPECT_NEAR(folded.r, drawn.r, 1e-5f);
    EXPECT_NEAR(folded.g, drawn.g, 1e-5f);
    EXPECT_NEAR(folded.b, drawn.b, 1e-5f);
}

}  // namespace

// A command for the batching rule: texture, box (x0, y0, x1, y1), and a clip when not the window.
render::UiCmdBounds Cmd(uint32_t texture, float x0, float y0, float x1, float y1, render::ClipRect clip = {}) {
    render::UiCmdBounds c;
    c.texture = texture;
    c.clip = clip;
    c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
    c.empty = false;
    return c;
}

TEST(UiBatchesTest, CommandsJoinAnEarlierBatchOnlyPastWhatTheyDoNotOverlap) {
    using Batches = std::vector<std::vector<uint32_t>>;
    const uint32_t icons = 1, glyphs = 2;
    render::UiCmdBounds none;  // draws nothing
    struct Case { std::vector<render::UiCmdBounds> cmds; Batches want; const char* what; };
    const Case cases[] = {
        {{Cmd(icons, 0, 0, 50, 50), Cmd(glyphs, 10, 10, 40, 40), Cmd(icons, 100, 0, 150, 50),
          Cmd(glyphs, 110, 10, 140, 40), Cmd(icons, 200, 0, 250, 50), Cmd(glyphs, 210, 10, 240, 40)},
         {{0, 2, 4}, {1, 3, 5}},
         "three buttons, each an icon and its label: the icons, then the labels"},
        {{Cmd(icons, 0, 0, 50, 50), Cmd(glyphs, 10, 10, 40, 40), Cmd(icons, 30, 30, 80, 80)},
         {{0}, {1}, {2}},
         "an icon over the label before it stays after it"},
        {{Cmd(icons, 0, 0, 50, 50), Cmd(icons, 20, 20, 70, 70)}, {{0, 1}}, "the same texture over itself"},
        {{Cmd(icons, 0, 0, 50, 50), Cmd(glyphs, 60, 0, 90, 50), Cmd(icons, 100, 0, 150, 50, {0, 0, 400, 60})},
         {{0}, {1}, {2}},
         "another clip is another batch"},
        {{Cmd(icons, 0, 0, 50, 50), Cmd(glyphs, 50.5f, 0, 90, 50), Cmd(icons, 90.8f, 0, 150, 50)},
         {{0}, {1}, {2}},
         "within a pixel counts as overlapping"},
        {{Cmd(icons, 0, 0, 50, 50), Cmd(glyphs, 52, 0, 90, 50), Cmd(icons, 92, 0, 150, 50)},
         {{0, 2}, {1}},
         "two pixels apart does not"},
        {{Cmd(icons, 0, 0, 50, 50), none, Cmd(glyphs, 0, 0, 50, 50), Cmd(0, 60, 0, 90, 50), none,
          Cmd(glyphs, 100, 0, 150, 50), Cmd(icons, 200, 0, 250, 50)},
         {{0, 6}, {2, 5}, {3}},
         "empty commands are in no batch; solid panels batch like any texture"},
        {{Cmd(glyphs, 0, 0, 50, 50), Cmd(icons, 0, 0, 50, 50), Cmd(0, 100, 0, 150, 50), Cmd(glyphs, 100, 0, 150, 50)},
         {{0}, {1}, {2}, {3}},
         "a label over a panel stays after it"},
        {{none, none}, {}, "nothing to draw"},
    };
    // One list of batches for every case: what a case leaves must not leak into the next.
    std::vector<std::vector<uint32_t>> batches;
    for (const Case& c : cases) {
        render::UiBatches(c.cmds, batches);
        EXPECT_EQ(batches, c.want) << c.what;
    }
}

// Whatever the list, every visible command is drawn once, and of two commands that share a pixel
// the earlier one is drawn first: the picture is the one the list's order gives.
TEST(UiBatchesTest, OverlappingCommandsKeepTheirOrder) {
    uint32_t seed = 7;
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    std::vector<std::vector<uint32_t>> batches;  // reused, as the renderer does frame to frame
    for (int round = 0; round < 200; ++round) {
        std::vector<render::UiCmdBounds> cmds;
        const int n = 1 + next(40);
        for (int i = 0; i < n; ++i) {
            const float x = float(next(300)), y = float(next(200));
            render::UiCmdBounds c = Cmd(uint32_t(next(3)), x, y, x + 1 + float(next(80)), y + 1 + float(next(60)));
            if (next(8) == 0) c.clip = {0, 0, 200, 200};
            c.empty = next(10) == 0;
            cmds.push_back(c);
        }
        std::vector<int> drawnAt(cmds.size(), -1);
        int at = 0;
        render::UiBatches(cmds, batches);
        for (const auto& batch : batches) {
            ASSERT_FALSE(batch.empty());
            for (uint32_t i : batch) {
                ASSERT_LT(i, cmds.size());
                EXPECT_EQ(drawnAt[i], -1) << "command " << i << " drawn twice";
                EXPECT_EQ(cmds[i].texture, cmds[batch.front()].texture);
                EXPECT_EQ(cmds[i].clip.w, cmds[batch.front()].clip.w);
                drawnAt[i] = at++;
            }
        }
        for (size_t i = 0; i < cmds.size(); ++i) {
            EXPECT_EQ(drawnAt[i] >= 0, !cmds[i].empty) << "round " << round << " command " << i;
            for (size_t k = i + 1; k < cmds.size(); ++k) {
                if (cmds[i].empty || cmds[k].empty) continue;
                const auto &a = cmds[i], &b = cmds[k];
                const bool share = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
                if (share) {
                    EXPECT_LT(drawnAt[i], drawnAt[k]) << "round " << round << ": " << i << " and " << k;
                }
            }
        }
    }
}

TEST(TextureCameraBandsTest, WholeOnHighInThreeBandsBelow) {
    const int cases[][2] = {{2, 1}, {1, 3}, {0, 3}};  // quality, bands
    for (const auto& c : cases) EXPECT_EQ(render::TextureCameraBands(c[0]), c[1]) << "quality " << c[0];
}

// The bands of an image cover every row once, in order, none empty while there are rows enough.
TEST(TextureCameraBandsTest, BandsCoverEveryRowOnce) {
    for (int height : {1, 2, 3, 255, 256, 720})
        for (int bands : {1, 3}) {
            int next = 0;
            for (int k = 0; k < bands; ++k) {
                const render::RowBand r = render::BandRows(height, bands, k);
                EXPECT_EQ(r.first, next) << height << " rows, band " << k << " of " << bands;
                EXPECT_TRUE(r.end > r.first || height < bands) << height << " rows, band " << k << " of " << bands;
                next = r.end;
            }
            EXPECT_EQ(next, height) << height << " rows in " << bands;
        }
    EXPECT_EQ(render::BandRows(0, 3, 1).end, 0);
}

// A band's crop shows its rows across the whole clip space: what falls in the band is kept by
// the crop's frustum, what the full view shows outside it is not.
TEST(TextureCameraBandsTest, ACropKeepsWhatItsBandShowsOnly) {
    // The mini map's kind of view: top down, 90 m across, 256 rows.
    const eng::Mat4 vp = eng::Mat4::Ortho(-45, 45, -45, 45, 0.3f, 300) *
                         eng::Mat4::TRS({0, 100, 0}, eng::Quat::Euler(90, 0, 0), eng::Vec3::One()).Inverse();
    const int h = 256;
    for (int k = 0; k < 3; ++k) {
        const render::RowBand rows = render::BandRows(h, 3, k);
        const eng::Mat4 crop = render::BandCrop(vp, h, rows);
        render::Frustum fr;
        fr.From(crop);
        for (int row = 0; row < h; row += 5) {
            // The ground point seen at the middle of this row of the full view.
            const float clipY = (float(row) + 0.5f) / float(h) * 2.f - 1.f;
            const eng::Vec3 p = vp.Inverse().MultiplyPoint({0.3f, clipY, 0.5f});
            const bool inBand = row >= rows.first && row < rows.end;
            const float croppedY = crop.MultiplyPoint(p).y;
            EXPECT_EQ(croppedY >= -1.f && croppedY <= 1.f, inBand) << "band " << k << " row " << row;
            // A 0.1 m sphere there: kept by the crop only when inside the band (or at its edge).
            const bool nearEdge = std::min(std::abs(row - rows.first), std::abs(row - rows.end)) < 2;
            if (!nearEdge) {
                EXPECT_EQ(fr.Visible(p, 0.1f), inBand) << "band " << k << " row " << row;
            }
        }
    }
}

// The sky rows left out must be the ones the shader would paint the horizon's flat colour: every
// corner of every skipped cell looks level or down, and the first drawn row sees above.
TEST_F(FrustumTest, SkyRowsWhollyUnderTheHorizonAreLeftOut) {
    const int n = 16;
    auto dirY = [](const eng::Mat4& inv, Vec3 eye, int col, int row, int cells) {
        const float x = float(col) / float(cells) * 2.f - 1.f, y = float(row) / float(cells) * 2.f - 1.f;
        return (inv.MultiplyPoint({x, y, 1.f}) - eye).Normalized().y;
    };
    struct Case {
        float pitch;  // degrees, down positive
        int first;    // expected first cell, -1: somewhere strictly inside
    };
    const Case cases[] = {{-45.f, 0}, {0.f, -1}, {20.f, -1}, {89.f, n * n}};
    for (const Case& c : cases) {
        Camera* cam = MakeCamera({0, 2, 0}, {c.pitch, 30.f, 0});
        const eng::Mat4 inv = cam->viewProjection().Inverse();
        const Vec3 eye = cam->transform()->position();
        const int first = render::SkyFirstCell(inv, eye, n);
        if (c.first >= 0) EXPECT_EQ(first, c.first) << "pitch " << c.pitch;
        else EXPECT_TRUE(first > 0 && first < n * n) << "pitch " << c.pitch << ": " << first;
        EXPECT_EQ(first % n, 0);
        const int rows = first / n;
        for (int row = 0; row <= rows && rows > 0; ++row)
            for (int col = 0; col <= n; ++col)
                EXPECT_LE(dirY(inv, eye, col, row, n), 0.f) << "pitch " << c.pitch << " corner " << col << "," << row;
        if (first > 0 && first < n * n) {
            bool above = false;
            for (int col = 0; col <= n; ++col) above = above || dirY(inv, eye, col, rows + 1, n) > -1e-3f;
            EXPECT_TRUE(above) << "pitch " << c.pitch << ": a row was drawn that shows no sky";
        }
    }
    // Level, the horizon runs through the middle of the view: the lower half is left out.
    Camera* level = MakeCamera({0, 2, 0}, {0, 0, 0});
    EXPECT_EQ(render::SkyFirstCell(level->viewProjection().Inverse(), level->transform()->position(), n), (n / 2 - 1) * n);
}
