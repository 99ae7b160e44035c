// Keyboard and gamepad focus: moves over a grid driven by pad and key events, the focus given
// when a scope opens, submit and cancel, the repeat of a held direction, the gate in play and
// the frame drawn round the focused widget.
#include <SDL.h>

#include "platform/render/draw2d.h"
#include "platform/ui/internal.h"
#include "tests/ui/ui_fixture.h"
#include "../support/sdl_events.h"

namespace uitest {
namespace {

using ui::MoveDirection;
using input::Input;

using testing_support::SendKey;
using testing_support::SendPad;
void Pad(SDL_GameControllerButton b, bool down) { SendPad(b, down); }
void Key(SDL_Scancode sc, bool down) { SendKey(sc, down); }
void Stick(float x, float y) {
    for (auto [axis, v] : {std::pair{SDL_CONTROLLER_AXIS_LEFTX, x}, std::pair{SDL_CONTROLLER_AXIS_LEFTY, -y}}) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = uint8_t(axis);
        e.caxis.value = int16_t(v * 32767.f);
        Input::HandleEvent(e);
    }
}

class FocusTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Input::SetBindings(input::Bindings::Defaults());
        canvas = MakeCanvas();
    }
    void TearDown() override {
        Input::Reset();
        UiTest::TearDown();
    }
    // A 3 x 2 grid of buttons ("r0c0" top left .. "r1c2" bottom right) in a panel with a scope.
    ui::FocusScope* MakeGrid(const std::string& name = "Panel") {
        ui::RectTransform* panel = MakeRect(canvas, name, {}, {900, 500});
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                std::string n = "r" + std::to_string(r) + "c" + std::to_string(c);
                auto* b = MakeWidget<ui::Button>(panel, n, {float(c - 1) * 250.f, r == 0 ? 100.f : -100.f}, {160, 70});
                auto* rec = b->gameObject()->AddComponent<Recorder>();
                b->onClick.Add<&Recorder::Click>(rec);
            }
        return panel->gameObject()->AddComponent<ui::FocusScope>();
    }
    ui::Button* B(const std::string& path) {
        eng::GameObject* go = world->FindAny(path);
        return go ? go->GetComponent<ui::Button>() : nullptr;
    }
    int Clicks(const std::string& path) { return world->FindAny(path)->GetComponent<Recorder>()->clicks; }
    std::string Focused() {
        eng::GameObject* go = es->currentSelectedGameObject();
        return go ? go->name : "(none)";
    }
    // A press and release, a frame each.
    void Tap(SDL_GameControllerButton b) { Pad(b, true); Step(); Pad(b, false); Step(); }
    void Tap(SDL_Scancode sc) { Key(sc, true); Step(); Key(sc, false); Step(); }
    // Vertices drawn in the focus frame's colour.
    int FrameVertices() {
        render::DrawList dl;
        es->BuildDrawList(dl);
        const uint32_t bright = ui::PackColor({1.f, 0.84f, 0.1f, 1.f});
        int n = 0;
        for (auto& v : dl.vertices) n += v.rgba == bright;
        return n;
    }
    ui::Canvas* canvas = nullptr;
};

TEST_F(FocusTest, PadAndArrowKeysMoveToTheNearestButtonThatWay) {
    MakeGrid();
    // A button beside the panel, outside its scope: never reached from inside.
    MakeWidget<ui::Button>(canvas, "Outside", {560, 100}, {80, 70});
    Step();
    struct Case { const char* from; MoveDirection dir; const char* to; };
    const Case cases[] = {
        {"r0c0", MoveDirection::Right, "r0c1"}, {"r0c1", MoveDirection::Right, "r0c2"},
        {"r0c2", MoveDirection::Right, "r0c2"},  // the edge of the scope: stays
        {"r0c1", MoveDirection::Down, "r1c1"},  {"r1c2", MoveDirection::Up, "r0c2"},
        {"r1c2", MoveDirection::Left, "r1c1"},  {"r0c0", MoveDirection::Left, "r0c0"},
        {"r1c0", MoveDirection::Down, "r1c0"},
    };
    for (bool pad : {true, false}) {
        for (const Case& c : cases) {
            es->SetSelectedGameObject(world->FindAny(std::string("Canvas/Panel/") + c.from));
            switch (c.dir) {
            case MoveDirection::Left: pad ? Tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT) : Tap(SDL_SCANCODE_LEFT); break;
            case MoveDirection::Right: pad ? Tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) : Tap(SDL_SCANCODE_RIGHT); break;
            case MoveDirection::Up: pad ? Tap(SDL_CONTROLLER_BUTTON_DPAD_UP) : Tap(SDL_SCANCODE_UP); break;
            case MoveDirection::Down: pad ? Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN) : Tap(SDL_SCANCODE_DOWN); break;
            default: break;
            }
            EXPECT_EQ(Focused(), c.to) << (pad ? "pad " : "keys ") << c.from << " moving " << int(c.dir);
        }
    }
}

TEST_F(FocusTest, AScopeGivesFocusWhenItOpensSoSubmitWorksAtOnce) {
    auto* outer = MakeGrid("Menu");
    Step();
    EXPECT_EQ(Focused(), "r0c0") << "no firstSelected: the top-left one";
    es->SetSelectedGameObject(world->FindAny("Canvas/Menu/r1c2"));
    Step();
    // A dialog opens over the menu, its first choice named.
    ui::FocusScope* dialog = MakeGrid("Dialog");
    dialog->firstSelected = B("Canvas/Dialog/r1c1");
    dialog->gameObject()->SetActive(false);
    Step();
    dialog->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(Focused(), "r1c1");
    EXPECT_EQ(es->currentSelectedGameObject()->transform()->parent()->gameObject(), dialog->gameObject());
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Clicks("Canvas/Dialog/r1c1"), 1) << "Enter pressed the first choice without a move first";
    Tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(Clicks("Canvas/Dialog/r1c1"), 2) << "and so does the pad's A";
    EXPECT_EQ(Clicks("Canvas/Menu/r1c2"), 0);
    // Closed: the menu's focus is where it was.
    dialog->gameObject()->SetActive(false);
    Step();
    EXPECT_EQ(es->currentSelectedGameObject(), world->FindAny("Canvas/Menu/r1c2"));
    EXPECT_EQ(ui::FocusScope::Top(), outer);
    // A scope whose widgets are all disabled holds no focus: submit presses nothing behind it.
    dialog->gameObject()->SetActive(true);
    for (auto& r : ui::Selectable::All())
        if (dialog->Contains(r->gameObject())) r->interactable = false;
    Step();
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Clicks("Canvas/Menu/r1c2"), 0);
}

TEST_F(FocusTest, CancelGoesBackTheWayTheScopesCloseButtonDoes) {
    ui::FocusScope* panel = MakeGrid();
    ui::Button* close = B("Canvas/Panel/r1c2");
    panel->cancelButton = close;
    Step();
    Tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(Clicks("Canvas/Panel/r1c2"), 1) << "B clicks the close button";
    Tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Clicks("Canvas/Panel/r1c2"), 2) << "so does Escape";
    // No close button: the scope's cancel event.
    panel->cancelButton.reset();
    auto* rec = panel->gameObject()->AddComponent<Recorder>();
    panel->onCancel.Add<&Recorder::Click>(rec);
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    EXPECT_EQ(rec->clicks, 1);
    EXPECT_TRUE(es->navigationUsedThisFrame());
    Key(SDL_SCANCODE_ESCAPE, false);
    // Neither: cancel is not taken, so the game may use the press (Escape also pauses).
    panel->onCancel.Remove<&Recorder::Click>(rec);
    Key(SDL_SCANCODE_ESCAPE, true);
    Step();
    EXPECT_FALSE(es->navigationUsedThisFrame());
    Key(SDL_SCANCODE_ESCAPE, false);
    Step();
}

TEST_F(FocusTest, AHeldDirectionRepeatsAfterADelayNotEveryFrame) {
    // The rule, frame by frame at 0.25 s frames: a press moves at once, the hold again once the
    // delay has passed, then at most once a frame; letting go and pressing again moves at once;
    // a stick swinging round to a new direction moves at once without an edge.
    ui::NavRepeat rep;
    const auto R = MoveDirection::Right, D = MoveDirection::Down, N = MoveDirection::None;
    struct Frame { MoveDirection pressed, held, expect; };
    const Frame frames[] = {{R, R, R}, {N, R, N}, {N, R, R}, {N, R, R}, {N, N, N}, {R, R, R}, {N, D, D}, {N, D, N}};
    for (size_t i = 0; i < std::size(frames); ++i)
        EXPECT_EQ(rep.Step(frames[i].pressed, frames[i].held, 0.25f), frames[i].expect) << "frame " << i;
    // A tap shorter than a frame (down and up seen together) still moves once.
    rep.Reset();
    EXPECT_EQ(rep.Step(R, N, 1.f / 60), R);
    EXPECT_EQ(rep.Step(N, N, 1.f / 60), N);

    // The stick past half way: one move at once, none more within the delay, then a steady repeat.
    ui::RectTransform* row = MakeRect(canvas, "Row", {}, {1200, 100});
    for (int i = 0; i < 12; ++i) MakeWidget<ui::Button>(row, "b" + std::to_string(i), {-550.f + 100.f * i, 0}, {80, 60});
    row->gameObject()->AddComponent<ui::FocusScope>();
    Step();
    ASSERT_EQ(Focused(), "b0");
    Stick(0.8f, 0.1f);
    Step(20);  // a third of a second
    EXPECT_EQ(Focused(), "b1");
    Step(40);  // to a second: about five more at 0.12 s
    int at = std::stoi(Focused().substr(1));
    EXPECT_GE(at, 5);
    EXPECT_LE(at, 8);
    Stick(0, 0);
    Step(30);
    EXPECT_EQ(Focused(), "b" + std::to_string(at)) << "the stick at rest moves nothing";
}

TEST_F(FocusTest, StickDirectionTakesTheLargerAxisWithHysteresis) {
    const auto L = MoveDirection::Left, R = MoveDirection::Right, U = MoveDirection::Up, D = MoveDirection::Down,
               N = MoveDirection::None;
    struct Case { Vec2 stick; MoveDirection current, expect; };
    const Case cases[] = {
        {{0.6f, 0}, N, R},    {{0.4f, 0}, N, N},   {{0.4f, 0}, R, R},  {{0.3f, 0}, R, N},
        {{0.6f, 0.7f}, N, U}, {{-0.6f, 0.2f}, N, L}, {{0.2f, -0.9f}, R, D}, {{-0.45f, 0}, L, L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::StickDirection(c.stick, c.current), c.expect) << c.stick.x << "," << c.stick.y;
}

TEST_F(FocusTest, InPlayTheKeysAndThePadBelongToTheGame) {
    // No scope, pointer captured (first-person play): the HUD's buttons are neither focused nor
    // pressed by the d-pad, the arrows, Enter or A.
    ui::Button* fire = MakeWidget<ui::Button>(canvas, "Fire", {400, -200}, {120, 120});
    auto* rec = fire->gameObject()->AddComponent<Recorder>();
    fire->onClick.Add<&Recorder::Click>(rec);
    Step();
    Input::SetPointerCaptured(true);
    Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    Tap(SDL_SCANCODE_DOWN);
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    es->SetSelectedGameObject(fire->gameObject());  // say a finger left it selected
    Tap(SDL_CONTROLLER_BUTTON_A);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rec->clicks, 0);
    EXPECT_EQ(es->FocusFrameTarget(), nullptr) << "no frame in play";
    // A panel over play takes them even before the pointer is let go.
    MakeGrid();
    Pad(SDL_CONTROLLER_BUTTON_A, true);
    Step();
    EXPECT_EQ(Clicks("Canvas/Panel/r0c0"), 1);
    EXPECT_TRUE(es->navigationUsedThisFrame()) << "the game is told the press was the UI's";
    Pad(SDL_CONTROLLER_BUTTON_A, false);
    Step();
    EXPECT_FALSE(es->navigationUsedThisFrame());
    Input::SetPointerCaptured(false);
}

TEST_F(FocusTest, TheFrameShowsForKeysAndPadAndAClickHidesIt) {
    MakeGrid();
    Step();
    ui::Selectable* first = B("Canvas/Panel/r0c0");
    EXPECT_EQ(es->FocusFrameTarget(), first);
    EXPECT_GT(FrameVertices(), 0);
    // A click on nothing: the focus stays for Enter, the frame goes.
    es->InjectPointer(-1, ui::PointerPhase::Down, {20, 20});
    es->InjectPointer(-1, ui::PointerPhase::Up, {20, 20});
    Step(2);
    EXPECT_EQ(es->FocusFrameTarget(), nullptr);
    EXPECT_EQ(FrameVertices(), 0);
    EXPECT_NE(es->currentSelectedGameObject(), nullptr);
    // The first arrow shows where the focus is, the next moves it.
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Focused(), "r0c0");
    EXPECT_GT(FrameVertices(), 0);
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Focused(), "r0c1");
    // The frame surrounds the focused button (160 x 70 at canvas centre - 0 + 100 up).
    render::DrawList dl;
    es->BuildDrawList(dl);
    const uint32_t bright = ui::PackColor({1.f, 0.84f, 0.1f, 1.f});
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto& v : dl.vertices)
        if (v.rgba == bright) {
            minX = std::min(minX, v.x); maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y); maxY = std::max(maxY, v.y);
        }
    EXPECT_LT(minX, 560);
    EXPECT_GT(maxX, 720);
    EXPECT_LT(minY, 225);  // window pixels, y down: the button spans 225..295
    EXPECT_GT(maxY, 295);
    EXPECT_LT(maxX - minX, 160 + 24);
}

TEST_F(FocusTest, AScrollViewScrollsToTheFocusAndAMaskHidesWhatItClips) {
    ui::RectTransform* panel = MakeRect(canvas, "Panel", {}, {1200, 700});
    ui::RectTransform* view = MakeRect(panel, "View", {-200, 0}, {300, 200});
    view->gameObject()->AddComponent<ui::RectMask2D>();
    ui::RectTransform* list = MakeRect(view, "List", {}, {300, 700}, {0.5f, 1});
    list->pivot = {0.5f, 1};
    auto* sr = view->gameObject()->AddComponent<ui::ScrollRect>();
    sr->content = list;
    sr->horizontal = false;
    for (int i = 0; i < 10; ++i) {
        auto* b = MakeWidget<ui::Button>(list, "Item" + std::to_string(i), {0, -35.f - 70.f * i}, {280, 60});
        ui::RectOf(b->gameObject())->anchorMin = ui::RectOf(b->gameObject())->anchorMax = {0.5f, 1};
    }
    // A strip clipped by a mask with no scroll view: what it hides is out of reach.
    ui::RectTransform* strip = MakeRect(panel, "Strip", {300, 0}, {200, 100});
    strip->gameObject()->AddComponent<ui::RectMask2D>();
    MakeWidget<ui::Button>(strip, "Shown", {0, 0}, {150, 80});
    MakeWidget<ui::Button>(strip, "Clipped", {300, 0}, {150, 80});
    panel->gameObject()->AddComponent<ui::FocusScope>();
    Step();
    ASSERT_EQ(Focused(), "Item0");
    for (int i = 0; i < 5; ++i) Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(Focused(), "Item5");
    Layout();
    ui::Rect v = view->ScreenRect(), r = ui::RectOf(world->FindAny("Canvas/Panel/View/List/Item5"))->ScreenRect();
    EXPECT_GE(r.y, v.y - 0.5f);
    EXPECT_LE(r.yMax(), v.yMax() + 0.5f) << "the list scrolled so the focused item shows whole";
    // Back up to the top: the list follows.
    for (int i = 0; i < 5; ++i) Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    ASSERT_EQ(Focused(), "Item0");
    Layout();
    EXPECT_LE(ui::RectOf(world->FindAny("Canvas/Panel/View/List/Item0"))->ScreenRect().yMax(), view->ScreenRect().yMax() + 0.5f);
    es->SetSelectedGameObject(world->FindAny("Canvas/Panel/Strip/Shown"));
    Tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(Focused(), "Shown") << "the clipped button took the focus";
}

TEST_F(FocusTest, AnOpenDropdownListHoldsTheFocusAndCancelClosesItUnchanged) {
    ui::RectTransform* panel = MakeRect(canvas, "Settings", {}, {900, 500});
    auto* dd = MakeWidget<ui::Dropdown>(panel, "Quality", {0, 100}, {300, 60});
    dd->AddOptions({"Low", "Medium", "High"});
    dd->SetValueWithoutNotify(1);
    auto* rec = dd->gameObject()->AddComponent<Recorder>();
    dd->onValueChanged.Add<&Recorder::Int>(rec);
    MakeWidget<ui::Button>(panel, "Back", {0, -150}, {200, 60});
    panel->gameObject()->AddComponent<ui::FocusScope>();
    Step();
    ASSERT_EQ(Focused(), "Quality");
    Tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(dd->IsExpanded());
    EXPECT_EQ(Focused(), "Item 1: Medium") << "the list opens on the current choice";
    Tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(rec->changes, 0);
    Step();
    EXPECT_EQ(Focused(), "Quality") << "back where it was";
    Tap(SDL_SCANCODE_RETURN);
    Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value, 2);
    EXPECT_EQ(rec->lastInt, 2);
}

}  // namespace
}  // namespace uitest
