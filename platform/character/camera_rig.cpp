/*
 * Places the player camera and drives the field of view and two screen fades. CameraRig first
 * moves its parent to a pivot above the player, then either centres the camera there or sets it
 * back along the look direction, short of walls. It shares the view mode with the look component
 * through LookState, writing thirdPerson there after reading the previous value. Sights finds the
 * current weapon through the rig's weaponObj and blends the lens towards it. PainOverlay and
 * LevelFader each run one coroutine at a time on an image, and a new fade stops the previous one
 * first.
 */
#include "platform/character/camera_rig.h"

#include <algorithm>

#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/ui/graphic.h"

namespace character {

// ---- CameraRig ----

LookState* CameraRig::Look() const {
    // The search starts at the parent but FindRecord goes on up the hierarchy, so a record on a
    // higher ancestor is found too.
    eng::Transform* p = transform()->parent();
    return p ? FindRecord<LookState>(p->gameObject()) : nullptr;
}

Walker* CameraRig::walker() const {
    eng::GameObject* p = playerObj.get();
    return p ? p->GetComponent<Walker>() : nullptr;
}

void CameraRig::Start() {
    // References set beforehand are kept; only empty ones are searched for. Without a player,
    // Update leaves the camera where it is.
    if (!weaponObj)
        if (auto* set = GetComponentInChildren<WeaponSet>(true)) weaponObj = set->gameObject();
    if (!playerObj && eng::World::Exists())
        if (auto* w = eng::World::Get().FindObjectOfType<Walker>()) playerObj = w->gameObject();
}

void CameraRig::Update() {
    eng::GameObject* player = playerObj.get();
    eng::Transform* root = transform()->parent();
    if (!player || !root) return;
    LookState* look = Look();
    Walker* w = walker();
    float dt = eng::Time::deltaTime();
    // The record still holds last frame's mode, so it has to be read before the next line
    // overwrites it. Without a record no mode change is detected.
    bool wasThird = look ? look->thirdPerson : thirdPerson;
    if (look) look->thirdPerson = thirdPerson;

    // The root follows the eyes (first person) or the shoulders (third person).
    float height = thirdPerson ? shoulderHeight * (w ? w->EyeHeight() / (w->standHeight * 0.92f) : 1.f)
                               : (w ? w->EyeHeight() : 1.65f);
    eng::Vec3 target = player->transform()->position() + eng::Vec3(0.f, height, 0.f);
    // The first placement jumps straight to the target; otherwise the pivot would glide in from
    // its zero start value.
    if (!placed_) {
        pivot_ = target;
        placed_ = true;
    } else {
        // At 60 frames a second the default sharpness gives 20/60, so a third of the height gap
        // closes per frame. The clamp stops a frame longer than 0.05 s from overshooting the
        // target.
        float k = std::clamp(followSharpness * dt, 0.f, 1.f);
        pivot_ = eng::Vec3::Lerp(pivot_, target, k);
        // Walking speed must not leave the camera behind: only the height is smoothed.
        pivot_.x = target.x;
        pivot_.z = target.z;
    }
    // The parent moves before the camera is placed, because moving it afterwards would carry the
    // camera along.
    root->setPosition(pivot_);

    eng::Quat lookRot = look ? look->LookRotation() : player->transform()->rotation();
    if (!thirdPerson) {
        if (wasThird && look) root->setRotation(lookRot);  // entering first person: no swing
        // Clears any local offset left by third person or by last frame's bob.
        transform()->setLocalPosition(eng::Vec3{});
        // Recover from pain kicks.
        transform()->setLocalRotation(eng::Quat::Slerp(transform()->localRotation(), eng::Quat{},
                                                       std::clamp(8.f * dt, 0.f, 1.f)));
        return;
    }
    eng::Vec3 fwd = lookRot * eng::Vec3::Forward();
    eng::Vec3 right = lookRot * eng::Vec3::Right();
    // The sideways shift turns with the look, while the upward shift stays vertical in the world
    // even when looking up or down.
    eng::Vec3 shoulder = pivot_ + right * offset.x + eng::Vec3::Up() * offset.y;
    float dist = zoomDistance + currentDistance;
    // Keep the camera in front of walls behind the player.
    phys::RaycastHit hit;
    // Effects (8) and the player (11) never push the camera in.
    int mask = phys::Physics::kDefaultRaycastLayers & ~((1 << 8) | (1 << 11));
    // The ray runs from the pivot to the wished camera position, and the hit's share of that
    // length scales the distance, less 0.2 m of clearance. With defaults and a level look the ray
    // is about 2.66 m long; a wall at 1.33 m gives 2.6 * 0.5 - 0.2 = 1.1 m. The result never drops
    // below 0.3 m.
    if (phys::Physics::Raycast(pivot_, (shoulder - fwd * dist - pivot_).Normalized(), &hit,
                               (shoulder - fwd * dist - pivot_).Magnitude(), mask, phys::Physics::QTI::Ignore))
        dist = std::max(0.3f, dist * (hit.distance / std::max(0.01f, (shoulder - fwd * dist - pivot_).Magnitude())) - 0.2f);
    transform()->setPosition(shoulder - fwd * dist);
    transform()->setRotation(lookRot);
}

// ---- Sights ----

void Sights::Update() {
    auto* cam = GetComponent<render::Camera>();
    if (!cam) return;
    float target = defaultFov;
    auto* rig = GetComponent<CameraRig>();
    WeaponSet* set = nullptr;
    if (rig && rig->weaponObj) set = rig->weaponObj->GetComponent<WeaponSet>();
    if (set) {
        Weapon* w = set->Current();
        AimState* aim = set->Aim();
        reloading = w && w->reloading;
        // Aiming alone is not enough: the weapon must allow zoom and must not use the zoom button
        // for blocking. Otherwise the target stays defaultFov.
        if (aim && aim->zoomed && w && w->canZoom && !w->zoomIsBlock) target = w->zoomFov;
    }
    float k = std::clamp(zoomSpeed * eng::Time::deltaTime(), 0.f, 1.f);
    // Blending starts from the camera's actual value, so a change made elsewhere is eased away.
    // With k = 1/6, going from 60 to 30 degrees gives 55 after one frame.
    currentFov = eng::mathf::Lerp(cam->fieldOfView, target, k);
    cam->fieldOfView = currentFov;
}

// ---- PainOverlay ----

void PainOverlay::Awake() {
    if (!image) image = GetComponent<ui::Image>();
}

eng::Color PainOverlay::ImageColor() const {
    if (ui::Image* img = image.get()) return img->color;
    return eng::Color(1, 1, 1, 1);
}

void PainOverlay::FadeIn(eng::Color c, float seconds) {
    gameObject()->SetActive(true);
    // Two running flashes would both write the same image, so the earlier one is stopped.
    if (running_) StopRoutine(running_);
    running_ = StartRoutine(Flash(c, seconds));
}

eng::Routine PainOverlay::Flash(eng::Color c, float seconds) {
    ui::Image* img = image.get();
    if (!img) co_return;
    // Only the alpha is reset, so a flash that interrupts another starts again from transparent.
    eng::Color from = img->color;
    from.a = 0.f;
    float t = 0.f;
    // A duration of zero skips the rise and begins the fade-out at the full colour. The image is
    // fetched again each frame, and when it is gone the timing simply runs on.
    while (t < seconds) {
        t += eng::Time::deltaTime();
        if (auto* i = image.get()) i->color = eng::Color::Lerp(from, c, seconds > 0.f ? t / seconds : 1.f);
        co_await eng::NextFrame{};
    }
    eng::Color clear = c;
    clear.a = 0.f;
    t = 0.f;
    while (t < fadeOutTime) {
        t += eng::Time::deltaTime();
        if (auto* i = image.get()) i->color = eng::Color::Lerp(c, clear, fadeOutTime > 0.f ? t / fadeOutTime : 1.f);
        co_await eng::NextFrame{};
    }
    // Forgets the finished routine so that the next FadeIn has nothing to stop.
    running_ = {};
}

// ---- LevelFader ----

void LevelFader::Awake() {
    if (!image) image = GetComponent<ui::Image>();
}

void LevelFader::StopFades() {
    if (running_) StopRoutine(running_);
    // A stopped routine never reaches its own clean-up, so the handle and the flag are reset here.
    // Stopping a covering fade before it ends also cancels its reload.
    running_ = {};
    fading = false;
}

void LevelFader::FadeIn(eng::Color c, float seconds) {
    gameObject()->SetActive(true);
    StopFades();
    eng::Color clear = c;
    // Keeping the same red, green and blue means only the opacity changes during the fade.
    clear.a = 0.f;
    running_ = StartRoutine(Run(c, clear, seconds, false));
}

void LevelFader::FadeOutAndReload(eng::Color c, float seconds) {
    gameObject()->SetActive(true);
    StopFades();
    eng::Color clear = c;
    clear.a = 0.f;
    running_ = StartRoutine(Run(clear, c, seconds, true));
}

eng::Routine LevelFader::Run(eng::Color from, eng::Color to, float seconds, bool reload) {
    fading = true;
    float t = 0.f;
    // The start colour is applied before the first wait, so the scene is not seen uncovered for a
    // frame.
    if (auto* i = image.get()) i->color = from;
    while (t < seconds) {
        co_await eng::NextFrame{};
        // Real time: a restart from a paused screen (time scale 0) must still finish.
        t += eng::Time::unscaledDeltaTime();
        if (auto* i = image.get()) i->color = eng::Color::Lerp(from, to, seconds > 0.f ? t / seconds : 1.f);
    }
    fading = false;
    running_ = {};
    if (reload) {
        // The flag goes up before the load is requested, so it is already visible to code that
        // runs during it.
        reloading = true;
        eng::World::Get().LoadScene(eng::World::Get().sceneName());
    } else if (to.a <= 0.f) {
        // Writes the exact end colour, because the last step rarely lands on the full duration.
        if (auto* i = image.get()) i->color = to;
    }
}

}  // namespace character
