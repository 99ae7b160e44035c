// The options screen (its shipped prefab on a bare canvas): it shows the stored options when it
// opens and saves each change, remaps with the conflict swapped and resets through its rows,
// and its capture is cancelled by Escape without closing it.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/sdl_events.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/register_all.h"
#include "core/game_options.h"
#include "core/options_appliers.h"
#include "core/player_profile.h"
#include "platform/engine/application.h"
#include "platform/render/render_settings.h"
#include "platform/render/window.h"
#include "hud/options_screen.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/capture.h"
#include "platform/input/input.h"
#include "platform/input/rebind.h"
#include "platform/ui/ui.h"

namespace {

using Corventa::GameOptions;

// Gives each test a data folder of its own and a bare canvas, so the options and bindings that one
// test saves cannot reach another. A test first stores the options it wants and then calls
// OpenScreen, which makes the prefab under the canvas and steps one frame. From there it works the
// widgets or sends key and pad events, and compares the labels with the live bindings, the stored
// options and the file on disk. Input, settings and the log are process-wide, which is why
// TearDown puts them back.
class OptionsScreenTest : public ::testing::Test {
protected:
    // The data folder is set before input is reset and the systems are installed, so whatever they
    // read or write already goes to this test's folder.
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Content::SetDir(CORVENTA_CONTENT_DIR);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep the folders apart, even when several test
        // programs run at once.
        dir = std::filesystem::temp_directory_path() /
              ("corventa-options-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        eng::StoredSettings::SetDataDir(dir.string());
        eng::Time::Reset();
        eng::Log::SetCapture(true);
        input::Input::Reset();
        app::InstallAllSystems(world);
        canvas = world.CreateObject("HUD");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
    }
    void TearDown() override {
        // A test that failed while a row waited for a key would leave that capture running and
        // taking the next test's input. It is cancelled, and the poll below collects its outcome
        // here so that no later screen finds it.
        input::CancelCapture();
        std::string ignored;
        input::PollCapture(ignored);
        input::Input::Reset();
        // The store is closed and moved off the folder before the folder is deleted.
        eng::StoredSettings::Close();
        eng::StoredSettings::SetDataDir("");
        std::filesystem::remove_all(dir);
        eng::Log::SetCapture(false);
    }
    // The prefab as the pause panel holds it; opened once the stored values are in place.
    OptionsScreen* OpenScreen() {
        auto* prefab = eng::Assets::Get<eng::Prefab>("OptionsScreen");
        // An ASSERT can only be used in a function that returns nothing, so this one records the
        // failure and returns null, which the callers check with an ASSERT of their own.
        EXPECT_NE(prefab, nullptr);
        if (!prefab) return nullptr;
        eng::GameObject* go = world.Instantiate(*prefab, canvas->transform());
        // One frame lets the new screen start and fill its widgets before anyone reads them.
        Step();
        return go->GetComponent<OptionsScreen>();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60);
    }
    // The step is passed in, so the frames are run while the key is being tapped and the screen
    // can see it.
    void Key(SDL_Scancode sc) { testing_support::TapKey(sc, [&] { Step(); }); }
    void ClickRow(OptionsScreen* s, const std::string& action, bool gamepad) {
        // Rows are named after their action and have one button per device, as in "fire/Keyboard".
        eng::Transform* t = s->rows->transform()->Find(action + (gamepad ? "/Gamepad" : "/Keyboard"));
        // A failed ASSERT leaves only this helper; the test goes on and fails again at its next
        // label check.
        ASSERT_NE(t, nullptr) << action;
        ASSERT_TRUE(t->gameObject()->GetComponent<ui::Button>()->Click());
        Step();
    }
    std::string Label(OptionsScreen* s, const std::string& action, bool gamepad) {
        eng::Transform* t = s->rows->transform()->Find(action + (gamepad ? "/Gamepad/Label" : "/Keyboard/Label"));
        // A missing row gives a text that no binding has, so the comparison fails with a readable
        // message instead of a crash.
        return t ? t->gameObject()->GetComponent<ui::Text>()->text : "(no row)";
    }
    std::string SavedBindingsText() {
        // Reads the file itself and not the bindings in memory. If it does not exist the text is
        // empty, and searches in it find nothing.
        std::ifstream f(input::Input::BindingsPath());
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::filesystem::path dir;
    eng::World world;
    eng::GameObject* canvas = nullptr;
};

// Each widget shows its stored option when the screen opens, and a change saves it.
TEST_F(OptionsScreenTest, ShowsTheStoredOptionsAndSavesEachChange) {
    GameOptions stored;
    stored.lookSensitivity = 6.f;
    stored.aimSensitivity = 1.5f;
    stored.stickLookSensitivity = 7.f;
    stored.stickAimSensitivity = 3.f;
    stored.invertY = true;
    stored.tiltSource = Corventa::TiltSource::Gamepad;
    stored.graphics = 2;
    stored.vsync = false;
    stored.fpsCap = 120;
    stored.painFlash = 0.25f;
    stored.showFps = true;
    stored.uiScale = 1.5f;
    stored.palette = Corventa::ColourPalette::Protanopia;
    // Saved before the screen exists, so the widgets can only have these values from the store.
    stored.Save();
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);

    struct Case {
        const char* what;
        std::function<float()> shown;           // what the widget shows now
        float storedShown;                      // ... which is the stored option
        std::function<void()> change;           // a player's change
        std::function<float(const GameOptions&)> saved;
        float expected;
    };
    // All values are compared as floats, so sliders, switches and lists fit one table. Some
    // widgets use other units than the option: the frame cap shows a list index (3 is 120, 4 is
    // 144) and the pain flash a percentage (25 is 0.25). The second UI scale row starts from the
    // 0.75 that the first one saved, and 1.33 goes to the nearest step of 0.05, which is 1.35.
    const Case cases[] = {
        {"look", [&] { return s->lookSensitivity->value; }, 6.f, [&] { s->lookSensitivity->SetValue(9.f); },
         [](const GameOptions& o) { return o.lookSensitivity; }, 9.f},
        {"aim", [&] { return s->aimSensitivity->value; }, 1.5f, [&] { s->aimSensitivity->SetValue(0.5f); },
         [](const GameOptions& o) { return o.aimSensitivity; }, 0.5f},
        {"stick look", [&] { return s->stickLookSensitivity->value; }, 7.f,
         [&] { s->stickLookSensitivity->SetValue(12.f); }, [](const GameOptions& o) { return o.stickLookSensitivity; },
         12.f},
        {"stick aim", [&] { return s->stickAimSensitivity->value; }, 3.f, [&] { s->stickAimSensitivity->SetValue(4.f); },
         [](const GameOptions& o) { return o.stickAimSensitivity; }, 4.f},
        {"invert Y", [&] { return float(s->invertY->isOn); }, 1.f, [&] { s->invertY->SetIsOn(false); },
         [](const GameOptions& o) { return float(o.invertY); }, 0.f},
        {"tilt source", [&] { return float(s->tiltSource->value); }, 1.f, [&] { s->tiltSource->SetValue(0); },
         [](const GameOptions& o) { return float(o.tiltSource); }, 0.f},
        {"graphics", [&] { return float(s->graphics->value); }, 2.f, [&] { s->graphics->SetValue(0); },
         [](const GameOptions& o) { return float(o.graphics); }, 0.f},
        {"vsync", [&] { return float(s->vsync->isOn); }, 0.f, [&] { s->vsync->SetIsOn(true); },
         [](const GameOptions& o) { return float(o.vsync); }, 1.f},
        {"frame cap (list index of 120)", [&] { return float(s->fpsCap->value); }, 3.f, [&] { s->fpsCap->SetValue(4); },
         [](const GameOptions& o) { return float(o.fpsCap); }, 144.f},
        {"pain flash in %", [&] { return s->painFlash->value; }, 25.f, [&] { s->painFlash->SetValue(60.f); },
         [](const GameOptions& o) { return o.painFlash; }, 0.6f},
        {"show FPS", [&] { return float(s->showFps->isOn); }, 1.f, [&] { s->showFps->SetIsOn(false); },
         [](const GameOptions& o) { return float(o.showFps); }, 0.f},
        {"UI scale", [&] { return s->uiScale->value; }, 1.5f, [&] { s->uiScale->SetValue(0.75f); },
         [](const GameOptions& o) { return o.uiScale; }, 0.75f},
        {"UI scale in steps of 0.05", [&] { return s->uiScale->value; }, 0.75f, [&] { s->uiScale->SetValue(1.33f); },
         [](const GameOptions& o) { return o.uiScale; }, 1.35f},
        {"palette", [&] { return float(s->palette->value); }, 2.f, [&] { s->palette->SetValue(3); },
         [](const GameOptions& o) { return float(o.palette); }, 3.f},
    };
    int raised = 0;
    // The listener is a plain function and cannot capture, so it reaches the local count through
    // this static pointer, which is set again on each run.
    static int* counter = nullptr;
    counter = &raised;
    // The plus sign turns the lambda into a function pointer, and the same pointer is needed later
    // to remove the listener.
    auto onChanged = +[](const GameOptions&) { ++*counter; };
    GameOptions::changed.Add(onChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(c.shown(), c.storedShown) << "shown when opened";
        const int before = raised;
        c.change();
        // Loads the options afresh, so the check sees what was stored and not what the widget
        // holds.
        EXPECT_FLOAT_EQ(c.saved(GameOptions::Load()), c.expected) << "saved at once";
        // Exactly one more: 0 would mean that nothing was announced, 2 that the widget's update,
        // such as the rounding of 1.33, saved a second time.
        EXPECT_EQ(raised, before + 1) << "one save per change";
    }
    // The event is static and would go on counting into a local variable that is gone once this
    // test returns.
    GameOptions::changed.Remove(onChanged);
    // The slider values read as the player expects.
    auto value = [&](ui::Slider* sl) { return sl->transform()->parent()->Find("Value")->gameObject()->GetComponent<ui::Text>()->text; };
    EXPECT_EQ(value(s->uiScale.get()), "1.35x");
    EXPECT_EQ(value(s->painFlash.get()), "60 %");
    EXPECT_EQ(value(s->lookSensitivity.get()), "9.0");

    // Another home of an option (the pause panel's slider) shows at once on an open screen.
    GameOptions o = GameOptions::Load();
    o.lookSensitivity = 2.5f;
    o.Save();
    // No frame is stepped after the save, so the open screen has to follow within the save itself.
    EXPECT_FLOAT_EQ(s->lookSensitivity->value, 2.5f);
}

TEST_F(OptionsScreenTest, RemapsWithTheConflictSwappedAndResetsToTheDefaults) {
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);
    // The starting labels are checked first, since the swaps below only mean something if these
    // are the inputs in use.
    EXPECT_EQ(Label(s, "fire", false), "Left mouse");
    EXPECT_EQ(Label(s, "jump", false), "Space");
    EXPECT_EQ(Label(s, "jump", true), "A");

    ClickRow(s, "fire", false);
    // The clicked button shows the prompt in place of its binding for as long as the screen waits
    // for a key.
    EXPECT_EQ(Label(s, "fire", false), OptionsScreen::kPressKey);
    EXPECT_EQ(s->capturingAction(), "fire");
    Key(SDL_SCANCODE_SPACE);  // jump's key
    EXPECT_EQ(s->capturingAction(), "");
    EXPECT_EQ(s->statusText->text, "Fire now on Space, Jump took Left mouse");
    EXPECT_EQ(Label(s, "fire", false), "Space");
    EXPECT_EQ(Label(s, "jump", false), "Left mouse");
    // Bindings are kept as device and name, "key:Space"; the label shows the name alone.
    EXPECT_EQ(input::FirstInput(input::Input::bindings(), "fire", input::Device::KeyboardMouse), "key:Space");
    EXPECT_NE(SavedBindingsText().find("\"key:Space\""), std::string::npos) << "saved to the bindings file";
    // Loads the bindings back from the file, so the check below proves that the other half of the
    // swap, jump on the left mouse button, was saved too.
    ASSERT_TRUE(input::Input::LoadBindingsFrom(input::Input::BindingsPath(), false));
    EXPECT_EQ(input::FirstInput(input::Input::bindings(), "jump", input::Device::KeyboardMouse), "mouse:Left");

    // The pad column waits for a pad button; a key meanwhile is not taken.
    ClickRow(s, "reload", true);
    EXPECT_EQ(Label(s, "reload", true), OptionsScreen::kPressButton);
    // Press and release are separate events with a frame after each, as a real button would send
    // them.
    testing_support::SendPad(SDL_CONTROLLER_BUTTON_Y, true);
    Step();
    testing_support::SendPad(SDL_CONTROLLER_BUTTON_Y, false);
    Step();
    // Y belonged to "Next weapon" and X to "Reload", so the two trade places just as on the
    // keyboard.
    EXPECT_EQ(s->statusText->text, "Reload now on Y, Next weapon took X");
    EXPECT_EQ(Label(s, "nextWeapon", true), "X");

    ASSERT_TRUE(s->transform()->Find("Panel/Pages/Controls/Reset")->gameObject()->GetComponent<ui::Button>()->Click());
    Step();
    EXPECT_EQ(Label(s, "fire", false), "Left mouse");
    EXPECT_EQ(Label(s, "jump", false), "Space");
    EXPECT_EQ(Label(s, "reload", true), "X");
    EXPECT_EQ(s->statusText->text, "Every control is back on its default");
    // The whole sets are compared as JSON, which also covers the actions this test never touched.
    EXPECT_EQ(input::Input::bindings().ToJson(), input::Bindings::Defaults().ToJson());
    // Loaded once more from the file: a reset that changed only the memory would bring the old
    // remaps back here.
    ASSERT_TRUE(input::Input::LoadBindingsFrom(input::Input::BindingsPath(), false));
    EXPECT_EQ(input::Input::bindings().ToJson(), input::Bindings::Defaults().ToJson()) << "the defaults saved";
}

// Escape ends a capture with nothing changed and leaves the screen open; the next one closes it.
TEST_F(OptionsScreenTest, EscapeCancelsTheCaptureThenClosesTheScreen) {
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);
    // The complete bindings are kept as text, so a change to any action, not only to grenade,
    // would show.
    const auto before = input::Input::bindings().ToJson();
    ClickRow(s, "grenade", false);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(s->capturingAction(), "");
    EXPECT_EQ(s->statusText->text, "Grenade unchanged");
    EXPECT_EQ(Label(s, "grenade", false), "G");
    EXPECT_EQ(input::Input::bindings().ToJson(), before);
    // One key press must not do two things: the Escape that ends the capture may not also reach
    // the screen as a request to close.
    EXPECT_TRUE(s->gameObject()->activeInHierarchy()) << "the cancelling Escape closes nothing";
    EXPECT_TRUE(OptionsScreen::AnyOpen());
    // With no capture waiting any more, the same key now closes the screen.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(s->gameObject()->activeInHierarchy());
    EXPECT_FALSE(OptionsScreen::AnyOpen());
}

// A bindings file that cannot be written is said on the screen; the new binding stays in use.
TEST_F(OptionsScreenTest, ASaveFailureIsShownAndTheRebindKeptForTheSession) {
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);
    // The temporary file's place is taken by a folder: the atomic write cannot begin.
    std::filesystem::create_directories(input::Input::BindingsPath() + ".tmp");
    // The rebind goes through as usual; only writing the file is blocked.
    ClickRow(s, "reload", false);
    Key(SDL_SCANCODE_T);
    // Compared only up to the path, because the folder's name is different in each run.
    EXPECT_NE(s->statusText->text.find("Reload now on T; not saved (kept for this session): bindings "),
              std::string::npos)
        << s->statusText->text;
    EXPECT_EQ(Label(s, "reload", false), "T");
    // The live bindings have the new key although the save failed: the change is not rolled back.
    EXPECT_EQ(input::FirstInput(input::Input::bindings(), "reload", input::Device::KeyboardMouse), "key:T");
    EXPECT_EQ(SavedBindingsText().find("\"key:T\""), std::string::npos) << "the old file is as it was";
}

// The preset chosen on the screen reaches the renderer, the engine and the profile; a preset
// given on the command line holds until the player picks another one.
TEST_F(OptionsScreenTest, ThePresetReachesTheRendererAndTheProfile) {
    GameOptions stored;
    stored.graphics = 2;
    stored.Save();
    Corventa::InstallOptionAppliers();
    EXPECT_EQ(render::QualityLevel(), 2) << "the stored preset at start";
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);
    // No step follows: the appliers have to act as soon as the option is saved.
    s->graphics->SetValue(0);
    EXPECT_EQ(render::QualityLevel(), 0);
    // The renderer and the engine each keep their own level, so both are checked.
    EXPECT_EQ(eng::Application::qualityLevel(), 0);
    // The menu reads its level from this asset and not from the screen, so it could disagree
    // unless the option is passed on.
    auto* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetGraphicsSettingsLevel(), GraphicsSettings::Low) << "the menu's drop-down agrees";

    Corventa::OptionOverrides cli;
    cli.preset = 2;
    // Installed again on top of the first time, now with a preset from the command line. The store
    // holds 0 from the change above, so a level of 2 can only come from the override.
    Corventa::InstallOptionAppliers(cli);
    EXPECT_EQ(render::QualityLevel(), 2) << "--preset high over the stored low";
    // Saving any option announces the whole set, stored preset included. That must not be taken
    // for a new choice of preset, or the override would be lost here.
    s->vsync->SetIsOn(!s->vsync->isOn);  // another option saved
    EXPECT_EQ(render::QualityLevel(), 2) << "the command line still holds";
    // Now the preset itself changes, from 0 to 1, and that ends the override.
    s->graphics->SetValue(1);
    EXPECT_EQ(render::QualityLevel(), 1) << "the player's pick wins";
    Corventa::UninstallOptionAppliers();
    // The option is still saved, but with the appliers gone the renderer stays at 1.
    s->graphics->SetValue(2);
    EXPECT_EQ(render::QualityLevel(), 1) << "uninstalled: nothing follows";
    // Both levels are static and outlast this test, so they are set to fixed values for the tests
    // that follow.
    render::SetQualityLevel(1);
    eng::Application::SetQualityLevel(2);
}

// The frame-rate cap reaches the open window at start and on every change; --fps-cap holds
// for its run until the player picks another cap.
TEST_F(OptionsScreenTest, TheFrameCapReachesTheWindow) {
    // Without a display there is nothing to test against, so the test is skipped and not failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run for the window tests";
    render::WindowOptions wo;
    wo.width = 320;
    wo.height = 240;
    wo.vsync = false;
    // A hidden window takes the cap like a visible one and shows nothing during the run.
    wo.hidden = true;
    std::unique_ptr<render::Window> window = render::Window::Open(wo);
    if (!window) GTEST_SKIP() << "a display is set but no window opens";
    GameOptions stored;
    stored.fpsCap = 30;
    stored.Save();
    Corventa::InstallOptionAppliers();
    EXPECT_EQ(window->maxFps(), 30) << "the stored cap at start";
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);
    // The list takes an index, not a rate: entry 2 is 60 and entry 4, used below, is 144.
    s->fpsCap->SetValue(2);
    EXPECT_EQ(window->maxFps(), 60);

    Corventa::OptionOverrides cli;
    // 0 is a cap that can be asked for, so the override must tell it apart from no cap given;
    // otherwise the stored 60 would come back.
    cli.fpsCap = 0;
    Corventa::InstallOptionAppliers(cli);
    EXPECT_EQ(window->maxFps(), 0) << "--fps-cap 0 over the stored 60";
    // As with the preset, saving an unrelated option must leave the command line's cap in force.
    s->showFps->SetIsOn(!s->showFps->isOn);  // another option saved
    EXPECT_EQ(window->maxFps(), 0);
    s->fpsCap->SetValue(4);
    EXPECT_EQ(window->maxFps(), 144) << "the player's pick wins";
    Corventa::UninstallOptionAppliers();
}

// With less room than the panel needs (a large UI scale, a small window) the panel shrinks to
// fit, so Back stays on screen; with room enough it keeps its size.
TEST_F(OptionsScreenTest, ThePanelShrinksToTheRoomItHas) {
    auto* cv = canvas->GetComponent<ui::Canvas>();
    // Constant pixel size with a factor of 1 makes one canvas unit one pixel, so the screen sizes
    // below can be compared directly with the panel's size.
    cv->scaleMode = ui::ScaleMode::ConstantPixelSize;
    cv->scaleFactor = 1.f;
    // 750 is half of a panel width of 1500, and the height is generous, so the width alone decides
    // the scale: 750 / 1500 = 0.5.
    ui::Screen::SetSize(750, 1880);  // half the panel's width
    OptionsScreen* s = OpenScreen();
    ASSERT_NE(s, nullptr);
    Step(2);
    EXPECT_NEAR(s->panel->transform()->localScale().x, 0.5f, 1e-3);
    ui::Screen::SetSize(1920, 1080);
    Step(2);
    // With room to spare the scale stops at 1: the panel shrinks to fit but is not blown up to
    // fill the screen.
    EXPECT_NEAR(s->panel->transform()->localScale().x, 1.f, 1e-3);
    // The screen size is static, so the test does not leave its own behind.
    ui::Screen::SetSize(0, 0);
}

TEST(OptionsScreenText, RebindLines) {
    // The result's fields are success, message, the action that lost its input and the input it
    // got in return.
    struct Case { const char* action; const char* input; input::RebindResult r; const char* line; };
    // An action that was pushed off with nothing in return "lost it". A message together with
    // success means the binding is in use but was not saved; a message with a failure means
    // nothing changed.
    const Case cases[] = {
        {"fire", "key:F", {true, "", "", ""}, "Fire now on F"},
        {"fire", "key:Space", {true, "", "jump", "mouse:Left"}, "Fire now on Space, Jump took Left mouse"},
        {"quick1", "key:R", {true, "", "reload", ""}, "Quick 1 now on R, Reload lost it"},
        {"fire", "key:F", {false, "unknown action \"fire\"", "", ""}, "Fire unchanged: unknown action \"fire\""},
        {"nextWeapon", "pad:A", {true, "bindings /x: could not be flushed", "", ""},
         "Next weapon now on A; not saved (kept for this session): bindings /x: could not be flushed"},
    };
    for (const Case& c : cases) EXPECT_EQ(hud_text::RebindLine(c.action, c.input, c.r), c.line);
}

TEST(OptionsScreenText, UiScaleNoteOnlyWhenTheLayoutHoldsTheScaleBack) {
    struct Case { float requested, effective; const char* note; };
    // A shortfall too small to see gives no note: 1.998 would print as 2.00x. At 1.1 against 2 the
    // text names both numbers, so the player sees why the slider seems to have no effect.
    const Case cases[] = {
        {1.f, 1.f, ""},
        {0.75f, 0.75f, ""},
        {2.f, 1.998f, ""},
        {2.f, 1.1f, "UI scale 2.00x asked: this screen's layout has room for 1.10x"},
        {1.5f, 1.06f, "UI scale 1.50x asked: this screen's layout has room for 1.06x"},
    };
    for (const Case& c : cases) EXPECT_EQ(hud_text::UiScaleNote(c.requested, c.effective), c.note) << c.requested;
}

}  // namespace
