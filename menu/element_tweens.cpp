/*
 * Animates UI elements each time they are enabled. Both components first put the element at its
 * initial values, then start a routine per animation that waits if asked and launches the tween.
 * Disabling cancels the tweens on the object, and the next enable starts again from the initial
 * values.
 */
#include "menu/element_tweens.h"

#include "platform/tween/tween.h"
#include "platform/tween/ui_tween.h"
#include "platform/ui/rect_transform.h"

namespace {
constexpr int kPingPong = 37;

// The code 37 also makes the tween go back and forth, on top of being passed on as an ease code.
void Eased(tween::Tween t, int code) {
    t.SetEaseCode(code);
    if (code == kPingPong) t.SetPingPong(100);
}

void SetAnchored(eng::Component* c, eng::Vec3 v) {
    if (auto* rt = c->GetComponent<ui::RectTransform>()) rt->anchoredPosition = {v.x, v.y};
}
}  // namespace

// ---- TweenerUI ----

void TweenerUI::OnEnable() {
    // Each entry is copied into the field for its kind, since Fire receives only the kind and the
    // wait and reads the rest from there.
    for (const Tweens& t : tweens) {
        switch (t.tweenType) {
            case TweenType::position:
                currentPositionTween = t;
                SetAnchored(this, t.initialVector);
                break;
            case TweenType::rotation:
                currentRotationTween = t;
                transform()->setLocalEulerAngles(t.initialVector);
                break;
            case TweenType::scale:
                currentScalingTween = t;
                transform()->setLocalScale(t.initialVector);
                break;
        }
        StartRoutine(Fire(t.tweenType, t.startingWait));
    }
}

void TweenerUI::OnDisable() { tween::CancelAll(gameObject()); }

eng::Routine TweenerUI::Fire(TweenType kind, float wait) {
    if (wait > 0.f) co_await eng::WaitSeconds(wait);
    switch (kind) {
        case TweenType::position: {
            const Tweens& t = currentPositionTween;
            if (auto* rt = GetComponent<ui::RectTransform>())
                Eased(tween::MoveAnchored(rt, {t.finalVector.x, t.finalVector.y}, t.speed), t.type);
            break;
        }
        case TweenType::rotation: {
            const Tweens& t = currentRotationTween;
            // Each axis turns by the plain difference, not the shortest way: from 350 to 10 is
            // -340, and from 0 to 360 is a full turn.
            eng::Vec3 d = t.finalVector - t.initialVector;
            tween::RotateAxisBy(transform(), 0, d.x, t.speed);
            tween::RotateAxisBy(transform(), 1, d.y, t.speed);
            tween::RotateAxisBy(transform(), 2, d.z, t.speed);
            break;
        }
        case TweenType::scale: {
            const Tweens& t = currentScalingTween;
            Eased(tween::Scale(transform(), t.finalVector, t.speed), t.type);
            break;
        }
    }
}

// ---- UIElementAnimationController ----

void UIElementAnimationController::OnEnable() {
    SetAnchored(this, initialPosition);
    if (isAnimateScale) transform()->setLocalScale(initialScale);
    // With isMoveCustom set, neither the move nor the spin starts by itself; MoveIntoScreen has to
    // be called.
    if (!isMoveCustom) StartRoutine(After(positionStartWait, false));
    if (isAnimateScale) StartRoutine(After(scalingStartWait, true));
}

void UIElementAnimationController::OnDisable() { tween::CancelAll(gameObject()); }

eng::Routine UIElementAnimationController::After(float wait, bool scale) {
    if (wait > 0.f) co_await eng::WaitSeconds(wait);
    if (scale) AnimateScale();
    else MoveIntoScreen();
}

void UIElementAnimationController::MoveIntoScreen() {
    // The spin replaces the move: -1080 degrees is three full turns about z, at constant speed.
    if (isRotate) {
        tween::RotateAround(transform(), {0, 0, 1}, -1080.f, 12.f).SetEase(tween::Ease::Linear);
        return;
    }
    if (auto* rt = GetComponent<ui::RectTransform>())
        Eased(tween::MoveAnchored(rt, {finalPosition.x, finalPosition.y}, speed), type);
}

// Goes back to where OnEnable placed the element. The ease code is set directly rather than
// through Eased, so code 37 does not make the exit repeat.
void UIElementAnimationController::MoveOutFromScreen() {
    if (auto* rt = GetComponent<ui::RectTransform>())
        tween::MoveAnchored(rt, {initialPosition.x, initialPosition.y}, speed).SetEaseCode(type);
}

void UIElementAnimationController::AnimateScale() { Eased(tween::Scale(transform(), finalScale, speed), type); }
