// The "press a key" capture: the next press of the captured device becomes the result and is
// swallowed (press and release), Escape cancels, the other device passes through.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/sdl_events.h"

#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/capture.h"
#include "platform/input/input.h"

namespace {

using input::CaptureState;
using input::Device;
using input::Input;

using testing_support::KeyEvent;
constexpr auto Key = KeyEvent;

SDL_Event Mouse(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = 10;
    e.button.y = 10;
    return e;
}
SDL_Event Pad(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = uint8_t(b);
    return e;
}
// Scales 0 to 1 onto the positive half of the SDL axis range: 0.8 becomes 26213.
SDL_Event Trigger(SDL_GameControllerAxis axis, float v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = uint8_t(axis);
    e.caxis.value = int16_t(v * 32767);
    return e;
}

// Input and the capture are static state shared by all tests, so SetUp and TearDown both clear
// them. The listener counts only Down and Up, so pointer moves do not disturb the count. The
// member world has to stay above sys, because members are initialised in the order they are
// declared and Install needs the world.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        Input::SetBindings(input::Bindings::Defaults());
        eng::Time::Reset();
        Input::SetPointerListener([this](const input::PointerEvent& e) {
            if (e.phase == input::PointerPhase::Down || e.phase == input::PointerPhase::Up) ++pointerEvents;
        });
        std::string ignored;
        input::PollCapture(ignored);  // nothing left over from another test
    }
    // The cancel comes first and the poll after it, since a cancelled capture stays to be reported
    // until someone polls it. The listener holds a pointer to this fixture and must be gone before
    // the fixture is.
    void TearDown() override {
        input::CancelCapture();
        std::string ignored;
        input::PollCapture(ignored);
        Input::SetPointerListener({});
        Input::Reset();
    }
    void Frame() { world.Step(0.1f); }
    eng::World world;
    input::InputSystem& sys = input::Install(world);
    int pointerEvents = 0;
};

// Each device's press becomes a bindings name, and the bound action never sees it.
TEST_F(CaptureTest, TheNextPressOfTheDeviceIsTheResultAndReachesNoAction) {
    struct Case {
        const char* what;
        Device device;
        std::vector<SDL_Event> press, release;
        const char* input;
        const char* actionOfIt;  // the default action bound to that input
    };
    // Each row gives the events to send, the bindings name expected for them and an action that
    // the input triggers by default. The trigger row sends two motions for one pull: the second
    // must neither count as a new press nor reach "fire".
    const Case cases[] = {
        {"key", Device::KeyboardMouse, {Key(SDL_SCANCODE_SPACE, true)}, {Key(SDL_SCANCODE_SPACE, false)}, "key:Space", "jump"},
        {"two-word key", Device::KeyboardMouse, {Key(SDL_SCANCODE_LSHIFT, true)}, {Key(SDL_SCANCODE_LSHIFT, false)},
         "key:Left Shift", "sprint"},
        {"mouse button", Device::KeyboardMouse, {Mouse(SDL_BUTTON_LEFT, true)}, {Mouse(SDL_BUTTON_LEFT, false)},
         "mouse:Left", "fire"},
        {"pad button", Device::Gamepad, {Pad(SDL_CONTROLLER_BUTTON_A, true)}, {Pad(SDL_CONTROLLER_BUTTON_A, false)}, "pad:A",
         "jump"},
        {"pad trigger (two motions while held)", Device::Gamepad,
         {Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.8f), Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f)},
         {Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.f)}, "pad:RightTrigger", "fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pointerEvents = 0;
        input::BeginCapture(c.device);
        std::string got;
        // Polling does not end a capture that is still waiting, so a menu may ask on every frame.
        EXPECT_EQ(input::PollCapture(got), CaptureState::Waiting);
        EXPECT_TRUE(input::capturing());
        for (const SDL_Event& e : c.press) Input::HandleEvent(e);
        Frame();
        EXPECT_EQ(input::PollCapture(got), CaptureState::Captured);
        EXPECT_EQ(got, c.input);
        // The poll that returns Captured also hands the result over, and the next one is back to
        // Idle. A caller has to keep the name it got.
        EXPECT_EQ(input::PollCapture(got), CaptureState::Idle) << "reported once";
        EXPECT_FALSE(Input::GetButton(c.actionOfIt)) << "swallowed";
        EXPECT_FALSE(Input::GetButtonDown(c.actionOfIt));
        // The release is sent after the capture has already been reported. The input must still be
        // remembered as swallowed until then, or the action would see an Up without a Down.
        for (const SDL_Event& e : c.release) Input::HandleEvent(e);
        Frame();
        EXPECT_FALSE(Input::GetButtonUp(c.actionOfIt)) << "its release is swallowed too";
        EXPECT_EQ(pointerEvents, 0) << "no widget is clicked by a captured mouse button";
        // After the capture the same input works as before.
        for (const SDL_Event& e : c.press) Input::HandleEvent(e);
        Frame();
        EXPECT_TRUE(Input::GetButtonDown(c.actionOfIt));
        for (const SDL_Event& e : c.release) Input::HandleEvent(e);
        Frame();
        EXPECT_FALSE(Input::GetButton(c.actionOfIt));
    }
}

TEST_F(CaptureTest, EscapeCancelsAndIsSwallowedWhileTheOtherDevicePassesThrough) {
    input::BeginCapture(Device::Gamepad);
    Input::HandleEvent(Key(SDL_SCANCODE_SPACE, true));  // a key, while waiting for the pad
    Frame();
    // The text is set beforehand to show that neither waiting nor a cancel writes to the result.
    std::string got = "unchanged";
    EXPECT_EQ(input::PollCapture(got), CaptureState::Waiting);
    EXPECT_TRUE(Input::GetButtonDown("jump")) << "the other device is not taken";
    Input::HandleEvent(Key(SDL_SCANCODE_SPACE, false));
    // Escape is a key, yet it also cancels a capture that waits for the pad, so a player without a
    // pad at hand can get out.
    Input::HandleEvent(Key(SDL_SCANCODE_ESCAPE, true));
    Frame();
    EXPECT_EQ(input::PollCapture(got), CaptureState::Cancelled);
    EXPECT_EQ(got, "unchanged");
    EXPECT_FALSE(Input::GetButtonDown("pause")) << "the cancelling Escape pauses nothing";
    EXPECT_FALSE(Input::GetButtonDown("cancel"));
    // As with a captured input, the release of the cancelling Escape is swallowed, even though the
    // cancel has been reported by now.
    Input::HandleEvent(Key(SDL_SCANCODE_ESCAPE, false));
    Frame();
    EXPECT_FALSE(Input::GetButtonUp("pause"));
    EXPECT_EQ(input::PollCapture(got), CaptureState::Idle);

    // Cancelled by the caller, and a capture of the keyboard ignores the pad.
    input::BeginCapture(Device::KeyboardMouse);
    Input::HandleEvent(Pad(SDL_CONTROLLER_BUTTON_A, true));
    Frame();
    EXPECT_EQ(input::PollCapture(got), CaptureState::Waiting);
    // A cancel by the caller is reported through the next poll just like Escape, while capturing()
    // is false at that point.
    input::CancelCapture();
    EXPECT_EQ(input::PollCapture(got), CaptureState::Cancelled);
    EXPECT_FALSE(input::capturing());
}

// A key already held when the capture begins is not its result; its next press is.
TEST_F(CaptureTest, AnInputHeldWhenTheCaptureBeganIsNotTheResult) {
    // The key goes down and is seen by a frame before the capture starts. Its release then arrives
    // during the capture and must leave it waiting, because only a fresh press counts.
    Input::HandleEvent(Key(SDL_SCANCODE_F, true));
    Frame();
    input::BeginCapture(Device::KeyboardMouse);
    Input::HandleEvent(Key(SDL_SCANCODE_F, false));
    Frame();
    std::string got;
    EXPECT_EQ(input::PollCapture(got), CaptureState::Waiting);
    Input::HandleEvent(Key(SDL_SCANCODE_F, true));
    Frame();
    EXPECT_EQ(input::PollCapture(got), CaptureState::Captured);
    EXPECT_EQ(got, "key:F");
    Input::HandleEvent(Key(SDL_SCANCODE_F, false));
}

// The look's parts add up to the axis, so scaling them apart loses nothing.
TEST_F(CaptureTest, LookAxisPartsSumToTheAxis) {
    // The mouse part is 20 px x 0.1 = 2 and the virtual axis adds 0.5 as the other part, so the
    // whole axis is 2.5. SDL counts y downwards, so -10 px becomes +1.
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = 20;
    m.motion.yrel = -10;
    Input::HandleEvent(m);
    Input::SetVirtualAxis("Mouse X", 0.5f);
    Frame();
    Input::LookParts x = Input::GetLookAxis("Mouse X"), y = Input::GetLookAxis("Mouse Y");
    EXPECT_FLOAT_EQ(x.mouse, 2.f);
    EXPECT_FLOAT_EQ(x.other, 0.5f);
    EXPECT_FLOAT_EQ(y.mouse, 1.f) << "moving up is positive";
    EXPECT_FLOAT_EQ(x.mouse + x.stick + x.other, Input::GetAxis("Mouse X"));
    Input::SetVirtualAxis("Mouse X", 0.f);
}

}  // namespace
