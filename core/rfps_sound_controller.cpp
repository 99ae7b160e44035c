/*
 * Plays a scene's music and one-shot effects from a table of clips and keeps their volumes in step
 * with the profile. The music source gets the volume setting times a fade factor: PlayMusic and
 * FadeOutMusic choose the direction of the fade, and Update moves the factor each frame until it
 * ends. The effects volume goes to the effects source and to a list of registered sources.
 */
#include "core/rfps_sound_controller.h"

#include <algorithm>

#include "platform/engine/settings.h"
#include "platform/engine/time.h"

namespace Corventa::Controller {

void RfpsSoundController::Start() {
    if (menuData) {
        SetMusicVolume(menuData->MusicVolume());
        SetSoundVolume(menuData->SoundVolume());
    }
}

audio::AudioClip* RfpsSoundController::GetClip(SoundType type) const {
    for (const Audios& a : audios)
        if (a.type == type && a.clip) return a.clip;
    return nullptr;
}

void RfpsSoundController::PlayMusic(SoundType type) {
    audio::AudioSource* src = musicSource.get();
    if (!src) return;
    src->clip = GetClip(type);
    src->ignoreListenerVolume = true;  // the listener's volume is the effects'
    fade_ = 0.f;
    fadeRate_ = 1.f / kMusicFadeIn;
    // The zero factor reaches the source before Play, so the clip isn't heard at the previous
    // level first.
    ApplyMusicVolume();
    src->Play();  // no clip: silence
}

void RfpsSoundController::FadeOutMusic(float seconds) {
    audio::AudioSource* src = musicSource.get();
    if (!src || !src->isPlaying()) return;
    // Written as a negated test so that NaN also stops at once, as zero and negative times do; the
    // division below then always gets a positive number.
    if (!(seconds > 0.f)) {
        src->Stop();
        fade_ = 1.f;
        fadeRate_ = 0.f;
        ApplyMusicVolume();
        return;
    }
    // Only the rate changes, so a fade-in cut short goes down from where it stands: at factor 0.5
    // with 0.5 seconds the rate is -2 per second and silence comes after 0.25 seconds.
    fadeRate_ = -1.f / seconds;
}

void RfpsSoundController::Update() {
    if (fadeRate_ == 0.f) return;
    fade_ += fadeRate_ * eng::Time::unscaledDeltaTime();
    if (fade_ >= 1.f) {
        fade_ = 1.f;
        fadeRate_ = 0.f;
    } else if (fade_ <= 0.f) {
        // Gone: stopped, and the volume back at the full setting for the next music.
        fade_ = 1.f;
        fadeRate_ = 0.f;
        if (auto* s = musicSource.get()) s->Stop();
    }
    ApplyMusicVolume();
}

void RfpsSoundController::ApplyMusicVolume() {
    if (auto* s = musicSource.get()) s->volume = musicVolume * fade_;
}

void RfpsSoundController::PlaySound(SoundType type) {
    audio::AudioSource* src = soundSource.get();
    audio::AudioClip* c = GetClip(type);
    if (src && c) src->PlayOneShot(c);
}

// During a fade the new setting is still scaled by the factor: 0.8 halfway through gives the
// source 0.4.
void RfpsSoundController::SetMusicVolume(float vol) {
    musicVolume = vol;
    ApplyMusicVolume();
    if (menuData) menuData->MusicVolume(vol);
}

void RfpsSoundController::SetSoundVolume(float vol) {
    soundVolume = vol;
    if (auto* s = soundSource.get()) s->volume = vol;
    if (menuData) menuData->SoundVolume(vol);
    SetSoundListVolume();
}

void RfpsSoundController::SetSoundListVolume() {
    // References whose source is gone are dropped first, because the loop below dereferences every
    // entry.
    soundsList.erase(std::remove_if(soundsList.begin(), soundsList.end(), [](auto& r) { return !r; }),
                     soundsList.end());
    for (auto& r : soundsList) {
        r->volume = soundVolume;
        r->pitch = soundVolume;  // the sound player drives pitch with the volume as well
    }
}

void RfpsSoundController::AddAudioSource(audio::AudioSource* source) {
    if (!source) return;
    source->volume = soundVolume;
    source->pitch = soundVolume;
    soundsList.emplace_back(source);
}

void RfpsSoundController::SetSensitivity(float value) {
    eng::StoredSettings::SetFloat("Sensitivity", value);
    sensitivity = value;
}

}  // namespace Corventa::Controller
