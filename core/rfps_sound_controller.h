#pragma once
// The shared sound player of a scene: music and one-shot sounds by slot, and the sound volume
// every sound-emitting component applies to its sources (`soundVolume`, 0..1).
// Music has a volume of its own (`musicVolume`, the profile's): its source ignores the listener's
// volume, which is the effects volume. Music comes in over kMusicFadeIn seconds when it starts and
// goes over kMusicFadeOut when a scene load begins (FadeOutMusic), so a level's music takes over
// from the menu's without a cut; fades run on real time (a paused game still fades).
#include <string>
#include <vector>

#include "core/enums.h"
#include "core/player_profile.h"
#include "platform/audio/audio.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace Corventa::Controller {

class RfpsSoundController : public eng::Component {
public:
    using SoundType = Corventa::Controller::SoundType;

    // One slot of the clip table.
    struct Audios {
        std::string name;
        SoundType type = SoundType::MainMenu;
        audio::AudioClip* clip = nullptr;
        BOOST_DESCRIBE_CLASS(Audios, (), (name, type, clip), (), ())
    };

    std::vector<Audios> audios;
    MainMenuManager* menuData = nullptr;  // the profile asset
    static inline eng::Ref<RfpsSoundController> _instance;
    static inline bool isCreated = false;
    float musicVolume = 0.5f;
    eng::Ref<audio::AudioSource> musicSource;
    float soundVolume = 0.5f;
    eng::Ref<audio::AudioSource> soundSource;
    std::vector<eng::Ref<audio::AudioSource>> soundsList;  // sources that follow soundVolume
    static inline float sensitivity = 0.5f;

    // The remembered sound player while alive, else the first one in the scene.
    static RfpsSoundController* Instance() { return eng::FindInstance(_instance); }

    static constexpr float kMusicFadeIn = 1.f, kMusicFadeOut = 0.5f;  // seconds

    // Puts the slot's clip on musicSource and starts it, coming in from silence.
    void PlayMusic(SoundType type);
    // Takes the music down to silence over `seconds` of real time, then stops it.
    void FadeOutMusic(float seconds = kMusicFadeOut);
    void PlaySound(SoundType type);
    // The clip of the first record of the slot that has one; null when none.
    audio::AudioClip* GetClip(SoundType type) const;
    void SetMusicVolume(float vol);
    void SetSoundVolume(float vol);
    void SetSoundListVolume();
    void AddAudioSource(audio::AudioSource* source);
    void ClearSoundList() { soundsList.clear(); }
    static float getSensitivity() { return sensitivity; }
    // Stores "Sensitivity" and the static value.
    static void SetSensitivity(float value);
    static void SetSensitivity() {}

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(RfpsSoundController, (eng::Component),
                         (audios, menuData, musicVolume, musicSource, soundVolume, soundSource, soundsList,
                          SetSoundListVolume, ClearSoundList, FadeOutMusic),
                         (), ())

private:
    void ApplyMusicVolume();
    float fade_ = 1.f;      // 0..1, times musicVolume
    float fadeRate_ = 0.f;  // per second: > 0 coming in, < 0 going
};

}  // namespace Corventa::Controller
