/*
 * Drives image fills, sliders, scroll views, toggles and dropdowns in a windowless world and
 * checks the numbers they produce. Each test builds a small widget tree in code and runs Layout or
 * Step so that rects are computed before they are read. Input enters through the event system, as
 * injected pointer phases delivered by Flush or Step, or as a click on an object path. Results
 * come back as screen rects, mesh geometry and the counters of a Recorder. One canvas unit is one
 * pixel and the canvas centre is (640, 360), from which the expected coordinates follow.
 */
#include <cmath>

#include "platform/ui/internal.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using ui::RectOf;

// Area covered by a graphic's geometry, in local units.
float Area(const ui::MeshBuilder& mb) {
    float a = 0;
    // Adding 2 to i, rather than subtracting it from the unsigned size, keeps an empty mesh from
    // wrapping round; an incomplete last triangle is skipped.
    for (size_t i = 0; i + 2 < mb.indices.size(); i += 3) {
        Vec2 p = mb.verts[mb.indices[i]].pos, q = mb.verts[mb.indices[i + 1]].pos, r = mb.verts[mb.indices[i + 2]].pos;
        // Half the cross product of two edges is the triangle's area. The absolute value makes
        // winding irrelevant, but triangles that overlap are counted twice.
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}

ui::Rect Bounds(const ui::MeshBuilder& mb) {
    // The limits start inside out so that the first vertex replaces both. A mesh without vertices
    // keeps them inverted, so callers must pass one that has geometry.
    Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f};
    for (auto& v : mb.verts) {
        mn = {std::min(mn.x, v.pos.x), std::min(mn.y, v.pos.y)};
        mx = {std::max(mx.x, v.pos.x), std::max(mx.y, v.pos.y)};
    }
    return ui::Rect::MinMax(mn, mx);
}

class FillTest : public UiTest {};

TEST_F(FillTest, FillAmountCoversThatShareOfTheBar) {
    struct Case {
        ui::FillMethod method;
        int origin;
        float amount;
        bool clockwise;
    };
    // The radial amounts are shares for which a sweep by angle also covers that share of a square.
    // An eighth of a turn about the centre of the 200 x 200 bar is a triangle with legs of 100 and
    // 100: area 5000, or 0.125 of 40000.
    const Case cases[] = {
        {ui::FillMethod::Horizontal, 0, 0.3f, true},  {ui::FillMethod::Horizontal, 1, 0.7f, true},
        {ui::FillMethod::Vertical, 0, 0.45f, true},   {ui::FillMethod::Radial360, 0, 0.125f, true},
        {ui::FillMethod::Radial360, 2, 0.5f, false},  {ui::FillMethod::Radial360, 1, 0.75f, true},
        {ui::FillMethod::Radial180, 0, 0.5f, true},   {ui::FillMethod::Radial90, 3, 0.5f, false},
        {ui::FillMethod::Horizontal, 0, 0.f, true},   {ui::FillMethod::Radial360, 0, 1.f, true},
        {ui::FillMethod::Horizontal, 0, 1.7f, true},  // clamped
    };
    ui::Canvas* canvas = MakeCanvas();
    ui::Image* img = MakeImage(canvas, "Bar", {}, {200, 200});
    img->type = ui::ImageType::Filled;
    Layout();
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        img->fillClockwise = c.clockwise;
        // A new builder for each case keeps the triangles of earlier cases out of the sum.
        ui::MeshBuilder mb;
        img->Populate(mb, img->rectTransform()->rect());
        float want = 200 * 200 * std::clamp(c.amount, 0.f, 1.f);
        EXPECT_NEAR(Area(mb), want, 1.f) << int(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
    // Horizontal from the left fills the left part; from the right, the right part.
    img->fillMethod = ui::FillMethod::Horizontal;
    // The bar's local rect runs from -100 to 100, so a quarter is 50 wide: -100..-50 from the
    // left, 50..100 from the right.
    img->fillAmount = 0.25f;
    img->fillOrigin = 0;
    ui::MeshBuilder left;
    img->Populate(left, img->rectTransform()->rect());
    EXPECT_NEAR(Bounds(left).xMax(), -50, 1e-3f);
    img->fillOrigin = 1;
    ui::MeshBuilder right;
    img->Populate(right, img->rectTransform()->rect());
    EXPECT_NEAR(Bounds(right).x, 50, 1e-3f);
}

TEST_F(FillTest, PreserveAspectAndNativeSize) {
    ui::Canvas* canvas = MakeCanvas();
    ui::Image* img = MakeImage(canvas, "Icon", {}, {300, 100});
    img->sprite = ui::sprites::Get("pistol");  // 128 x 128
    img->preserveAspect = true;
    Layout();
    // A square sprite in a 300 x 100 rect is limited by the height, so it is drawn 100 x 100 and
    // stays centred.
    ui::Rect r = img->DrawnRect(img->rectTransform()->rect());
    EXPECT_NEAR(r.width, 100, 1e-3f);
    EXPECT_NEAR(r.height, 100, 1e-3f);
    EXPECT_NEAR(r.center().x, 0, 1e-3f);
    // The override is shown and sized instead of the sprite.
    auto* big = new ui::Sprite();
    // The raw pointer stays usable after the asset store takes ownership below, so the test must
    // not delete it.
    big->name = "test-big";
    big->width = 40;
    big->height = 20;
    big->nativeSize = {40, 20};
    eng::Assets::Add(std::unique_ptr<ui::Sprite>(big));
    img->overrideSprite = big;
    img->SetNativeSize();
    EXPECT_EQ(img->rectTransform()->sizeDelta, Vec2(40, 20));
    EXPECT_EQ(img->activeSprite(), big);
}

class SliderTest : public UiTest {
protected:
    // Builds a 400 x 40 slider at the centre of a new canvas. The fill sits in an area stretched
    // over the whole slider, so a full fill is 400 wide.
    ui::Slider* MakeSlider(ui::SliderDirection dir) {
        ui::Canvas* canvas = MakeCanvas();
        auto* s = MakeWidget<ui::Slider>(canvas, "Slider", {}, {400, 40});
        auto* area = MakeRect(s, "Fill Area", {}, {0, 0});
        area->StretchToParent();
        auto* fill = MakeRect(area, "Fill", {}, {0, 0});
        fill->gameObject()->AddComponent<ui::Image>();
        s->fillRect = fill;
        s->direction = dir;
        return s;
    }
};

TEST_F(SliderTest, PointerPositionMapsToTheRange) {
    struct Case {
        ui::SliderDirection dir;
        float min, max;
        bool whole;
        Vec2 at;  // screen point
        float want;
    };
    // The slider spans x 440..840 and y 340..380.
    const Case cases[] = {
        {ui::SliderDirection::LeftToRight, 0, 1, false, {540, 360}, 0.25f},
        {ui::SliderDirection::LeftToRight, 1, 10, false, {840, 360}, 10.f},
        {ui::SliderDirection::LeftToRight, 1, 10, false, {100, 360}, 1.f},   // clamped
        {ui::SliderDirection::RightToLeft, 0, 100, false, {540, 360}, 75.f},
        {ui::SliderDirection::LeftToRight, 0, 10, true, {575, 360}, 3.f},    // 3.375 rounds
        {ui::SliderDirection::BottomToTop, 0, 1, false, {640, 350}, 0.25f},
        {ui::SliderDirection::TopToBottom, 0, 1, false, {640, 350}, 0.75f},
    };
    // One slider serves all cases, since they change its settings but not its rect. x = 540 is
    // (540 - 440) / 400 = 0.25 of the way along, hence 0.25 left to right but 75 of 100 right to
    // left. Vertically, y = 350 is (350 - 340) / 40 = 0.25 from the bottom.
    ui::Slider* s = MakeSlider(ui::SliderDirection::LeftToRight);
    Layout();
    for (const Case& c : cases) {
        s->direction = c.dir;
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        EXPECT_NEAR(s->ValueAtScreenPoint(c.at), c.want, 1e-3f) << int(c.dir) << " at " << c.at.x << "," << c.at.y;
    }
}

TEST_F(SliderTest, DragSetsValueRaisesChangesAndMovesTheFill) {
    ui::Slider* s = MakeSlider(ui::SliderDirection::LeftToRight);
    s->minValue = 0;
    s->maxValue = 10;
    auto* rec = s->gameObject()->AddComponent<Recorder>();
    s->onValueChanged.Add<&Recorder::Float>(rec);
    Layout();
    es->InjectPointer(0, ui::PointerPhase::Down, {540, 360});
    // Flush delivers the queued press without a world step, so the value can be checked at once:
    // 0.25 of 0..10 is 2.5.
    es->Flush();
    EXPECT_NEAR(s->value, 2.5f, 1e-3f);
    EXPECT_NEAR(rec->lastFloat, 2.5f, 1e-3f);
    // 300 of 400 pixels along gives 7.5; the 5 pixels of vertical motion do not count for a
    // horizontal slider.
    es->InjectPointer(0, ui::PointerPhase::Move, {740, 365});
    es->Flush();
    EXPECT_NEAR(s->value, 7.5f, 1e-3f);
    // The fill's rect is read after a new layout: 7.5 of 10 is three quarters of 400, so 300.
    Layout();
    EXPECT_NEAR(s->fillRect->ScreenRect().width, 300, 1e-3f);
    es->InjectPointer(0, ui::PointerPhase::Up, {740, 365});
    es->Flush();
    // The count is taken after the release, so the checks below do not depend on how many events
    // the drag itself raised.
    int changes = rec->changes;
    s->SetValue(7.5f);  // unchanged: no event
    EXPECT_EQ(rec->changes, changes);
    s->SetValueWithoutNotify(1);
    EXPECT_EQ(rec->changes, changes);
    // The silent change left the value at 1, so this is a real change: 99 is clamped to 10 and one
    // event is raised.
    s->SetValue(99);
    EXPECT_FLOAT_EQ(s->value, 10);
    EXPECT_EQ(rec->changes, changes + 1);
    // Not interactable: presses do nothing.
    s->interactable = false;
    // This point is the slider's left end and would set 0 if the press were accepted.
    es->InjectPointer(0, ui::PointerPhase::Down, {440, 360});
    es->InjectPointer(0, ui::PointerPhase::Up, {440, 360});
    es->Flush();
    EXPECT_FLOAT_EQ(s->value, 10);
}

class ScrollTest : public UiTest {
protected:
    // A 300x200 viewport (pixels 490..790 x 260..460) over a 300x800 list.
    ui::ScrollRect* MakeScroll() {
        ui::Canvas* canvas = MakeCanvas();
        auto* view = MakeImage(canvas, "View", {}, {300, 200});
        auto* sr = view->gameObject()->AddComponent<ui::ScrollRect>();
        auto* content = MakeRect(view, "Content", {}, {300, 800}, {0.5f, 1});
        // With anchor and pivot both at the top centre, a zero position lines the content's top up
        // with the view's top. The default centred pivot would put half the list above the view.
        content->pivot = {0.5f, 1};
        sr->content = content;
        sr->horizontal = false;
        sr->movementType = ui::MovementType::Clamped;
        auto* item = RectOf(MakeWidget<ui::Button>(content, "Item", {0, -100}, {300, 100}));
        item->anchorMin = item->anchorMax = {0.5f, 1};  // 50..150 below the content's top
        return sr;
    }
};

TEST_F(ScrollTest, NormalizedPositionAndClamping) {
    ui::ScrollRect* sr = MakeScroll();
    Step();
    // Top of the content at the top of the view: scrolled to the top.
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f, 1e-4f);
    sr->SetVerticalNormalizedPosition(0);
    // The list is 600 taller than the view, so position 0 lifts it by 600 and its bottom meets the
    // view's bottom at 260.
    EXPECT_NEAR(sr->content->ScreenRect().y, 260, 1e-3f);  // bottom aligned
    sr->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.5f, 1e-4f);
    // Clamped: scrolling past either end stops at the end.
    sr->ScrollBy({0, 5000});
    // A positive y moves the content up, towards its end. From the middle 300 units remain either
    // way, so 5000 overshoots.
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.f, 1e-4f);
    sr->ScrollBy({0, -5000});
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.f, 1e-4f);
    // Horizontal is off: no sideways motion.
    float x = sr->content->ScreenRect().x;
    sr->ScrollBy({100, 0});
    EXPECT_NEAR(sr->content->ScreenRect().x, x, 1e-4f);
}

TEST_F(ScrollTest, ContentSmallerThanViewDoesNotMove) {
    ui::ScrollRect* sr = MakeScroll();
    sr->content->sizeDelta = {300, 100};
    Step();
    float y = sr->content->ScreenRect().y;
    sr->ScrollBy({0, 50});
    EXPECT_NEAR(sr->content->ScreenRect().y, y, 1e-3f);
    // With nothing to scroll the position reads exactly 0, not 1, although the content's top is
    // aligned with the view's.
    EXPECT_EQ(sr->verticalNormalizedPosition(), 0.f);
}

TEST_F(ScrollTest, DragScrollsAndCancelsTheClickUnderIt) {
    ui::ScrollRect* sr = MakeScroll();
    auto* btn = sr->content->transform()->Find("Item")->gameObject()->GetComponent<ui::Button>();
    auto* rec = btn->gameObject()->AddComponent<Recorder>();
    btn->onClick.Add<&Recorder::Click>(rec);
    btn->onRelease.Add<&Recorder::Release>(rec);
    Step();
    // The item covers y 310..410 at this point, so the press lands on the button and not on the
    // bare view.
    es->InjectPointer(3, ui::PointerPhase::Down, {640, 400});
    Step();
    es->InjectPointer(3, ui::PointerPhase::Move, {640, 480});
    Step();
    // The whole 80 pixels of motion reach the content; none is lost to recognising the drag.
    EXPECT_NEAR(sr->content->ScreenRect().yMax(), 460 + 80, 1e-3f);
    EXPECT_EQ(rec->releases, 1);  // the press ended when the scroll view took the drag
    es->InjectPointer(3, ui::PointerPhase::Up, {640, 480});
    Step();
    EXPECT_EQ(rec->clicks, 0);
    // Elastic: dragged past the end, it springs back to the limit.
    sr->movementType = ui::MovementType::Elastic;
    // Puts the content's top back at 460, so the pull below starts exactly at the limit.
    sr->SetVerticalNormalizedPosition(1);
    es->InjectPointer(3, ui::PointerPhase::Down, {640, 400});
    Step();
    es->InjectPointer(3, ui::PointerPhase::Move, {640, 300});
    Step();
    float pulled = sr->content->ScreenRect().yMax();
    EXPECT_LT(pulled, 460);   // pulled down past the top
    EXPECT_GT(pulled, 360);   // but less than the finger moved
    es->InjectPointer(3, ui::PointerPhase::Up, {640, 300});
    // Two seconds at 60 Hz give the spring time to settle; the check allows it 0.6 pixels.
    Step(120);
    EXPECT_NEAR(sr->content->ScreenRect().yMax(), 460, 0.6f);
}

TEST_F(ScrollTest, ScrollbarAndViewFollowEachOther) {
    ui::ScrollRect* sr = MakeScroll();
    ui::Canvas* canvas = world->FindObjectOfType<ui::Canvas>();
    auto* bar = MakeWidget<ui::Scrollbar>(canvas, "Bar", {200, 0}, {20, 200});
    auto* handle = MakeRect(bar, "Handle", {}, {0, 0});
    handle->gameObject()->AddComponent<ui::Image>();
    bar->handleRect = handle;
    sr->verticalScrollbar = bar;
    sr->gameObject()->SetActive(false);  // re-enable to hook the bar
    sr->gameObject()->SetActive(true);
    Step();
    // The handle's share is view over content: 200 / 800.
    EXPECT_NEAR(bar->size, 0.25f, 1e-4f);
    EXPECT_NEAR(bar->value, 1.f, 1e-4f);
    // From bar to view the change shows at once; the other way, below, is checked after a step.
    bar->SetValue(0.25f);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.25f, 1e-4f);
    sr->SetVerticalNormalizedPosition(0.5f);
    Step();
    EXPECT_NEAR(bar->value, 0.5f, 1e-4f);
}

class ToggleDropdownTest : public UiTest {};

TEST_F(ToggleDropdownTest, ToggleGroupKeepsOneOn) {
    ui::Canvas* canvas = MakeCanvas();
    auto* group = canvas->gameObject()->AddComponent<ui::ToggleGroup>();
    ui::Toggle* t[3];
    for (int i = 0; i < 3; ++i) {
        // Centres 100 apart and widths of 80 leave gaps of 20, so a click on one toggle cannot hit
        // its neighbour.
        t[i] = MakeWidget<ui::Toggle>(canvas, "T" + std::to_string(i), {float(i) * 100, 0}, {80, 80});
        t[i]->group = group;
        t[i]->isOn = i == 0;
    }
    auto* rec = canvas->gameObject()->AddComponent<Recorder>();
    t[1]->onValueChanged.Add<&Recorder::Bool>(rec);
    Step();
    EXPECT_TRUE(es->Click("Canvas/T1"));
    Step();
    EXPECT_TRUE(t[1]->isOn);
    EXPECT_FALSE(t[0]->isOn);
    // The recorder starts at false, so true shows that the event arrived and carried the new
    // state.
    EXPECT_TRUE(rec->lastBool);
    // Clicking the one that is on does not leave the group empty.
    es->Click("Canvas/T1");
    Step();
    EXPECT_TRUE(t[1]->isOn);
    group->allowSwitchOff = true;
    es->Click("Canvas/T1");
    Step();
    EXPECT_FALSE(t[1]->isOn);
}

TEST_F(ToggleDropdownTest, DropdownOpensChoosesAndCloses) {
    ui::Canvas* canvas = MakeCanvas();
    auto* dd = MakeWidget<ui::Dropdown>(canvas, "Quality", {0, 200}, {300, 50});
    auto* caption = MakeRect(dd, "Label", {}, {300, 50})->gameObject()->AddComponent<ui::Text>();
    dd->captionText = caption;
    dd->AddOptions({"Low", "Medium", "High"});
    auto* rec = canvas->gameObject()->AddComponent<Recorder>();
    dd->onValueChanged.Add<&Recorder::Int>(rec);
    Step();
    EXPECT_EQ(caption->text, "Low");
    ASSERT_TRUE(es->Click("Canvas/Quality"));
    Step();
    ASSERT_TRUE(dd->IsExpanded());
    // The open list is found from a root of its own, not under the canvas, and an item's name
    // joins its index and its text.
    ASSERT_TRUE(es->Click("Dropdown List/Items/Item 2: High"));
    Step(2);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value, 2);
    EXPECT_EQ(rec->lastInt, 2);
    EXPECT_EQ(caption->text, "High");
    // A press outside the list closes it without a change.
    es->Click("Canvas/Quality");
    Step();
    ASSERT_TRUE(dd->IsExpanded());
    // The dropdown covers x 490..790 and y 535..585, so this corner is far from it.
    es->InjectPointer(0, ui::PointerPhase::Down, {50, 50});
    es->InjectPointer(0, ui::PointerPhase::Up, {50, 50});
    Step(2);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value, 2);
    // The one change is the earlier choice of High; opening and dismissing the list added none.
    EXPECT_EQ(rec->changes, 1);
}

}  // namespace
}  // namespace uitest
