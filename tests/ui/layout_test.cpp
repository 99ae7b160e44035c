/*
 * Checks where rects end up after anchors, transforms and layout groups have been applied, against
 * positions worked out by hand. A test builds a small tree under a canvas, sets fields, runs
 * Layout() and then reads rects in canvas units or screen pixels, with y growing upwards. Changing
 * a field and calling Layout() again on the same tree also shows that a later pass picks up the
 * change. Where no screen size is set, the expected numbers assume 1280x720 at scale 1, so the
 * canvas centre is (640, 360).
 */
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

// The tolerance absorbs float rounding from the scale factors, such as 0.5333333 standing in for
// 1024/1920.
void ExpectRect(const ui::Rect& r, const ui::Rect& want, const std::string& what) {
    EXPECT_NEAR(r.x, want.x, 0.05f) << what;
    EXPECT_NEAR(r.y, want.y, 0.05f) << what;
    EXPECT_NEAR(r.width, want.width, 0.05f) << what;
    EXPECT_NEAR(r.height, want.height, 0.05f) << what;
}

// The size is added to the span between the anchors. For "inset stretch" the anchors span 1920, so
// a width of -40 gives 1880, and the centred pivot puts the left edge at 960 - 940 = 20.
struct AnchorCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    ui::Rect at16x9;  // canvas units at 1280x720 (canvas 1920x1080)
    ui::Rect at4x3;   // canvas units at 1024x768 (canvas 1920x1440)
};

class AnchorTest : public UiTest {};

TEST_F(AnchorTest, RectsFollowAnchorsAtTwoResolutions) {
    const AnchorCase cases[] = {
        {"top-right button", {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 100}, {1700, 960, 200, 100}, {1700, 1320, 200, 100}},
        {"inset stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1880, 1040}, {20, 20, 1880, 1400}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}, {0, 10, 1920, 80}, {0, 10, 1920, 80}},
        {"centre offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {300, 200}, {910, 390, 300, 200}, {910, 570, 300, 200}},
    };
    ui::Canvas* canvas = MakeCanvas();
    canvas->referenceResolution = {1920, 1080};
    // The scale is then screen width / 1920, and the canvas height follows from it: 768 / 0.5333 =
    // 1440 at 1024x768, which is why the top-right button moves up from y 960 to 1320.
    canvas->matchWidthOrHeight = 0;  // fit width
    for (const AnchorCase& c : cases) {
        auto* rt = MakeRect(canvas, c.name, c.pos, c.size);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        struct { int w, h; float sf; ui::Rect want; } screens[] = {{1280, 720, 2.f / 3.f, c.at16x9}, {1024, 768, 0.5333333f, c.at4x3}};
        for (auto& s : screens) {
            ui::Screen::SetSize(s.w, s.h);
            Layout();
            std::string what = std::string(c.name) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
            ExpectRect(rt->CanvasRect(), s.want, what);
            ui::Rect px = rt->ScreenRect();
            ExpectRect(px, {s.want.x * s.sf, s.want.y * s.sf, s.want.width * s.sf, s.want.height * s.sf}, what + " (pixels)");
        }
        // Keeps finished cases from staying active on the canvas that the next case shares.
        rt->gameObject()->SetActive(false);
    }
}

TEST_F(AnchorTest, ScaleFactorBlendsWidthAndHeight) {
    ui::Canvas* c = MakeCanvas();
    c->referenceResolution = {1920, 1080};
    ui::Screen::SetSize(2560, 1080);
    c->matchWidthOrHeight = 1;
    EXPECT_NEAR(c->ComputedScaleFactor(), 1.f, 1e-5f);
    c->matchWidthOrHeight = 0;
    EXPECT_NEAR(c->ComputedScaleFactor(), 2560.f / 1920.f, 1e-5f);
    c->matchWidthOrHeight = 0.5f;
    // The blend is geometric, not linear: halfway between 1 and 1.3333 is sqrt(1.3333) = 1.1547,
    // where a plain average would give 1.1667.
    EXPECT_NEAR(c->ComputedScaleFactor(), std::sqrt(2560.f / 1920.f), 1e-4f);
    // In this mode the reference resolution and the match value set above no longer count.
    c->scaleMode = ui::ScaleMode::ConstantPixelSize;
    c->scaleFactor = 2;
    EXPECT_FLOAT_EQ(c->ComputedScaleFactor(), 2.f);
}

TEST_F(AnchorTest, TransformAndRectStayInStep) {
    ui::Canvas* canvas = MakeCanvas();
    auto* panel = MakeRect(canvas, "Panel", {100, 50}, {200, 100});
    auto* child = MakeRect(panel, "Child", {10, 0}, {20, 20});
    Layout();
    // The Transform's world position is the pivot in screen pixels.
    eng::Vec3 p = child->transform()->position();
    // Offsets add up from the screen centre: 640, then 100 for the panel and 10 for the child.
    EXPECT_NEAR(p.x, 640 + 100 + 10, 1e-3f);
    EXPECT_NEAR(p.y, 360 + 50, 1e-3f);
    EXPECT_EQ(child->ScreenPosition(), Vec2(750, 410));

    // A tween moving the Transform moves the widget (and its anchoredPosition).
    panel->transform()->setLocalPosition({0, 0, 0});
    Layout();
    EXPECT_EQ(panel->anchoredPosition, Vec2(0, 0));
    EXPECT_EQ(child->ScreenPosition(), Vec2(650, 360));

    // Writing anchoredPosition wins over a Transform written in the same frame.
    panel->transform()->setLocalPosition({300, 0, 0});
    panel->anchoredPosition = {-100, 0};
    Layout();
    // 640 - 100 = 540; had the Transform's 300 won, x would be 940.
    EXPECT_EQ(panel->ScreenPosition(), Vec2(540, 360));

    // Scale on the Transform scales the drawn rect around the pivot.
    panel->transform()->setLocalScale({2, 2, 1});
    Layout();
    // The pivot stays at (540, 360) and 200x100 doubles to 400x200, so the corner is (540 - 200,
    // 360 - 100).
    ExpectRect(panel->ScreenRect(), {340, 260, 400, 200}, "scaled panel");
    // This point lies outside the unscaled rect, which starts at (440, 310), so the hit test has
    // to take the scale into account.
    EXPECT_TRUE(panel->ContainsScreenPoint({345, 265}));

    // Setting a screen position places the pivot there.
    child->SetScreenPosition({100, 100});
    // Read back without a Layout() in between, so the new position must show at once.
    EXPECT_EQ(child->ScreenPosition(), Vec2(100, 100));
}

TEST_F(AnchorTest, RotatedParentTurnsChildren) {
    ui::Canvas* canvas = MakeCanvas();
    auto* panel = MakeRect(canvas, "Panel", {0, 0}, {200, 100});
    auto* child = MakeRect(panel, "Child", {50, 0}, {10, 10});
    panel->transform()->setLocalEulerAngles({0, 0, 90});
    Layout();
    Vec2 c = child->ScreenPosition();
    EXPECT_NEAR(c.x, 640, 1e-3f);
    EXPECT_NEAR(c.y, 410, 1e-3f);  // +x of the panel now points up
    // Turned by 90 degrees, the 200 long side is vertical and reaches 100 up from the centre, but
    // only 50 sideways. A point 90 above is inside, and one 90 to the right is outside.
    EXPECT_TRUE(panel->ContainsScreenPoint({640, 450}));
    EXPECT_FALSE(panel->ContainsScreenPoint({730, 360}));
}

class LayoutGroupTest : public UiTest {};

TEST_F(LayoutGroupTest, VerticalGroupStacksWithPaddingAndSpacing) {
    ui::Canvas* canvas = MakeCanvas();
    auto* list = MakeRect(canvas, "List", {0, 0}, {400, 300});
    auto* g = list->gameObject()->AddComponent<ui::VerticalLayoutGroup>();
    g->padding = {10, 10, 10, 10};
    g->spacing = 5;
    g->childControlWidth = true;
    g->childForceExpandWidth = true;
    // Without this the rows would share the spare height instead of keeping their 50 and packing
    // at the top.
    g->childForceExpandHeight = false;
    ui::RectTransform* rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = MakeRect(list, "Row" + std::to_string(i), {0, 0}, {100, 50});
    Layout();
    // The list spans x 440..840, y 210..510 in pixels.
    for (int i = 0; i < 3; ++i) {
        // Rows fill downwards from the top edge: bottoms at 450, 395 and 340, a step of 50 height
        // plus 5 spacing. The width is 400 less 10 padding on both sides.
        ExpectRect(rows[i]->ScreenRect(), {450, 510.f - 10 - 50 - 55.f * float(i), 380, 50}, "row " + std::to_string(i));
    }
    // A hidden row leaves no gap.
    rows[0]->gameObject()->SetActive(false);
    Layout();
    ExpectRect(rows[1]->ScreenRect(), {450, 450, 380, 50}, "row 1 moved up");
    // Reordering siblings reorders the rows.
    rows[2]->transform()->SetAsFirstSibling();
    Layout();
    ExpectRect(rows[2]->ScreenRect(), {450, 450, 380, 50}, "row 2 first");
}

TEST_F(LayoutGroupTest, HorizontalGroupAlignsAndExpands) {
    ui::Canvas* canvas = MakeCanvas();
    auto* bar = MakeRect(canvas, "Bar", {0, 0}, {400, 100});
    auto* g = bar->gameObject()->AddComponent<ui::HorizontalLayoutGroup>();
    g->spacing = 20;
    g->childAlignment = ui::TextAnchor::MiddleCenter;
    g->childForceExpandWidth = false;
    g->childForceExpandHeight = false;
    auto* a = MakeRect(bar, "A", {0, 0}, {100, 40});
    auto* b = MakeRect(bar, "B", {0, 0}, {100, 40});
    Layout();
    // 220 wide block centred in 400: starts 90 in; vertically (100 - 40) / 2 = 30 from the top.
    ExpectRect(a->ScreenRect(), {440 + 90, 310 + 30, 100, 40}, "A centred");
    // B starts after the 90 margin, A's 100 and the 20 spacing, which makes 210.
    ExpectRect(b->ScreenRect(), {440 + 210, 310 + 30, 100, 40}, "B centred");

    // Controlled and expanded: the two share the width, flexible ones take the extra.
    g->childControlWidth = g->childControlHeight = true;
    g->childForceExpandWidth = g->childForceExpandHeight = true;
    Layout();
    // (400 - 20) / 2 = 190 for both, and B begins at 440 + 190 + 20 = 650.
    ExpectRect(a->ScreenRect(), {440, 310, 190, 100}, "A expanded");
    ExpectRect(b->ScreenRect(), {650, 310, 190, 100}, "B expanded");
    g->childForceExpandWidth = false;
    auto* le = b->gameObject()->AddComponent<ui::LayoutElement>();
    le->flexibleWidth = 1;
    Layout();
    // A returns to 100 although the previous pass stretched it to 190, so a stretched result must
    // not become the new preferred width. B gets 400 - 20 - 100 = 280.
    ExpectRect(a->ScreenRect(), {440, 310, 100, 100}, "A preferred");
    ExpectRect(b->ScreenRect(), {560, 310, 280, 100}, "B takes the rest");
}

TEST_F(LayoutGroupTest, ContentSizeFitterGrowsWithTheList) {
    ui::Canvas* canvas = MakeCanvas();
    auto* content = MakeRect(canvas, "Content", {0, 0}, {300, 10}, {0.5f, 1});
    // With the pivot on the top edge, a change of height moves the bottom edge only.
    content->pivot = {0.5f, 1};
    auto* g = content->gameObject()->AddComponent<ui::VerticalLayoutGroup>();
    g->padding = {0, 0, 8, 8};
    g->spacing = 4;
    g->childForceExpandHeight = false;
    auto* fit = content->gameObject()->AddComponent<ui::ContentSizeFitter>();
    fit->verticalFit = ui::FitMode::PreferredSize;
    for (int i = 0; i < 4; ++i) MakeRect(content, "Item" + std::to_string(i), {}, {300, 60});
    Layout();
    // Padding, four items and three gaps: 8 + 240 + 12 + 8 = 268, replacing the initial height of
    // 10.
    EXPECT_NEAR(content->size().y, 8 + 4 * 60 + 3 * 4 + 8, 1e-3f);
    MakeRect(content, "Item4", {}, {300, 60});
    Layout();
    // The fifth item adds its 60 and one more gap of 4, giving 332.
    EXPECT_NEAR(content->size().y, 8 + 5 * 60 + 4 * 4 + 8, 1e-3f);
    // The top edge stays put (pivot at the top).
    EXPECT_NEAR(content->ScreenRect().yMax(), 720, 1e-3f);
}

}  // namespace
}  // namespace uitest
