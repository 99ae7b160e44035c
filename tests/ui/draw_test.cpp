/*
 * Checks what the UI hands to the renderer. The DrawTest cases build a small canvas tree, call
 * BuildDrawList and inspect the resulting commands, vertices, clip rectangles and atlas pixels;
 * the expected numbers follow from a 1280 x 720 window. The sprite test needs no canvas, so it
 * runs without the fixture and sets up the loader and log capture itself.
 */
#include "platform/render/draw2d.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

class DrawTest : public UiTest {};

TEST_F(DrawTest, DrawListIsInWindowPixelsTopLeft) {
    ui::Canvas* canvas = MakeCanvas();
    ui::Image* img = MakeImage(canvas, "Box", {}, {100, 50});
    // Anchor and pivot both sit at the parent's top left, where UI y points up. The offset of -20
    // therefore becomes window y 20, and the box spans 20 to 70.
    img->rectTransform()->anchorMin = img->rectTransform()->anchorMax = {0, 1};
    img->rectTransform()->pivot = {0, 1};
    img->rectTransform()->anchoredPosition = {10, -20};  // 10 from the left, 20 from the top
    img->color = {1, 0, 0, 0.5f};
    render::DrawList dl;
    es->BuildDrawList(dl);
    ASSERT_EQ(dl.cmds.size(), 1u);
    ASSERT_EQ(dl.vertices.size(), 4u);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (auto& v : dl.vertices) {
        minX = std::min(minX, v.x); maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y); maxY = std::max(maxY, v.y);
        // Alpha 0.5 is 127.5 of 255 and rounds up to 0x80; red fills the lowest byte.
        EXPECT_EQ(v.rgba, 0x800000FFu);  // AABBGGRR
    }
    EXPECT_FLOAT_EQ(minX, 10);
    EXPECT_FLOAT_EQ(maxX, 110);
    EXPECT_FLOAT_EQ(minY, 20);
    EXPECT_FLOAT_EQ(maxY, 70);
    // Two triangles share the quad's four vertices.
    EXPECT_EQ(dl.cmds[0].indexCount, 6u);
}

TEST_F(DrawTest, GroupsFadeMasksClipAndInvisibleGraphicsAreSkipped) {
    ui::Canvas* canvas = MakeCanvas();
    ui::Image* view = MakeImage(canvas, "View", {}, {200, 100});
    view->gameObject()->AddComponent<ui::RectMask2D>();
    ui::Image* inner = MakeImage(view, "Inner", {}, {400, 400});
    auto* g = view->gameObject()->AddComponent<ui::CanvasGroup>();
    g->alpha = 0.5f;
    ui::Image* hidden = MakeImage(canvas, "Hidden", {}, {10, 10});
    hidden->color = eng::Color::Clear();
    render::DrawList dl;
    es->BuildDrawList(dl);
    ASSERT_EQ(dl.cmds.size(), 2u);  // view unclipped, inner clipped; the clear image draws nothing
    // The 200 x 100 view is centred on (640, 360), so its corner is at 640 - 100 and 360 - 50. The
    // child's own 400 x 400 size plays no part in the clip.
    EXPECT_EQ(dl.cmds[1].clip.x, 540);
    EXPECT_EQ(dl.cmds[1].clip.y, 310);
    EXPECT_EQ(dl.cmds[1].clip.w, 200);
    EXPECT_EQ(dl.cmds[1].clip.h, 100);
    // Vertices 0 to 3 belong to the view, so index 4 is the child's first corner: the group on the
    // parent fades its children too.
    EXPECT_EQ(dl.vertices[4].rgba >> 24, 128u);  // half alpha from the group
    (void)inner;
}

TEST_F(DrawTest, TextDrawsGlyphsFromTheAtlas) {
    ui::Canvas* canvas = MakeCanvas();
    auto* t = MakeRect(canvas, "Label", {}, {400, 100})->gameObject()->AddComponent<ui::Text>();
    t->text = "03/07";
    t->fontSize = 32;
    t->alignment = ui::TextAnchor::MiddleCenter;
    t->resizeTextForBestFit = false;
    render::DrawList dl;
    es->BuildDrawList(dl);
    ASSERT_EQ(dl.cmds.size(), 1u);
    // One quad for each of the five characters, all in a single command because they share the
    // atlas texture.
    EXPECT_EQ(dl.vertices.size(), 5u * 4u);
    render::TextureData* atlas = render::TextureStore::Get(dl.cmds[0].texture);
    ASSERT_NE(atlas, nullptr);
    // Centred: the glyphs sit around the middle of the screen.
    float minX = 1e9f, maxX = -1e9f;
    for (auto& v : dl.vertices) { minX = std::min(minX, v.x); maxX = std::max(maxX, v.x); }
    EXPECT_NEAR((minX + maxX) * 0.5f, 640, 3);
    EXPECT_NEAR(maxX - minX, ui::text::MeasureWidth("03/07", 32), 8);  // ink is a little narrower than the advance
    // Some coverage was rasterised.
    int covered = 0;
    // Starts at 3 and steps by 4 to read only the alpha byte of each RGBA pixel.
    for (size_t i = 3; i < atlas->rgba.size(); i += 4) covered += atlas->rgba[i] > 128;
    EXPECT_GT(covered, 100);
}

// Log capture is global state, so it is switched on here and off again at the end.
TEST(Sprites, BuiltInsUnknownsAndFiles) {
    ui::sprites::InstallLoader();
    eng::Log::SetCapture(true);
    eng::Log::ClearCaptured();
    for (const std::string& n : ui::sprites::BuiltInNames()) {
        ui::Sprite* s = ui::sprites::Get(n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_FALSE(s->placeholder) << n;
        EXPECT_EQ(s->texture, ui::sprites::AtlasTexture()) << n;
    }
    EXPECT_GT(ui::sprites::Get("rounded_panel")->border.x, 0);
    // Every icon has something drawn in it.
    render::TextureData* atlas = render::TextureStore::Get(ui::sprites::AtlasTexture());
    for (const std::string& n : ui::sprites::BuiltInNames()) {
        ui::Sprite* s = ui::sprites::Get(n);
        int opaque = 0;
        // Walks the sprite's own rectangle inside the shared atlas and counts nearly opaque
        // pixels, so a blank cell fails even though the sprite exists.
        for (int y = int(s->y); y < int(s->y + s->height); ++y)
            for (int x = int(s->x); x < int(s->x + s->width); ++x) opaque += atlas->rgba[(size_t(y) * atlas->width + x) * 4 + 3] > 200;
        EXPECT_GT(opaque, 100) << n;
    }
    // An unknown name yields a placeholder, not null. The warning comes only with the first
    // lookup, so no earlier test in the same process may ask for this name.
    ui::Sprite* missing = ui::sprites::Get("no_such_icon");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->placeholder);
    EXPECT_TRUE(eng::Log::Seen("Sprite not found: no_such_icon"));
    // Emptied so that the check below can only see what the second lookup logs.
    eng::Log::ClearCaptured();
    EXPECT_EQ(ui::sprites::Get("no_such_icon"), missing);
    EXPECT_FALSE(eng::Log::Seen("Sprite not found"));  // once only
    eng::Log::SetCapture(false);
}

}  // namespace
}  // namespace uitest
