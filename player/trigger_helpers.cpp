/*
 * Trigger callbacks here play a sound, start an animation or enable another collider. The two
 * sound triggers react only to the player and then switch themselves off. The audio timer is a
 * reusable object instead: Play activates and places it, and a routine deactivates it once the
 * clip's length has passed.
 */
#include "player/trigger_helpers.h"

#include "core/interfaces.h"
#include "core/rfps_sound_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/log.h"

namespace {

// The player's collider: our player object is "Player" and carries the damage seam, so match
// that rather than an object name.
bool IsPlayer(eng::Collider* other) {
    return other && Corventa::FindPlayerDamage(other->gameObject()) != nullptr;
}

// Turns the trigger's own collider off: each fires once.
void DisableOwnCollider(eng::Component* self) {
    for (eng::Collider* c : self->gameObject()->GetComponents<eng::Collider>()) c->setEnabled(false);
}

}  // namespace

void TriggerSound::OnTriggerEnter(eng::Collider* other) {
    if (!IsPlayer(other)) return;
    // Runs before the clip check, so a trigger without a sound is used up too.
    DisableOwnCollider(this);
    if (m_Sound) audio::AudioSource::PlayClipAtPoint(m_Sound, transform()->position());
}

void TriggerAnimSound::OnTriggerEnter(eng::Collider* other) {
    if (!IsPlayer(other)) return;
    DisableOwnCollider(this);
    if (auto* a = GetComponent<anim::Animator>(); a && !animationState.empty()) a->Play(animationState);
    // The animation has already started by now, so a missing clip costs only the sound.
    if (!m_Sound) {
        eng::Log::Error("TriggerAnimSound: Sound not specified for - " + gameObject()->name);
        return;
    }
    audio::AudioSource::PlayClipAtPoint(m_Sound, transform()->position());
}

void EdgeClimbTriggerActivate::OnTriggerEnter(eng::Collider* other) {
    // Any collider sets this off, as there is no player test.
    if (phys::BoxCollider* b = triggerToActivate.get()) b->setEnabled(true);
}

void TempAudioTimer::Awake() { obj = gameObject(); }

void TempAudioTimer::OnEnable() {
    if (!aSource) aSource = GetComponent<audio::AudioSource>();
    if (audio::AudioSource* s = aSource.get())
        if (auto* snd = Corventa::Controller::RfpsSoundController::Instance()) s->volume = snd->soundVolume;
}

void TempAudioTimer::Play(audio::AudioClip* clip, eng::Vec3 position) {
    // Activation comes first because OnEnable looks up the source and sets its volume.
    gameObject()->SetActive(true);
    transform()->setPosition(position);
    audio::AudioSource* s = aSource.get();
    if (!s || !clip) return;
    s->clip = clip;
    s->Play();
    DeactivateTimer();
}

void TempAudioTimer::DeactivateTimer() {
    audio::AudioSource* s = aSource.get();
    float len = s && s->clip ? s->clip->length() : 0.f;
    // Drops the earlier countdown so it can't cut off a replay: a 2 s clip restarted at 1.5 s
    // stays active until 3.5 s.
    if (timer_) StopRoutine(timer_);
    timer_ = StartRoutine(Deactivate(len));
}

eng::Routine TempAudioTimer::Deactivate(float seconds) {
    co_await eng::WaitSeconds(seconds);
    // Cleared before deactivating, so a later DeactivateTimer won't try to stop this finished
    // routine.
    timer_ = {};
    if (eng::GameObject* o = obj.get()) o->SetActive(false);
}
