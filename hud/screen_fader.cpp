/*
 * Drives the cover image's alpha from a routine: a ramp up, a hold split into two equal waits with
 * the switch event raised between them, then a ramp down. Fade starts the routine, which clears
 * its own handle as its last step, so fading() turns false by itself.
 */
#include "hud/screen_fader.h"

#include "platform/engine/time.h"
#include "platform/ui/graphic.h"

namespace Corventa::Controller {

void ScreenFader::Awake() {
    if (!_instance) _instance = this;
    if (!fadeImage) fadeImage = GetComponent<ui::Image>();
}

void ScreenFader::SetAlpha(float a) {
    if (ui::Image* img = fadeImage.get()) img->color = eng::Color(fadeColor.r, fadeColor.g, fadeColor.b, a);
}

void ScreenFader::Fade(float time) {
    fadeDelay = time;
    if (ui::Image* img = fadeImage.get()) img->gameObject()->SetActive(true);
    // Two routines would write the same alpha in turn. A fade stopped before its half-way point
    // never raises its own Switch.
    if (running_) StopRoutine(running_);
    running_ = StartRoutine(FadeRoutine());
}

void ScreenFader::NowSwitch() { Switch.Raise(); }

eng::Routine ScreenFader::FadeRoutine() {
    float a = 0.f;
    SetAlpha(0.f);
    co_await eng::NextFrame{};
    while (true) {
        // With fadeSpeed 0.5 and 0.02 s frames, alpha grows by 0.04 a frame.
        a += eng::Time::deltaTime() / fadeSpeed;
        if (a > 1.f) break;
        SetAlpha(a);
        co_await eng::NextFrame{};
    }
    co_await eng::WaitSeconds(fadeDelay / 2.f);
    NowSwitch();
    co_await eng::WaitSeconds(fadeDelay / 2.f);
    a = 1.f;
    SetAlpha(1.f);
    co_await eng::NextFrame{};
    while (true) {
        a -= eng::Time::deltaTime() / fadeSpeed;
        if (a < 0.f) break;
        SetAlpha(a);
        co_await eng::NextFrame{};
    }
    running_ = {};
}

}  // namespace Corventa::Controller
