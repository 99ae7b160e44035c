#pragma once
// Widgets that move themselves when shown, with the tweening package.
//  * TweenerUI: a list of position, rotation and scale tweens, each from its initial value after
//    its starting wait. A delayed tween uses the last record of its kind at the moment it fires
//    (two records of one kind: the later one's values are used twice). Easing code 37 (ping-pong)
//    also loops back and forth 100 times.
//  * UIElementAnimationController: slides (or, with isRotate, spins three turns backwards in
//    12 s) an element into place when shown, optionally scaling it; MoveIntoScreen and
//    MoveOutFromScreen run the slide on request.
// Hiding either one cancels its waits and its running tweens, so showing it again starts afresh.
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

enum class TweenType : int32_t { position = 0, rotation = 1, scale = 2 };
BOOST_DESCRIBE_ENUM(TweenType, position, rotation, scale)

struct Tweens {
    eng::Vec3 initialVector{}, finalVector{};
    float speed = 0.1f;  // seconds
    float startingWait = 0.f;
    TweenType tweenType = TweenType::position;
    int32_t type = 1;  // easing code
    BOOST_DESCRIBE_CLASS(Tweens, (), (initialVector, finalVector, speed, startingWait, tweenType, type), (), ())
};

class TweenerUI : public eng::Component {
public:
    std::vector<Tweens> tweens;
    Tweens currentPositionTween, currentRotationTween, currentScalingTween;
    void OnEnable() override;
    void OnDisable() override;
    BOOST_DESCRIBE_CLASS(TweenerUI, (eng::Component), (tweens), (), ())

private:
    eng::Routine Fire(TweenType kind, float wait);
};

class UIElementAnimationController : public eng::Component {
public:
    eng::Vec3 initialPosition{}, finalPosition{};
    float speed = 0.1f;
    float positionStartWait = 0.f;
    int32_t type = 27;  // ease-out-back
    bool isRotate = false, isMoveCustom = false, isAnimateScale = false;
    eng::Vec3 initialScale{1, 1, 1}, finalScale{1, 1, 1};
    float scalingStartWait = 0.f;

    void MoveIntoScreen();
    void MoveOutFromScreen();
    void OnEnable() override;
    void OnDisable() override;
    BOOST_DESCRIBE_CLASS(UIElementAnimationController, (eng::Component),
                         (initialPosition, finalPosition, speed, positionStartWait, type, isRotate, isMoveCustom,
                          isAnimateScale, initialScale, finalScale, scalingStartWait, MoveIntoScreen, MoveOutFromScreen),
                         (), ())

private:
    eng::Routine After(float wait, bool scale);
    void AnimateScale();
};
