#pragma once
// The transport plane: flies a straight line from `startPoint` to `targetPoint` at `speed`
// metres per second (in the physics step), with the flight line drawn on the map between two
// markers. A diver who has not jumped is pushed out `forceJumpDistance` metres before the target;
// the plane disappears on arrival. It carries the diver as a child until the jump.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace Corventa::SkyDiver {

// A marker with a target; no behaviour of its own.
class GroundTarget : public eng::Component {
public:
    eng::Ref<eng::Transform> target;
    BOOST_DESCRIBE_CLASS(GroundTarget, (eng::Component), (target), (), ())
};

enum class PlaneState : int32_t { Idle = 0, RunWay = 1, Up = 2, Fly = 3, Target = 4, Jump = 5 };
BOOST_DESCRIBE_ENUM(PlaneState, Idle, RunWay, Up, Fly, Target, Jump)

struct Wings {
    std::string name = "wing";
    eng::Ref<eng::Transform> wingTransform;
    eng::Vec3 rotation{};  // Euler degrees per second
    BOOST_DESCRIBE_CLASS(Wings, (), (name, wingTransform, rotation), (), ())
};

class AirplaneController : public eng::Component {
public:
    using States = PlaneState;
    bool isStart = false;   // the flight runs
    bool isJumped = false;  // the diver has left
    States currentState = States::Idle;
    float speed = 6.f;            // 1..100 m/s
    float runWayLenght = 10.f;    // take-off settings, unused (no take-off is flown)
    float flyingHeight = 10.f;
    float forceJumpDistance = 10.f;  // metres before the target the diver is pushed out
    eng::Ref<eng::Transform> cameraPoint, targetPoint, startPoint;
    std::vector<Wings> wings;
    eng::Ref<eng::GameObject> lineRenderer;  // the flight line's object; its first two children are the ends
    float distance = 0.f, tempTime = 0.f;

    void Awake() override;
    void FixedUpdate() override;
    void Update() override { WingsRotation(); }

    void Fly();
    void Jump();
    void WingsRotation();
    void ShowLine(bool show);
    // One flight step of `dt` seconds (FixedUpdate runs it).
    void Step(float dt);

    BOOST_DESCRIBE_CLASS(AirplaneController, (eng::Component),
                         (isStart, isJumped, currentState, speed, runWayLenght, flyingHeight, forceJumpDistance,
                          cameraPoint, targetPoint, startPoint, wings, lineRenderer, distance, tempTime, Fly, Jump,
                          ShowLine),
                         (), ())

private:
    bool forced_ = false;  // the forced jump was asked (once)
};

}  // namespace Corventa::SkyDiver
