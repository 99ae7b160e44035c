/*
 * Eases the camera's position and rotation towards its anchor after the frame's updates, or places
 * it there at once through Snap.
 */
#include "skydiving/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"

namespace Corventa::SkyDiver {

void SkyFollowCamera::Snap() {
    if (!target) return;
    transform()->setPosition(target->position());
    if (lookAt) transform()->LookAt(lookAt->position());
    else transform()->setRotation(target->rotation());
}

void SkyFollowCamera::LateUpdate() {
    if (!target) return;
    float dt = eng::Time::deltaTime();
    eng::Vec3 p = transform()->position(), goal = target->position();
    // The exponential makes the easing independent of frame rate: moveSpeed 15 over 0.02 s closes
    // about 7% of the gap.
    float k = 1.f - std::exp(-std::max(0.f, moveSpeed) * 0.25f * dt);
    transform()->setPosition(p + (goal - p) * k);
    eng::Quat want = target->rotation();
    if (lookAt) {
        // Measured from the position just set, so the aim matches this frame's view.
        eng::Vec3 d = lookAt->position() - transform()->position();
        if (d.Magnitude() > 1e-3f) want = eng::Quat::LookRotation(d.Normalized());
    }
    float t = 1.f - std::exp(-std::max(0.f, turnSpeed) * 0.2f * dt);
    transform()->setRotation(eng::Quat::Slerp(transform()->rotation(), want, t));
}

}  // namespace Corventa::SkyDiver
