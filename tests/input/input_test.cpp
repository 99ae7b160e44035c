/*
 * Checks how raw SDL events turn into actions, axes, touches and pointer events, and how bindings
 * are loaded from JSON. Events go in through HandleEvent, and a world step of 0.1 seconds then
 * makes key, button and mouse changes visible, so most tests send events, run a frame and read
 * Input. Virtual axes and pointer events are the exception and show at once. Input is static, so
 * the fixture resets it and restores the default bindings before each test. The expected numbers
 * rest on the 0.1 second frame.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/sdl_events.h"

#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"

namespace {

using input::Input;

using testing_support::KeyEvent;
constexpr auto Key = KeyEvent;


// The folder name holds the process id, so test processes running at the same time do not share
// files. Log capture is on during a test because bad bindings and unknown actions are checked by
// the message they log.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("corventa-input-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Input::Reset();
        Input::SetBindings(input::Bindings::Defaults());
        eng::Time::Reset();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        eng::Log::SetCapture(false);
        Input::Reset();
    }
    // One frame: the world advances the clock and runs the input system.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(0.1f);
    }
    void Press(SDL_Scancode sc, bool down) { Input::HandleEvent(Key(sc, down)); }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned. A file of the same name is replaced.
    std::string File(const std::string& name, const std::string& body) {
        std::string p = (dir / name).string();
        std::ofstream(p) << body;
        return p;
    }

    std::filesystem::path dir;
    eng::World world;
    input::InputSystem& sys = input::Install(world);
};

TEST_F(InputTest, KeyboardAxesRampAndSnap) {
    Press(SDL_SCANCODE_D, true);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.f);  // not before the next frame
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5f);  // 3 units per second for 0.1 s
    // Three more frames would bring the ramp to 0.3 + 0.9 = 1.2, so this also checks that it stops
    // at 1.
    Frame(3);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 1.f, 1e-5f);
    // Reversing snaps through zero instead of gliding back.
    Press(SDL_SCANCODE_D, false);
    Press(SDL_SCANCODE_LEFT, true);
    // D had the axis at 1. The change of sign first sets it to 0 and then ramps for one frame,
    // giving -0.3; without the snap it would still be positive.
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5f);
    // Both directions held cancel out; W and the up arrow both drive Vertical.
    Press(SDL_SCANCODE_RIGHT, true);
    Press(SDL_SCANCODE_W, true);
    Frame();
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.f);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.f);
    // Releasing lets the smoothed value fall back at the gravity rate.
    Press(SDL_SCANCODE_W, false);
    Frame(5);
    Frame();
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.f);
}

// The source with the largest absolute value wins. The smoothed key is at -0.3 and loses to the
// joystick's 0.4, but the raw key is at -1 and beats it, so the two calls may even differ in sign.
TEST_F(InputTest, VirtualAxisFromTheJoystickAndStrongestSourceWins) {
    Input::SetVirtualAxis("Horizontal", 0.4f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.4f, 1e-6f);  // visible at once
    Press(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.4f, 1e-6f);   // keys ramping at -0.3 are weaker
    EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), -1.f, 1e-6f); // raw keys are full
    Input::SetVirtualAxis("Vertical", 7.f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.f);  // clamped
    Input::SetVirtualAxis("Throttle", 2.5f);
    EXPECT_EQ(Input::GetAxis("Throttle"), 2.5f);  // other names are not clamped
    EXPECT_EQ(Input::GetAxis("Unset"), 0.f);
    // A scene switch drops the joystick's values.
    sys.SceneUnloading();
    EXPECT_EQ(Input::GetVirtualAxis("Horizontal"), 0.f);
}

TEST_F(InputTest, ButtonEdgesLastOneFrame) {
    Press(SDL_SCANCODE_SPACE, true);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("jump"));
    EXPECT_TRUE(Input::GetButton("jump"));
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("jump"));
    EXPECT_TRUE(Input::GetButton("jump"));
    Press(SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("jump"));
    EXPECT_FALSE(Input::GetButton("jump"));
    Frame();
    EXPECT_FALSE(Input::GetButtonUp("jump"));
    // A tap between two frames still counts as down and up.
    Press(SDL_SCANCODE_R, true);
    Press(SDL_SCANCODE_R, false);
    // Both events arrive before one frame, which reports Down and Up together while GetButton is
    // already false. Code that only looks at GetButton misses such a tap.
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("reload"));
    EXPECT_TRUE(Input::GetButtonUp("reload"));
    EXPECT_FALSE(Input::GetButton("reload"));
    // Two keys on one action: it stays held until both are up.
    Press(SDL_SCANCODE_C, true);
    Press(SDL_SCANCODE_LCTRL, true);
    Frame();
    Press(SDL_SCANCODE_C, false);
    Frame();
    EXPECT_TRUE(Input::GetButton("crouch"));
    EXPECT_FALSE(Input::GetButtonUp("crouch"));
    Press(SDL_SCANCODE_LCTRL, false);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("crouch"));
    // Key repeats are not presses.
    SDL_Event rep = Key(SDL_SCANCODE_SPACE, true);
    rep.key.repeat = 1;
    Input::HandleEvent(rep);
    Frame();
    EXPECT_FALSE(Input::GetButton("jump"));
    EXPECT_TRUE(Input::GetKey("Space") == false);
}

// One action is held by a simulated button and one by a real key, and ReleaseAll must let go of
// both. They end with a normal Up on the next frame, so code waiting for a release still gets it.
TEST_F(InputTest, SimulatedButtonsAndReleaseAll) {
    Input::SimulateButton("fire", true);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("fire"));
    Press(SDL_SCANCODE_E, true);
    Frame();
    EXPECT_TRUE(Input::GetButton("nextWeapon"));
    Input::ReleaseAll();  // focus lost
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("fire"));
    EXPECT_TRUE(Input::GetButtonUp("nextWeapon"));
    EXPECT_FALSE(Input::GetButton("fire"));
    // The misspelt name is intended: an unknown action is logged with its name.
    Input::SimulateButton("fier", true);
    EXPECT_TRUE(eng::Log::Seen("unknown action \"fier\""));
}

// Motion adds up between frames: two events of 20 px make 40, and the two of -10 make +20 once y
// is turned up. The next frame reads 0, so motion is never counted twice.
TEST_F(InputTest, MouseMotionFeedsLookAxes) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 100;
    m.motion.xrel = 20;
    m.motion.yrel = -10;  // SDL y grows downwards: this is upwards
    Input::HandleEvent(m);
    Input::HandleEvent(m);
    Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 4.f, 1e-5f);  // 40 px x 0.1
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), 2.f, 1e-5f);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);
    // Touch-synthesised mouse events are ignored (the touch itself is the input).
    m.motion.which = SDL_TOUCH_MOUSEID;
    Input::HandleEvent(m);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.f);
}

// SDL finger ids can be any number, while pointers get the lowest free id: 77 becomes 0 and 99
// becomes 1. Lifting 77 frees 0, which 55 then takes. The listener is called inside HandleEvent,
// so all four events are there before a frame runs.
TEST_F(InputTest, TouchesBecomePointersWithSmallIds) {
    std::vector<input::PointerEvent> got;
    Input::SetPointerListener([&](const input::PointerEvent& e) { got.push_back(e); });
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    Input::HandleEvent(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    Input::HandleEvent(finger(SDL_FINGERDOWN, 99, 0.75f, 0.25f));
    Input::HandleEvent(finger(SDL_FINGERUP, 77, 0.25f, 0.5f));
    Input::HandleEvent(finger(SDL_FINGERDOWN, 55, 0.5f, 0.5f));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].id, 0);
    EXPECT_EQ(got[1].id, 1);
    // x is 0.75 x 1280 = 960, and y is turned over: (1 - 0.25) x 720 = 540.
    EXPECT_EQ(got[1].position, eng::Vec2(960, 540));  // window 1280x720 by default, y up
    EXPECT_EQ(got[3].id, 0);  // the freed id is reused
    Frame();
    // The lifted finger and the new one share id 0 but are separate touches in this frame, so with
    // 99 there are three.
    ASSERT_EQ(Input::touchCount(), 3);  // the lifted finger shows its Up this frame
    EXPECT_EQ(Input::GetTouch(0).phase, input::PointerPhase::Up);
    Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    // The listener refers to the local vector got, so it has to be removed before the test
    // returns.
    Input::SetPointerListener(nullptr);
}

// A missing file is not an error: it is written and the load succeeds. In a file that is there,
// the list of an action replaces its default list, so Space no longer jumps once jump is given as
// J alone.
TEST_F(InputTest, BindingsFileWrittenWhenMissingAndReadBack) {
    std::string path = (dir / "bindings.json").string();
    EXPECT_TRUE(Input::LoadBindingsFrom(path));
    ASSERT_TRUE(std::filesystem::exists(path));
    // The player rebinds jump to J; actions left out keep their defaults.
    File("bindings.json", R"({"version": 1, "actions": {"jump": ["key:J"]}, "mouseSensitivity": 0.5})");
    EXPECT_TRUE(Input::LoadBindingsFrom(path));
    Press(SDL_SCANCODE_J, true);
    Press(SDL_SCANCODE_R, true);
    Frame();
    EXPECT_TRUE(Input::GetButton("jump"));
    EXPECT_TRUE(Input::GetButton("reload"));
    Press(SDL_SCANCODE_SPACE, true);
    Press(SDL_SCANCODE_J, false);
    Frame();
    EXPECT_FALSE(Input::GetButton("jump"));
    EXPECT_FLOAT_EQ(Input::bindings().mouseSensitivity, 0.5f);
}

// Each row pairs a bad file with part of the message it must log. The message has to name the file
// and the place of the problem, so that a player can mend it by hand.
TEST_F(InputTest, BadBindingsFileIsReportedAndDefaultsUsed) {
    struct Case {
        const char* body;
        const char* problem;
    };
    const Case cases[] = {
        {"{\"actions\": {\"jump\": [\"key:Space\"", "not valid JSON"},
        {"[1, 2]", "must hold a JSON object"},
        {R"({"actions": {"jump": ["key:NoSuchKey"]}})", "actions.jump[0]: unknown key \"NoSuchKey\""},
        {R"({"actions": {"jupm": ["key:J"]}})", "unknown action \"jupm\""},
        {R"({"actions": {"fire": "mouse:Left"}})", "actions.fire: expected a list"},
        {R"({"actions": {"fire": ["joystick:1"]}})", "unknown input kind"},
        {R"({"axes": {"Horizontal": {"stick": "Middle"}}})", "axes.Horizontal.stick"},
        {R"({"mouseSensitivity": -2})", "mouseSensitivity: out of range"},
        {R"({"colour": 1})", "unknown field \"colour\""},
    };
    for (const Case& c : cases) {
        std::string path = File("bindings.json", c.body);
        eng::Log::ClearCaptured();
        Input::SetBindings(input::Bindings::Defaults());
        // Jump is put on K before the load, so the check further down can tell a return to the
        // defaults from bindings that were simply left as they were.
        Input::SetBindings([] { auto b = input::Bindings::Defaults(); b.actions[3].second = {"key:K"}; return b; }());
        EXPECT_FALSE(Input::LoadBindingsFrom(path)) << c.body;
        EXPECT_TRUE(eng::Log::Seen(path)) << c.body;
        EXPECT_TRUE(eng::Log::Seen(c.problem)) << c.body;
        EXPECT_TRUE(eng::Log::Seen("using the default bindings")) << c.body;
        // Defaults are in use (jump is Space again), and the player's file is untouched.
        EXPECT_EQ(Input::bindings().actions[3].second, input::Bindings::Defaults().actions[3].second);
        std::ifstream in(path);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, c.body);
    }
}

// The defaults are written and read back, then compared as JSON text, so a field that is written
// but not read fails here. The loop then checks that each name in kActions has at least one input,
// which catches an action added without a default.
TEST_F(InputTest, DefaultsRoundTripThroughTheirOwnFormat) {
    input::Bindings b;
    std::string problem;
    ASSERT_TRUE(input::Bindings::FromJson(input::Bindings::Defaults().ToJson(), b, problem)) << problem;
    EXPECT_EQ(b.ToJson(), input::Bindings::Defaults().ToJson());
    for (const char* a : input::kActions) {
        bool found = false;
        for (auto& [name, ins] : b.actions) found = found || (name == a && !ins.empty());
        EXPECT_TRUE(found) << a;
    }
}

}  // namespace
