#pragma once
// A hostage: kneels bound (the captive marker above it) until freed. It is freed when its rescue
// mission completes, or when the player has stayed by it long enough (the recovery meter fills
// while the player is inside its trigger and keeps its value while away). Freed, it thanks the
// player and runs to its safe point and goes, or goes 100 seconds later without one.
#include <boost/describe.hpp>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace eng { class Collider; }
namespace anim { class Animator; }
namespace nav { class NavMeshAgent; }

namespace Corventa::Mission {

class HostageRescue : public eng::Component {
public:
    int32_t animationIndex = 0;  // the captive pose ("Blend")
    bool isRescue = false;
    bool hasTarget = false;      // a freed hostage runs to targetPoint
    eng::Ref<eng::Transform> targetPoint;
    eng::Ref<eng::GameObject> particleObj;  // the captive marker
    eng::Ref<anim::Animator> anim;
    eng::Ref<nav::NavMeshAgent> agent;
    float recoveryHealth = 50.f;  // the meter's full value
    float recoverySpeed = 1.f;    // per second
    bool isTrigger = false;       // the player is by the hostage
    float tempHealth = 0.f;       // the meter

    void Rescue(bool isTrue);
    void Rescue();
    void DeActive();
    bool IsAgentReach() const;

    void Start() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    BOOST_DESCRIBE_CLASS(HostageRescue, (eng::Component),
                         (animationIndex, isRescue, hasTarget, targetPoint, particleObj, recoveryHealth, recoverySpeed,
                          isTrigger, tempHealth, DeActive),
                         (), ())

private:
    eng::Routine HealthRecovery();
    eng::Routine Run();
    eng::RoutineHandle recovery_;
};

}  // namespace Corventa::Mission
