#pragma once
// Small scene components around the player: one-shot sound (and animation) triggers the player
// walks into, a trigger that arms another collider, a temporary audio object that switches
// itself off when its clip has played, and the camera and weapon animation offsets.
//
// The triggers answer the player only: a collider whose object (or a parent) takes damage as the
// player (Corventa::IPlayerDamage). Enemies and props walking in fire nothing.
#include <string>

#include <boost/describe.hpp>

#include "platform/audio/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/physics/collider.h"

// Plays m_Sound once at its position when the player first enters; its collider is off after.
class TriggerSound : public eng::Component {
public:
    audio::AudioClip* m_Sound = nullptr;
    void OnTriggerEnter(eng::Collider* other) override;
    BOOST_DESCRIBE_CLASS(TriggerSound, (eng::Component), (m_Sound), (), ())
};

// As TriggerSound, and plays `animationState` on the animator of its object first (none: the
// sound alone). Without a sound it logs which object lacks one.
class TriggerAnimSound : public eng::Component {
public:
    audio::AudioClip* m_Sound = nullptr;
    std::string animationState = "Play";
    void OnTriggerEnter(eng::Collider* other) override;
    BOOST_DESCRIBE_CLASS(TriggerAnimSound, (eng::Component), (m_Sound, animationState), (), ())
};

// Anything entering enables triggerToActivate (a climb edge armed by its approach).
class EdgeClimbTriggerActivate : public eng::Component {
public:
    eng::Ref<phys::BoxCollider> triggerToActivate;
    void OnTriggerEnter(eng::Collider* other) override;
    BOOST_DESCRIBE_CLASS(EdgeClimbTriggerActivate, (eng::Component), (triggerToActivate), (), ())
};

// A reusable temporary audio object: takes the sound player's volume when enabled and
// deactivates its object once its clip has played (game clock, so longer in bullet time).
class TempAudioTimer : public eng::Component {
public:
    eng::Ref<audio::AudioSource> aSource;  // the source on its object, taken once
    eng::Ref<eng::GameObject> obj;         // its own object

    // Waits the clip's length, then deactivates the object. A new call restarts the wait, so an
    // earlier pending timer never cuts off a later play.
    void DeactivateTimer();
    // Plays `clip` at `position` on this object (activating it) and restarts the timer.
    void Play(audio::AudioClip* clip, eng::Vec3 position);

    void Awake() override;
    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(TempAudioTimer, (eng::Component), (aSource, obj, DeactivateTimer), (), ())

private:
    eng::Routine Deactivate(float seconds);
    eng::RoutineHandle timer_;
};

// Camera position and angle offsets and weapon position and angle offsets (metres, degrees)
// that the camera rig, sights and weapons animate; no behaviour of its own.
class CamAndWeapAnims : public eng::Component {
public:
    eng::Vec3 camPosAnim{}, camAngleAnim{}, weapPosAnim{}, weapAngleAnim{};
    BOOST_DESCRIBE_CLASS(CamAndWeapAnims, (eng::Component), (camPosAnim, camAngleAnim, weapPosAnim, weapAngleAnim),
                         (), ())
};
