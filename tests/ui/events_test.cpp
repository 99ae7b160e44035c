#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using ui::PointerPhase;

class HitTest : public UiTest {};

TEST_F(HitTest, TopMostTargetWinsAndGatesAreHonoured) {
    ui::Canvas* canvas = MakeCanvas();
    ui::Image* back = MakeImage(canvas, "Back", {}, {400, 400});
    ui::Image* front = MakeImage(canvas, "Front", {}, {100, 100});
    Layout();
    EXPECT_EQ(es->Raycast(Centre()), front->gameObject());
    EXPECT_EQ(es->Raycast({500, 360}), back->gameObject());
    EXPECT_EQ(es->Raycast({10, 10}), nullptr);

    struct Case {
        const char* what;
        std::function<void()> change, undo;
        ui::Image* want;
    };
    ui::CanvasGroup* group = nullptr;
    const Case cases[] = {
        {"sibling order", [&] { back->transform()->SetAsLastSibling(); }, [&] { front->transform()->SetAsLastSibling(); }, back},
        {"raycastTarget off", [&] { front->raycastTarget = false; }, [&] { front->raycastTarget = true; }, back},
        {"group blocks nothing", [&] { group = front->gameObject()->AddComponent<ui::CanvasGroup>(); group->blocksRaycasts = false; },
         [&] { group->blocksRaycasts = true; }, back},
        {"inactive", [&] { front->gameObject()->SetActive(false); }, [&] { front->gameObject()->SetActive(true); }, back},
        {"disabled graphic", [&] { front->setEnabled(false); }, [&] { front->setEnabled(true); }, back},
        {"transparent still catches", [&] { front->color = eng::Color::Clear(); }, [&] { front->color = eng::Color::White(); }, front},
    };
    for (const Case& c : cases) {
        c.change();
        Layout();
        EXPECT_EQ(es->Raycast(Centre()), c.want->gameObject()) << c.what;
        c.undo();
        Layout();
        EXPECT_EQ(es->Raycast(Centre()), front->gameObject()) << "after " << c.what;
    }
}

TEST_F(HitTest, ClippingAndCanvasOrder) {
    ui::Canvas* canvas = MakeCanvas("Low", 0);
    ui::Image* view = MakeImage(canvas, "View", {}, {100, 100});
    view->gameObject()->AddComponent<ui::RectMask2D>();
    ui::Image* inside = MakeImage(view, "Inside", {80, 0}, {100, 100});  // half outside the view
    Layout();
    EXPECT_EQ(es->Raycast({680, 360}), inside->gameObject());
    EXPECT_EQ(es->Raycast({760, 360}), nullptr);  // clipped away
    // A canvas with a higher order is on top whatever the object order.
    ui::Canvas* high = MakeCanvas("High", 5);
    ui::Image* cover = MakeImage(high, "Cover", {}, {50, 50});
    high->transform()->SetParent(nullptr);
    Layout();
    EXPECT_EQ(es->Raycast(Centre()), cover->gameObject());
    high->sortingOrder = -1;
    Layout();
    EXPECT_EQ(es->Raycast(Centre()), view->gameObject());
}

class RoutingTest : public UiTest {
protected:
    ui::Button* MakeButton(ui::Canvas* c, const std::string& name, Vec2 pos, Recorder*& rec) {
        auto* b = MakeWidget<ui::Button>(c, name, pos, {100, 100});
        rec = b->gameObject()->AddComponent<Recorder>();
        b->onClick.Add<&Recorder::Click>(rec);
        b->onPress.Add<&Recorder::Press>(rec);
        b->onRelease.Add<&Recorder::Release>(rec);
        return b;
    }
};

TEST_F(RoutingTest, PressReleaseAndClick) {
    ui::Canvas* canvas = MakeCanvas();
    Recorder* rec;
    ui::Button* b = MakeButton(canvas, "Fire", {}, rec);
    // A label inside the button passes its touches to the button.
    auto* label = MakeRect(b, "Label", {}, {100, 40})->gameObject()->AddComponent<ui::Text>();
    label->raycastTarget = true;
    Step();
    es->InjectPointer(0, PointerPhase::Down, Centre());
    Step();
    EXPECT_EQ(rec->presses, 1);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(b->currentState(), ui::SelectionState::Pressed);
    es->InjectPointer(0, PointerPhase::Up, Centre());
    Step();
    EXPECT_EQ(rec->releases, 1);
    EXPECT_EQ(rec->clicks, 1);
    // Released elsewhere: a release but no click.
    es->InjectPointer(0, PointerPhase::Down, Centre());
    es->InjectPointer(0, PointerPhase::Up, {10, 10});
    Step();
    EXPECT_EQ(rec->presses, 2);
    EXPECT_EQ(rec->releases, 2);
    EXPECT_EQ(rec->clicks, 1);
    // Not interactable (directly or through a group): nothing.
    auto* g = canvas->gameObject()->AddComponent<ui::CanvasGroup>();
    g->interactable = false;
    es->Click("Canvas/Fire");
    Step();
    EXPECT_EQ(rec->presses, 2);
    EXPECT_EQ(rec->clicks, 1);
    EXPECT_EQ(b->currentState(), ui::SelectionState::Disabled);
}

TEST_F(RoutingTest, HiddenWhileHeldStillReleases) {
    ui::Canvas* canvas = MakeCanvas();
    Recorder* rec;
    ui::Button* b = MakeButton(canvas, "Fire", {}, rec);
    Step();
    ASSERT_TRUE(es->Press("Canvas/Fire"));
    Step();
    EXPECT_EQ(rec->presses, 1);
    b->gameObject()->SetActive(false);  // e.g. a panel closes over the held fire button
    EXPECT_EQ(rec->releases, 1);
    b->gameObject()->SetActive(true);
    ASSERT_TRUE(es->Release("Canvas/Fire"));
    Step();
    EXPECT_EQ(rec->releases, 1);
    EXPECT_EQ(rec->clicks, 0);
}

TEST_F(RoutingTest, TwoFingersOnTwoWidgetsAtOnce) {
    ui::Canvas* canvas = MakeCanvas();
    auto* stick = MakeWidget<ui::Joystick>(canvas, "Stick", {-400, -200}, {200, 200});
    auto* knob = MakeRect(stick, "Knob", {}, {80, 80});
    stick->handle = knob;
    Recorder* rec;
    MakeButton(canvas, "Fire", {400, -200}, rec);
    Step();
    Vec2 stickCentre{240, 160}, fire{1040, 160};
    es->InjectPointer(0, PointerPhase::Down, stickCentre);
    es->InjectPointer(1, PointerPhase::Down, fire);
    Step();
    es->InjectPointer(0, PointerPhase::Move, stickCentre + Vec2(50, 100));  // up and right, past the edge
    Step();
    EXPECT_EQ(rec->presses, 1);
    Vec2 v = stick->value();
    EXPECT_NEAR(v.Magnitude(), 1.f, 1e-4f);
    EXPECT_NEAR(v.x, 50 / std::sqrt(50.f * 50 + 100 * 100), 1e-4f);
    EXPECT_NEAR(input::Input::GetAxis("Horizontal"), v.x, 1e-5f);
    EXPECT_NEAR(input::Input::GetAxis("Vertical"), v.y, 1e-5f);
    Layout();
    EXPECT_NEAR((knob->ScreenPosition() - stickCentre).Magnitude(), 100, 1e-3f);
    // Lifting the firing finger leaves the stick held; lifting the stick zeroes the axes.
    es->InjectPointer(1, PointerPhase::Up, fire);
    Step();
    EXPECT_EQ(rec->clicks, 1);
    EXPECT_TRUE(stick->isPressed());
    EXPECT_NEAR(input::Input::GetAxis("Vertical"), v.y, 1e-5f);
    es->InjectPointer(0, PointerPhase::Up, stickCentre + Vec2(50, 100));
    Step();
    EXPECT_EQ(input::Input::GetAxis("Horizontal"), 0.f);
    EXPECT_EQ(input::Input::GetAxis("Vertical"), 0.f);
    // Hiding a held stick also zeroes it.
    es->InjectPointer(0, PointerPhase::Down, stickCentre + Vec2(0, 50));
    Step();
    EXPECT_NEAR(input::Input::GetAxis("Vertical"), 0.5f, 1e-5f);
    stick->gameObject()->SetActive(false);
    EXPECT_EQ(input::Input::GetAxis("Vertical"), 0.f);
}

TEST_F(RoutingTest, DragAreaReportsFrameDeltas) {
    ui::Canvas* canvas = MakeCanvas();
    auto* area = MakeWidget<ui::DragArea>(canvas, "Aim", {}, {600, 400});
    auto* rec = area->gameObject()->AddComponent<Recorder>();
    area->onPointerDown.Add<&Recorder::Down>(rec);
    area->onBeginDrag.Add<&Recorder::Begin>(rec);
    area->onDrag.Add<&Recorder::Drag>(rec);
    area->onEndDrag.Add<&Recorder::End>(rec);
    area->onPointerUp.Add<&Recorder::Up>(rec);
    Step();
    // The scripted drag: press and 30 px right in one frame, release the next.
    ASSERT_TRUE(es->Drag("Canvas/Aim", {30, 0}));
    Step();
    EXPECT_EQ(rec->downs, 1);
    EXPECT_EQ(rec->begins, 1);
    EXPECT_EQ(rec->drags, 1);
    EXPECT_EQ(rec->lastDelta, Vec2(30, 0));
    EXPECT_EQ(area->frameDelta(), Vec2(30, 0));
    EXPECT_TRUE(area->isDragging());
    Step();
    EXPECT_EQ(rec->ends, 1);
    EXPECT_EQ(rec->ups, 1);
    EXPECT_FALSE(area->isPressed());

    // A held finger that stops moving reports zero delta on later frames; several moves in a
    // frame add up to one drag event.
    es->InjectPointer(2, PointerPhase::Down, Centre());
    es->InjectPointer(2, PointerPhase::Move, Centre() + Vec2(4, 0));
    es->InjectPointer(2, PointerPhase::Move, Centre() + Vec2(12, -6));
    Step();
    EXPECT_EQ(rec->drags, 2);
    EXPECT_EQ(rec->lastDelta, Vec2(12, -6));
    Step();
    EXPECT_EQ(area->frameDelta(), Vec2(0, 0));
    EXPECT_EQ(rec->drags, 2);
    // A second finger on the same area is ignored while the first holds it.
    es->InjectPointer(3, PointerPhase::Down, Centre());
    es->InjectPointer(3, PointerPhase::Move, Centre() + Vec2(50, 0));
    Step();
    EXPECT_EQ(rec->drags, 2);
    EXPECT_EQ(area->pointerId(), 2);
    // Small motion under the threshold is no drag.
    es->InjectPointer(2, PointerPhase::Up, Centre());
    es->InjectPointer(3, PointerPhase::Up, Centre());
    es->InjectPointer(4, PointerPhase::Down, Centre());
    es->InjectPointer(4, PointerPhase::Move, Centre() + Vec2(2, 2));
    Step();
    EXPECT_EQ(rec->begins, 2);
    EXPECT_FALSE(area->isDragging());
}

TEST_F(RoutingTest, ScriptedStepsRefuseMissingAndCoveredWidgets) {
    ui::Canvas* canvas = MakeCanvas();
    Recorder* rec;
    MakeButton(canvas, "Fire", {}, rec);
    ui::Image* cover = MakeImage(canvas, "Popup", {}, {500, 500});
    Step();
    EXPECT_FALSE(es->Click("Canvas/Fire"));
    EXPECT_TRUE(eng::Log::Seen("covered by \"Canvas/Popup\""));
    EXPECT_FALSE(es->Click("Canvas/Nothing"));
    EXPECT_TRUE(eng::Log::Seen("no active object"));
    EXPECT_FALSE(es->Release("Canvas/Fire"));
    cover->gameObject()->SetActive(false);
    EXPECT_TRUE(es->Click("Canvas/Fire"));
    Step();
    EXPECT_EQ(rec->clicks, 1);
}

// An endless run of scripted steps (the autopilot clicks for hours) keeps as many finger records
// as presses were held at once: a released step's id serves the next one, as a fresh finger.
TEST_F(RoutingTest, ScriptedFingersAreReusedOnceReleased) {
    ui::Canvas* canvas = MakeCanvas();
    Recorder* rec;
    MakeButton(canvas, "Fire", {}, rec);
    Recorder* holdRec;
    MakeButton(canvas, "Hold", {300, 0}, holdRec);
    Step();
    constexpr int kFirst = ui::EventSystem::kFirstScriptedPointer;
    ASSERT_TRUE(es->Press("Canvas/Hold"));  // held throughout: its finger is never handed out
    Step();
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(es->Click("Canvas/Fire"));
        Step();
    }
    EXPECT_EQ(rec->clicks, 200);
    EXPECT_EQ(holdRec->presses, 1);
    EXPECT_EQ(holdRec->releases, 0);
    EXPECT_NE(es->Pointer(kFirst), nullptr);
    EXPECT_NE(es->Pointer(kFirst + 1), nullptr);
    EXPECT_EQ(es->Pointer(kFirst + 2), nullptr) << "one held and one clicking finger are all it takes";
    // A reused finger starts as new: each click is a single click, not a double one.
    const ui::PointerEventData* clicker = es->Pointer(kFirst + 1);
    EXPECT_EQ(clicker->clickCount, 1);
    EXPECT_FALSE(clicker->pressed);
    // Two clicks in one frame take two fingers; the held one is still down.
    ASSERT_TRUE(es->Click("Canvas/Fire"));
    ASSERT_TRUE(es->Click("Canvas/Fire"));
    Step();
    EXPECT_EQ(rec->clicks, 202);
    EXPECT_NE(es->Pointer(kFirst + 2), nullptr);
    EXPECT_TRUE(es->Pointer(kFirst)->pressed);
    ASSERT_TRUE(es->Release("Canvas/Hold"));
    Step();
    EXPECT_EQ(holdRec->clicks, 1);
}

TEST_F(RoutingTest, PersistentCallsRunDescribedMethods) {
    ui::Canvas* canvas = MakeCanvas();
    auto* b = MakeWidget<ui::Button>(canvas, "Play", {}, {100, 100});
    // A registered component with a described method, as a scene would name it.
    auto* dd = canvas->gameObject()->AddComponent<ui::Dropdown>();
    dd->AddOptions({"a"});
    b->onClickCalls.push_back({canvas->gameObject(), "Dropdown", "Show"});
    b->onClickCalls.push_back({canvas->gameObject(), "Dropdown", "NoSuchMethod"});
    Step();
    EXPECT_TRUE(b->Click());
    EXPECT_TRUE(dd->IsExpanded());
    EXPECT_TRUE(eng::Log::Seen("NoSuchMethod"));
    dd->Hide();
}

TEST_F(RoutingTest, KeyboardNavigationMovesAndSubmits) {
    ui::Canvas* canvas = MakeCanvas();
    Recorder *top, *bottom;
    MakeButton(canvas, "Top", {0, 100}, top);
    ui::Button* low = MakeButton(canvas, "Bottom", {0, -100}, bottom);
    Step();
    input::Input::SimulateButton("uiDown", true);
    Step();  // first press selects the top-most
    ASSERT_NE(es->currentSelectedGameObject(), nullptr);
    EXPECT_EQ(es->currentSelectedGameObject()->name, "Top");
    input::Input::SimulateButton("uiDown", false);
    Step();
    input::Input::SimulateButton("uiDown", true);
    Step();
    EXPECT_EQ(es->currentSelectedGameObject(), low->gameObject());
    input::Input::SimulateButton("submit", true);
    Step();
    EXPECT_EQ(bottom->clicks, 1);
    EXPECT_EQ(top->clicks, 0);
}

}  // namespace
}  // namespace uitest
