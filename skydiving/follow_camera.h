#pragma once
// The sky-diving follow camera: glides towards the anchor it follows at `moveSpeed` (metres per
// second, eased by distance) and turns towards the anchor's rotation, or towards a look-at target,
// at `turnSpeed` (a blend rate per second). Runs in LateUpdate, after the physics has moved the
// diver. The diver sets the anchor and the speeds through the dive.
#include <boost/describe.hpp>

#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace Corventa::SkyDiver {

class SkyFollowCamera : public eng::Component {
public:
    eng::Ref<eng::Transform> target;   // the anchor followed; unset: stays
    eng::Ref<eng::Transform> lookAt;   // unset: takes the anchor's rotation
    float moveSpeed = 15.f;
    float turnSpeed = 30.f;

    // Puts the camera on the anchor now.
    void Snap();
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(SkyFollowCamera, (eng::Component), (target, lookAt, moveSpeed, turnSpeed, Snap), (), ())
};

}  // namespace Corventa::SkyDiver
