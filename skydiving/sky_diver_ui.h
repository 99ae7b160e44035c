#pragma once
// The sky-diving HUD: the lobby timer and countdown, the jump and parachute buttons, the chooser
// of the steering control (joystick, tilt, touch), the chosen control and the descent slider,
// switched per phase of the dive. Only the chosen control is ever shown; each control writes the
// "Horizontal" and "Vertical" virtual axes and zeroes them when hidden, so nothing keeps steering
// (or walking the on-foot player) after the control goes.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/game_options.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "skydiving/sky_diver.h"

namespace ui { class Slider; class Text; class DragArea; struct PointerEventData; }

namespace Corventa::SkyDiver {

enum class SteeringInput : int32_t { Joystick = 0, Tilt = 1, Touch = 2 };
BOOST_DESCRIBE_ENUM(SteeringInput, Joystick, Tilt, Touch)

struct UIElements {
    eng::Ref<eng::GameObject> updownSlider, jumpButton, parachuteButton, perfectLanding, ControlsButton;
    std::vector<eng::Ref<eng::GameObject>> inputControls;  // one per SteeringInput, by its value
    eng::Ref<ui::Slider> gravitySlider;
    BOOST_DESCRIBE_CLASS(UIElements, (), (updownSlider, jumpButton, parachuteButton, perfectLanding, ControlsButton,
                                           inputControls, gravitySlider), (), ())
};

class SkyDiverUI : public eng::Component {
public:
    using InputType = SteeringInput;
    InputType inputType = InputType::Joystick;
    UIElements uiElements;
    eng::Ref<eng::GameObject> TimerObject;
    eng::Ref<eng::GameObject> countDownAnimation;
    eng::Ref<ui::Text> timerText;

    void Awake() override;
    void OnDestroy() override;

    void OnJumpButtonClick();
    void OnParachuteButtonClick();
    void OnSliderValueChange(float value);
    void ChangeInputControls(int index);
    void ChooseJoystick() { ChangeInputControls(0); }
    void ChooseTilt() { ChangeInputControls(1); }
    void ChooseTouch() { ChangeInputControls(2); }
    // Shows the control `id` and hides the others; an id outside the list shows none (logged).
    void ActiveInput(int id);
    void HideInputs();
    void PerfectLand();
    void PlayCounDownAnimation();
    void ChangeUI(DiverState current);
    void ShowTimerText(float timeSec);
    void ShowTimerText(float timeSec, bool isActive);
    void ShowTimerText(float timeSec, const std::string& description);

    BOOST_DESCRIBE_CLASS(SkyDiverUI, (eng::Component),
                         (inputType, uiElements, TimerObject, countDownAnimation, timerText, OnJumpButtonClick,
                          OnParachuteButtonClick, ChooseJoystick, ChooseTilt, ChooseTouch, PerfectLand),
                         (), ())

private:
    void Show(eng::GameObject* go, bool v);
};

// Tilt on the desktop, where there is no accelerometer: the mouse's offset from the middle of the
// window tilts the diver (full tilt at `range` of the half window), while the pointer is inside
// the window; a gamepad's left stick feeds the same axes by itself. Zeroes both axes when hidden.
// With the sky-dive tilt option on the gamepad, the mouse tilts nothing (only the stick steers).
class TiltSteering : public eng::Component {
public:
    float range = 0.6f;
    float deadZone = 0.06f;
    Corventa::TiltSource source = Corventa::TiltSource::Mouse;  // the option, followed while shown
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    BOOST_DESCRIBE_CLASS(TiltSteering, (eng::Component), (range, deadZone), (), ())

private:
    void OnOptionsChanged(const Corventa::GameOptions& o) { source = o.tiltSource; }
};

// Touch steering: press anywhere on the area and slide; the offset from where the finger went
// down, over `radius` canvas units, sets the axes. Lifting the finger or hiding zeroes them.
class TouchSteering : public eng::Component {
public:
    float radius = 180.f;
    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    void Down(ui::PointerEventData& e);
    void Drag(ui::PointerEventData& e);
    void Up(ui::PointerEventData& e);
    BOOST_DESCRIBE_CLASS(TouchSteering, (eng::Component), (radius), (), ())

private:
    eng::Vec2 from_{};
};

}  // namespace Corventa::SkyDiver
