#pragma once
// The HUD services level objects use without knowing the HUD: the generic action button, the
// defuse button, the timer label, the decision countdown, the popup dialog and the screen fade.
// The gameplay HUD implements it and registers in the hub (GameController::Hud()).
//
// Ownership of the two buttons: the last object that showed a button owns its press; hiding by
// an object that does not own it leaves the button to its owner. Owners are compared by
// identity only and may be gone (a gone owner owns nothing).
#include "core/sprite.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace Corventa {

class IHudServices {
public:
    virtual ~IHudServices() = default;

    // The generic action button: shown with `sprite` for `owner`, or hidden when `owner` owns it.
    virtual void ShowActionButton(Sprite* sprite, bool isShow, const eng::Object* owner) = 0;
    virtual bool OwnsActionButton(const eng::Object* owner) const = 0;
    // Raised when the action button is pressed (process-wide; check OwnsActionButton).
    virtual eng::Event<>& ActionClicked() = 0;

    // The defuse button: holding it `defuseTime` seconds raises BombDefused once.
    virtual void ShowDefuseButton(bool isActive, float defuseTime, const eng::Object* owner) = 0;
    virtual bool OwnsDefuseButton(const eng::Object* owner) const = 0;
    virtual eng::Event<>& BombDefused() = 0;

    // The timer label "mm : ss", hidden at 0 seconds or less.
    virtual void ShowTimerText(float timeSec) = 0;
    // The decision countdown (seconds); TimerEnd is raised when it reaches zero unstopped.
    virtual void StartTimer(float totalTime) = 0;
    virtual void StopTimer() = 0;
    virtual eng::Event<>& TimerEnd() = 0;

    // The popup dialog; null texts hide their part. A small popup without buttons closes itself.
    virtual void ShowDialog(const char* title, const char* positive, const char* negative, const char* instruction,
                            bool fullScreen) = 0;
    virtual void HideDialog() = 0;
    virtual eng::Event<>& DialogYes() = 0;
    virtual eng::Event<>& DialogNo() = 0;

    // The full-screen fade: cover, hold `holdSeconds`, uncover; FadeSwitch is raised while covered.
    virtual void Fade(float holdSeconds) = 0;
    virtual eng::Event<>& FadeSwitch() = 0;

    // Shows or hides both cover-side buttons (the cover path, once the player has settled). A HUD
    // without cover buttons has nothing to show.
    virtual void SetCoverButton(bool isActive) {}

    // Shows or hides the HUD's drawing (its canvas) without stopping anything it runs.
    virtual void SetHudVisible(bool visible) = 0;
};

}  // namespace Corventa
