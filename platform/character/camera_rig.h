#pragma once
// The camera rig and its screen effects.
//
// Layout the rig expects (the player prefab):
//   CameraRoot (the game's look component)  -- follows the player's eyes
//     MainCamera (render::Camera, CameraRig, Sights)
//       Weapons (WeaponSet, WeaponPivot)
// First person: the camera sits at the eyes and the look component turns CameraRoot.
// Third person: the rig places the camera behind the player, `zoomDistance + currentDistance`
// metres back along the look direction, shifted by `offset` (right, up), looking along it.
#include <boost/describe.hpp>

#include "platform/character/input.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace ui { class Image; }

namespace character {

class Walker;

class CameraRig : public eng::Component {
public:
    bool thirdPerson = true;
    float zoomDistance = 2.6f;     // metres behind the pivot in third person
    float currentDistance = 0.f;   // extra distance (pulls, collisions), metres
    eng::Vec2 offset{0.5f, 0.25f}; // third-person shift right and up, metres
    float shoulderHeight = 1.55f;  // third-person pivot above the feet, metres
    float followSharpness = 20.f;  // 1/s: how fast the pivot catches up with the player
    eng::Ref<eng::GameObject> playerObj;  // the player (walker) object
    eng::Ref<eng::GameObject> weaponObj;  // the weapon set's object

    // The look record on the camera's parent (null when there is none).
    LookState* Look() const;
    Walker* walker() const;
    // Direction the weapons fire along: the camera's forward.
    eng::Vec3 AimDirection() const { return transform()->forward(); }

    void Start() override;
    // Runs in Update, after the walker and the look (they come earlier in the player prefab) and
    // before the head bob, which adds to the camera's local position.
    void Update() override;

    BOOST_DESCRIBE_CLASS(CameraRig, (),
                         (thirdPerson, zoomDistance, currentDistance, offset, shoulderHeight, followSharpness,
                          playerObj, weaponObj),
                         (), ())

private:
    eng::Vec3 pivot_{};
    bool placed_ = false;
};

// How the zoom button works.
enum class ZoomMode { Hold, Toggle, Both };
BOOST_DESCRIBE_ENUM(ZoomMode, Hold, Toggle, Both)

// The sights: blends the camera's field of view to the current weapon's zoom while the player
// aims, and says whether a reload is under way.
class Sights : public eng::Component {
public:
    ZoomMode zoomMode = ZoomMode::Both;
    float defaultFov = 60.f;   // degrees
    float zoomSpeed = 10.f;    // 1/s
    bool reloading = false;    // set by the weapon set while a reload runs
    float currentFov = 60.f;

    void Update() override;
    BOOST_DESCRIBE_CLASS(Sights, (), (zoomMode, defaultFov, zoomSpeed, reloading), (), ())
};

// Full-screen colour flash when the player is hurt: fades in to a colour, then back out.
class PainOverlay : public eng::Component {
public:
    eng::Ref<ui::Image> image;  // the full-screen image (on this object when empty)
    float fadeOutTime = 0.6f;   // seconds back to clear after the flash

    // Fades to `c` over `seconds`, then clears over fadeOutTime. Activates this object.
    void FadeIn(eng::Color c, float seconds);
    eng::Color ImageColor() const;

    void Awake() override;
    BOOST_DESCRIBE_CLASS(PainOverlay, (), (image, fadeOutTime), (), ())

private:
    eng::Routine Flash(eng::Color c, float seconds);
    eng::RoutineHandle running_;
};

// The level fader: uncovers the screen from a colour at level start, covers it and reloads the
// scene on restart.
class LevelFader : public eng::Component {
public:
    eng::Ref<ui::Image> image;  // full-screen image (on this object when empty)
    bool fading = false;
    bool reloading = false;

    // From `c` to clear over `seconds`.
    void FadeIn(eng::Color c, float seconds);
    // From clear to `c` over `seconds`, then reloads the current scene.
    void FadeOutAndReload(eng::Color c, float seconds);
    void StopFades();

    void Awake() override;
    BOOST_DESCRIBE_CLASS(LevelFader, (), (image, fading, reloading, StopFades), (), ())

private:
    eng::Routine Run(eng::Color from, eng::Color to, float seconds, bool reload);
    eng::RoutineHandle running_;
};

}  // namespace character
