// The player's UI scale: widgets grow about their anchors, hit testing follows what is drawn,
// and a scale that would push widgets off the screen or into each other is reduced.
#include <cmath>

#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using ui::UiScale;

class UiScaleTest : public UiTest {
protected:
    void TearDown() override {
        UiScale::Set(1.f);
        UiTest::TearDown();
    }
};

// A box of a widget with point anchors at `anchor`, its centre `pos` from the anchor, `size`.
UiScale::Box PointBox(Vec2 anchor, Vec2 pos, Vec2 size) {
    return {anchor, pos - size * 0.5f, anchor, pos + size * 0.5f};
}

TEST(UiScaleFit, ReducesOnlyWhatWouldLeaveTheScreenOrOverlap) {
    const Vec2 units{1280, 720};  // the screen in canvas units at scale 1
    struct Case {
        const char* what;
        float requested;
        std::vector<UiScale::Box> boxes;
        float want;
    };
    const Case cases[] = {
        {"at or below 1 as asked", 0.75f, {PointBox({0.5f, 0.5f}, {}, {1200, 700})}, 0.75f},
        {"nothing shown: as asked", 2.f, {}, 2.f},
        {"a corner widget never leaves", 2.f, {PointBox({0, 0}, {60, 60}, {100, 100})}, 2.f},
        {"a stretched widget never leaves", 2.f, {{{0, 0}, {0, 0}, {1, 1}, {0, 0}}}, 2.f},
        // A centred 640 x 360 panel fills the screen at 2.
        {"a centred panel fits up to the edges", 3.f, {PointBox({0.5f, 0.5f}, {}, {640, 360})}, 2.f},
        {"the tighter axis wins", 3.f, {PointBox({0.5f, 0.5f}, {}, {320, 360})}, 2.f},
        // Two 200-wide corner widgets 880 apart meet when the screen is 400 wide: scale 3.2.
        {"corner widgets meet", 4.f,
         {PointBox({0, 0}, {100, 100}, {200, 200}), PointBox({1, 0}, {-100, 100}, {200, 200})}, 3.2f},
        // Bottom-right and top-right columns 720 - 300 - 300 = 120 apart: they meet at 600 high.
        {"top and bottom of one side meet", 2.f,
         {PointBox({1, 0}, {-100, 150}, {200, 300}), PointBox({1, 1}, {-100, -150}, {200, 300})}, 1.2f},
        {"widgets apart on one axis stay apart", 2.f,
         {PointBox({0, 0}, {100, 100}, {200, 200}), PointBox({0, 1}, {100, -100}, {200, 200})}, 1.8f},
        {"overlapping at 1 sets no limit", 2.f,
         {PointBox({0.5f, 0.5f}, {}, {100, 100}), PointBox({0.5f, 0.5f}, {}, {50, 50})}, 2.f},
        // The centred panel is drawn over the small centred widget at 1, so it is a cover: it
        // may grow over the corner widget (apart up to 1.6) and stops only at the screen's height.
        {"a cover may lie over other widgets", 4.f,
         {PointBox({0, 0}, {100, 100}, {200, 200}), PointBox({0.5f, 0.5f}, {}, {50, 50}),
          PointBox({0.5f, 0.5f}, {}, {400, 400})}, 1.8f},
        // Drawn under the small one, the panel is what is covered: it keeps its distance.
        {"what lies under a cover is no cover", 4.f,
         {PointBox({0, 0}, {100, 100}, {200, 200}), PointBox({0.5f, 0.5f}, {}, {400, 400}),
          PointBox({0.5f, 0.5f}, {}, {50, 50})}, 1.6f},
        {"without the cover it may not", 4.f,
         {PointBox({0, 0}, {100, 100}, {200, 200}), PointBox({0.5f, 0.5f}, {}, {400, 400})}, 1.6f},
        {"a stretched overlay is a cover", 4.f,
         {PointBox({0, 0}, {100, 100}, {200, 200}), PointBox({0.5f, 0.5f}, {}, {400, 400}),
          {{0, 0}, {0, 0}, {1, 1}, {0, 0}}}, 1.6f},
        // Slid out above the screen (a briefing before it drops in) and wider than it: its
        // edges past the screen at 1 set no limit; its bottom edge only rises.
        {"edges past the screen at 1 set no limit", 2.f, {PointBox({0.5f, 0.5f}, {0, 800}, {1400, 640})}, 2.f},
        {"the other edges still count", 2.f, {PointBox({0.5f, 0.5f}, {0, 800}, {1200, 640})}, 1.067f},
    };
    for (const Case& c : cases) EXPECT_NEAR(UiScale::Fit(c.requested, c.boxes, units), c.want, 0.01f) << c.what;
}

TEST_F(UiScaleTest, WidgetsKeepTheirAnchorsAndHitTestingFollowsTheDrawing) {
    ui::Canvas* canvas = MakeCanvas();  // 1 unit = 1 pixel at 1280 x 720
    ui::RectTransform* corner = MakeRect(canvas, "Corner", {-60, -60}, {80, 80}, {1, 1});
    corner->gameObject()->AddComponent<ui::Image>();
    ui::RectTransform* centre = MakeRect(canvas, "Centre", {0, 0}, {100, 50});
    centre->gameObject()->AddComponent<ui::Image>();
    Layout();
    UiScale::Set(1.5f);
    Layout();
    EXPECT_FLOAT_EQ(canvas->EffectiveUiScale(), 1.5f);
    // The corner widget: 90 px from the top-right corner, 120 px wide.
    ui::Rect r = corner->ScreenRect();
    EXPECT_NEAR(r.center().x, 1280 - 90, 0.01f);
    EXPECT_NEAR(r.center().y, 720 - 90, 0.01f);
    EXPECT_NEAR(r.width, 120, 0.01f);
    ui::Rect c = centre->ScreenRect();
    EXPECT_NEAR(c.center().x, 640, 0.01f);
    EXPECT_NEAR(c.center().y, 360, 0.01f);
    EXPECT_NEAR(c.width, 150, 0.01f);
    // Pointers land where the grown widgets are drawn.
    EXPECT_EQ(es->Raycast({1280 - 90 + 55, 720 - 90}), corner->gameObject());  // outside at 1
    EXPECT_EQ(es->Raycast({1280 - 90 + 65, 720 - 90}), nullptr);
    EXPECT_EQ(es->Raycast({640 + 70, 360}), centre->gameObject());
    // Back at 1, the old rects and hits.
    UiScale::Set(1.f);
    Layout();
    EXPECT_NEAR(corner->ScreenRect().width, 80, 0.01f);
    EXPECT_EQ(es->Raycast({640 + 70, 360}), nullptr);
}

TEST_F(UiScaleTest, ASmallWindowGetsLessThanAskedAndNothingLeavesIt) {
    ui::Canvas* canvas = MakeCanvas();
    canvas->referenceResolution = {1920, 1080};
    ui::RectTransform* panel = MakeRect(canvas, "Panel", {}, {1200, 640});
    panel->gameObject()->AddComponent<ui::Image>();
    ui::RectTransform* left = MakeRect(canvas, "Left", {320, 100}, {600, 160}, {0, 0});
    left->gameObject()->AddComponent<ui::Image>();
    ui::RectTransform* right = MakeRect(canvas, "Right", {-320, 100}, {600, 160}, {1, 0});
    right->gameObject()->AddComponent<ui::Image>();
    UiScale::Set(2.f);
    for (auto [w, h] : {std::pair{800, 600}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        ui::Screen::SetSize(w, h);
        Layout();
        float s = canvas->EffectiveUiScale();
        EXPECT_GT(s, 1.f) << w << "x" << h;
        EXPECT_LT(s, 2.f) << w << "x" << h;
        for (ui::RectTransform* rt : {panel, left, right}) {
            ui::Rect r = rt->ScreenRect();
            EXPECT_GE(r.x, -0.5f) << rt->gameObject()->name << " at " << w << "x" << h;
            EXPECT_LE(r.xMax(), w + 0.5f) << rt->gameObject()->name << " at " << w << "x" << h;
            EXPECT_GE(r.y, -0.5f) << rt->gameObject()->name << " at " << w << "x" << h;
            EXPECT_LE(r.yMax(), h + 0.5f) << rt->gameObject()->name << " at " << w << "x" << h;
        }
        EXPECT_LE(left->ScreenRect().xMax(), right->ScreenRect().x + 0.5f) << w << "x" << h;
    }
    // Hiding the panel gives the room back.
    ui::Screen::SetSize(1280, 720);
    Layout();
    float withPanel = canvas->EffectiveUiScale();
    // A widget moving (a tween) does not make the scale jump; the set of shown widgets does.
    left->anchoredPosition.x += 200;
    Layout();
    EXPECT_FLOAT_EQ(canvas->EffectiveUiScale(), withPanel);
    left->anchoredPosition.x -= 200;
    panel->gameObject()->SetActive(false);
    Layout();
    EXPECT_GT(canvas->EffectiveUiScale(), withPanel);
}

TEST_F(UiScaleTest, ADropdownsListKeepsItsCanvassScale) {
    ui::Canvas* canvas = MakeCanvas();
    // A centred row 1080 units wide cuts a request of 2 to 1280 / 1080.
    MakeImage(canvas, "Row", {0, -200}, {1080, 100});
    auto* dd = MakeWidget<ui::Dropdown>(canvas, "Quality", {0, 200}, {300, 50});
    dd->AddOptions({"Low", "Medium", "High"});
    UiScale::Set(2.f);
    Layout();
    const float sf = canvas->ComputedScaleFactor();
    ASSERT_GT(sf, 1.05f);
    ASSERT_LT(sf, 1.5f);
    ASSERT_TRUE(es->Click("Canvas/Quality"));
    Step();
    ASSERT_TRUE(dd->IsExpanded());
    eng::GameObject* item = world->FindAny("Dropdown List/Items/Item 0: Low");
    ASSERT_NE(item, nullptr);
    ui::Rect r = ui::RectOf(item)->ScreenRect(), d = ui::RectOf(dd)->ScreenRect();
    EXPECT_NEAR(r.width, d.width, 0.5f);
    EXPECT_NEAR(r.height, dd->itemHeight * sf, 0.5f);
    EXPECT_NEAR(r.x, d.x, 0.5f);
}

}  // namespace
}  // namespace uitest
