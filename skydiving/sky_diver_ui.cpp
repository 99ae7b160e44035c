/*
 * Drives the buttons, slider and steering controls of the dive's HUD and turns pointer input into
 * the two steering axes. Button clicks and slider moves go straight to the current SkyDiver, while
 * ChangeUI takes the dive's state and shows or hides elements to match. The chosen control is only
 * remembered until the Parachute state, when ActiveInput shows it. TiltSteering then polls the
 * mouse and TouchSteering reacts to drag events; both write the same shared axes, so both zero
 * them when disabled.
 */
#include "skydiving/sky_diver_ui.h"

#include <algorithm>
#include <cmath>

#include "hud/hud_text.h"
#include "platform/engine/log.h"
#include "platform/input/input.h"
#include "platform/ui/drag_area.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace Corventa::SkyDiver {

namespace {
// A time already past reads zero, not a negative count.
std::string Label(float t) { return hud_text::TimerLabel(t > 0.f ? t : 0.f); }
void ZeroAxes() {
    input::Input::SetVirtualAxis("Horizontal", 0.f);
    input::Input::SetVirtualAxis("Vertical", 0.f);
}
}  // namespace

void SkyDiverUI::Awake() {
    if (SkyDiver* d = SkyDiver::Instance()) {
        d->uiController = this;
        if (ui::Slider* s = uiElements.gravitySlider.get()) {
            // The limits go in before the value, so the value meets the diver's own range. The
            // listener is added only afterwards, so setting the starting value here does not come
            // back through OnSliderValueChange.
            s->minValue = d->verticalSpeedMin;
            s->maxValue = d->verticalSpeedMax;
            s->SetValue(d->verticalSpeed);
        }
    }
    if (ui::Slider* s = uiElements.gravitySlider.get()) s->onValueChanged.Add<&SkyDiverUI::OnSliderValueChange>(this);
    HideInputs();
}

void SkyDiverUI::OnDestroy() {
    if (ui::Slider* s = uiElements.gravitySlider.get())
        s->onValueChanged.Remove<&SkyDiverUI::OnSliderValueChange>(this);
}

void SkyDiverUI::Show(eng::GameObject* go, bool v) {
    if (go) go->SetActive(v);
}

void SkyDiverUI::OnJumpButtonClick() {
    if (SkyDiver* d = SkyDiver::Instance()) d->JumpButton();
}
void SkyDiverUI::OnParachuteButtonClick() {
    if (SkyDiver* d = SkyDiver::Instance()) d->ParachuteButton();
}
void SkyDiverUI::OnSliderValueChange(float value) {
    if (SkyDiver* d = SkyDiver::Instance()) d->verticalSpeed = value;
}

// Only records the choice; the control itself appears when ChangeUI reaches Parachute. An index
// outside 0 to 2 keeps the earlier choice and leaves the chooser button as it was.
void SkyDiverUI::ChangeInputControls(int index) {
    if (index < 0 || index > int(InputType::Touch)) {
        eng::Log::Warning("steering control " + std::to_string(index) + " does not exist");
        return;
    }
    inputType = InputType(index);
    Show(uiElements.ControlsButton.get(), false);
}

void SkyDiverUI::HideInputs() {
    for (auto& c : uiElements.inputControls) Show(c.get(), false);
    ZeroAxes();
}

void SkyDiverUI::ActiveInput(int id) {
    // Hiding comes before the check, so a bad id leaves the controls hidden and the axes at zero.
    HideInputs();
    if (id < 0 || id >= int(uiElements.inputControls.size()) || !uiElements.inputControls[size_t(id)]) {
        eng::Log::Warning(transform()->Path() + ": no steering control " + std::to_string(id));
        return;
    }
    Show(uiElements.inputControls[size_t(id)].get(), true);
}

void SkyDiverUI::PerfectLand() { Show(uiElements.perfectLanding.get(), true); }

void SkyDiverUI::PlayCounDownAnimation() { Show(countDownAnimation.get(), true); }

void SkyDiverUI::ChangeUI(DiverState current) {
    switch (current) {
    case DiverState::Idle:
        Show(uiElements.ControlsButton.get(), true);
        Show(uiElements.jumpButton.get(), true);
        Show(countDownAnimation.get(), false);
        break;
    case DiverState::FreeFall:
        Show(uiElements.parachuteButton.get(), true);
        Show(uiElements.jumpButton.get(), false);
        Show(uiElements.ControlsButton.get(), false);
        break;
    case DiverState::Parachute:
        ActiveInput(int(inputType));
        Show(uiElements.updownSlider.get(), true);
        Show(uiElements.parachuteButton.get(), false);
        break;
    case DiverState::Ground:
        Show(uiElements.updownSlider.get(), false);
        HideInputs();
        // The parachute button is still showing if Ground follows FreeFall directly, so it is
        // hidden here too.
        Show(uiElements.parachuteButton.get(), false);
        break;
    // Jump, OpenParachute and Stop change nothing, so the jump button stays up until FreeFall.
    default: break;
    }
}

// A time of zero or less hides the timer; the overload with isActive leaves that to the caller, so
// it can show a zero.
void SkyDiverUI::ShowTimerText(float timeSec) {
    if (timerText) timerText->text = Label(timeSec);
    Show(TimerObject.get(), timeSec > 0.f);
}
void SkyDiverUI::ShowTimerText(float timeSec, bool isActive) {
    if (timerText) timerText->text = Label(timeSec);
    Show(TimerObject.get(), isActive);
}
void SkyDiverUI::ShowTimerText(float timeSec, const std::string& description) {
    if (timerText) timerText->text = Label(timeSec) + " " + description;
    Show(TimerObject.get(), timeSec > 0.f);
}

// ---- steering controls ----

void TiltSteering::OnEnable() {
    // Read afresh at each enabling, because the listener is attached only while enabled and misses
    // changes made in between.
    source = Corventa::GameOptions::Load().tiltSource;
    Corventa::GameOptions::changed.Add<&TiltSteering::OnOptionsChanged>(this);
}

void TiltSteering::Update() {
    eng::Vec2 size = input::Input::windowSize();
    eng::Vec2 m = input::Input::mousePosition();
    // A mouse outside the window, or a window without focus, steers nothing: no tilt is level.
    if (source == Corventa::TiltSource::Gamepad || !input::Input::windowFocused() || size.x < 1.f || size.y < 1.f || m.x < 0 || m.y < 0 || m.x > size.x ||
        m.y > size.y) {
        ZeroAxes();
        return;
    }
    auto axis = [&](float off, float half) {
        // In a window 1000 wide with range 0.6, full tilt comes 300 from the middle: 150 gives
        // 0.5, 450 is clamped to 1, and 15 gives 0.05, which the 0.06 dead zone turns into 0.
        float v = std::clamp(off / (half * range), -1.f, 1.f);
        return std::fabs(v) < deadZone ? 0.f : v;
    };
    input::Input::SetVirtualAxis("Horizontal", axis(m.x - size.x * 0.5f, size.x * 0.5f));
    // Screen y grows downwards: the mouse above the middle tilts forward.
    input::Input::SetVirtualAxis("Vertical", axis(size.y * 0.5f - m.y, size.y * 0.5f));
}

void TiltSteering::OnDisable() {
    Corventa::GameOptions::changed.Remove<&TiltSteering::OnOptionsChanged>(this);
    ZeroAxes();
}

void TouchSteering::Awake() {
    if (auto* a = GetComponent<ui::DragArea>()) {
        a->onPointerDown.Add<&TouchSteering::Down>(this);
        a->onDrag.Add<&TouchSteering::Drag>(this);
        a->onPointerUp.Add<&TouchSteering::Up>(this);
    }
}

void TouchSteering::OnDestroy() {
    if (auto* a = GetComponent<ui::DragArea>()) {
        a->onPointerDown.Remove<&TouchSteering::Down>(this);
        a->onDrag.Remove<&TouchSteering::Drag>(this);
        a->onPointerUp.Remove<&TouchSteering::Up>(this);
    }
}

void TouchSteering::OnDisable() { ZeroAxes(); }

void TouchSteering::Down(ui::PointerEventData& e) { from_ = e.position; }

void TouchSteering::Drag(ui::PointerEventData& e) {
    // With radius 180, a slide of 90 gives 0.5 and one of 270 is clamped to 1. The floor of 1
    // keeps a zero radius from dividing by zero.
    eng::Vec2 d = (e.position - from_) / std::max(1.f, radius);
    input::Input::SetVirtualAxis("Horizontal", std::clamp(d.x, -1.f, 1.f));
    input::Input::SetVirtualAxis("Vertical", std::clamp(d.y, -1.f, 1.f));
}

void TouchSteering::Up(ui::PointerEventData&) { ZeroAxes(); }

}  // namespace Corventa::SkyDiver
