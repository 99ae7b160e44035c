#pragma once
// Sound playback: clips, sources on scene objects, the listener, and the system that drives them.
//
// Timing is logical and the same with or without a sound device: a playing source's playhead
// advances once per frame by the frame's unscaled time × its pitch, so a 1.5 s clip at pitch 1
// reports isPlaying() for 1.5 s, at pitch 2 for 0.75 s, and not at all while paused (by Pause() or
// the listener pause). The time scale does not slow sounds (like real playback); pitch does, which
// is how bullet time slows them. With an OpenAL device the same sources are also heard; without
// one (no device, ALSOFT_DRIVERS=null, CORVENTA_AUDIO=null, or OpenAL failing) nothing is heard and
// everything else behaves identically. Headless worlds always use the null backend; a windowed
// one opens the device at its first frame.
//
// Clips are assets: eng::Assets::Get<audio::AudioClip>("pistol_shot"). The game's sounds are
// synthesised at first use (see clips.h for the names); nothing is read from disk.
//
// The app adds the system once: audio::AddAudioSystem(world). Sources advance only while it is in
// the world (an info line is logged once if a source plays without it).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace audio {

// Mono PCM sound. Samples are floats in -1..1 at `sampleRate` per second.
class AudioClip : public eng::Asset {
public:
    std::vector<float> samples;
    int sampleRate = 44100;
    // Seconds of sound at pitch 1.
    float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.f; }
    int frequency() const { return sampleRate; }
    size_t sampleCount() const { return samples.size(); }

    // Device buffer, made on first play when a device is open (0 on the null backend).
    uint32_t deviceBuffer = 0;
    ~AudioClip() override;
};

// A sound emitter on a scene object. Fields are authored in scene and prefab files; they may be
// written at any time and take effect from the next frame.
class AudioSource : public eng::Component {
public:
    AudioClip* clip = nullptr;     // the main clip (Play); one-shots bring their own
    float volume = 1.f;            // 0..1, clamped when applied
    float pitch = 1.f;             // playback rate, 0..3, clamped when applied; 0 holds the playhead
    bool loop = false;
    bool playOnAwake = true;       // plays `clip` when the component is first enabled
    float spatialBlend = 0.f;      // 0 = 2D (no position), >= 0.5 = 3D at the object's position
    bool mute = false;             // silent but still playing (timing goes on)
    bool ignoreListenerPause = false;  // keeps playing while Listener::SetPaused(true)
    bool ignoreListenerVolume = false; // its own volume only, not scaled by Listener::volume() (music)
    float minDistance = 1.f;       // metres: full volume within, then rolls off (3D only)
    float maxDistance = 500.f;     // metres: no further attenuation beyond

    // Starts `clip` from the beginning (restarts when already playing). No clip: nothing.
    void Play();
    // Starts `clip` after `seconds` of playback clock.
    void PlayDelayed(float seconds);
    // Stops the main clip and every one-shot of this source.
    void Stop();
    // Holds the main clip and the one-shots where they are; UnPause resumes them.
    void Pause();
    void UnPause();
    // Plays `c` once alongside anything else (overlapping), at volume × volumeScale.
    // The one-shot follows this source's volume, pitch, mute, position and pause.
    void PlayOneShot(AudioClip* c, float volumeScale = 1.f);

    // True while the main clip or any one-shot is playing (paused sounds count as playing,
    // as a paused source still holds its sound).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the main clip (0 when stopped). Setting it seeks (clamped to the clip).
    float time() const { return float(time_); }
    void setTime(float seconds);
    int activeOneShots() const { return int(oneShots_.size()); }
    // The main clip while it plays (nullptr otherwise), and the clip this source was last asked
    // to play once (nullptr before any), with or without a device.
    const AudioClip* playingClip() const { return playing_ ? clip : nullptr; }
    const AudioClip* lastOneShot() const { return lastOneShot_; }

    // A temporary object "One shot audio" at `pos` playing `clip` once in 3D at `volume`; it is
    // destroyed when the sound ends. No clip or no world: nothing.
    static void PlayClipAtPoint(AudioClip* clip, eng::Vec3 pos, float volume = 1.f);

    // Effective values after clamping.
    float EffectiveVolume() const;
    float EffectivePitch() const;
    // What the device is given as gain: the effective volume times the listener's volume (unless
    // ignoreListenerVolume); 0 when muted.
    float HeardVolume() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Room for a few overlapping one-shots up front, so a gun's first shots do not allocate.
    AudioSource();
    ~AudioSource() override;

    BOOST_DESCRIBE_CLASS(AudioSource, (eng::Component),
                         (clip, volume, pitch, loop, playOnAwake, spatialBlend, mute, ignoreListenerPause,
                          ignoreListenerVolume, minDistance, maxDistance, Play, Stop, Pause, UnPause),
                         (), ())

    // --- used by the audio system ---
    struct Voice {
        AudioClip* clip = nullptr;
        double time = 0;        // seconds into the clip
        float volumeScale = 1.f;
        uint32_t device = 0;    // device source id, 0 on the null backend
    };
    // Advances the playhead(s) by dt seconds of playback clock; finishes ended sounds.
    void Advance(double dt);
    void SyncDevice();  // pushes gain, pitch, position, play state to the device
    void ReleaseDevice();

private:
    bool playing_ = false;      // main clip started and not finished or stopped
    bool paused_ = false;
    double time_ = 0;
    double delay_ = 0;          // PlayDelayed countdown
    uint32_t device_ = 0;       // device source of the main clip
    bool deviceDirty_ = false;  // main clip (re)started: the device must restart it
    bool everEnabled_ = false;
    std::vector<Voice> oneShots_;
    bool destroyOnEnd_ = false; // PlayClipAtPoint objects
    const AudioClip* lastOneShot_ = nullptr;
    friend class AudioSystem;
};

// Where the player hears from; put one on the camera. Only the first enabled one is used.
class AudioListener : public eng::Component {
public:
    BOOST_DESCRIBE_CLASS(AudioListener, (eng::Component), (), (), ())
};

// What sources were asked to play, process-wide and whatever the backend, so tests and
// scenarios can hear without a device. Recording does not allocate.
struct Playback {
    // Name of the clip of the last PlayOneShot or PlayClipAtPoint ("" before any; names are cut
    // at 63 characters).
    static const char* LastOneShot();
    // How many one-shots and clips at a point were asked for since start.
    static uint64_t OneShots();
    static void Record(const AudioClip* c);  // used by AudioSource
};

// The global listener state: pause and master volume, for every source.
struct Listener {
    // True holds every source (except those with ignoreListenerPause) until set false.
    static void SetPaused(bool paused);
    static bool paused();
    // Master volume, 0..1 (clamped): scales every source but those with ignoreListenerVolume.
    static void SetVolume(float volume);
    static float volume();
};

// The frame driver: advances every source at the start of each frame, applies positions,
// finishes ended sounds and destroys PlayClipAtPoint objects.
class AudioSystem : public eng::System {
public:
    AudioSystem();
    ~AudioSystem() override;
    const char* Name() const override { return "audio"; }
    void BeginFrame() override;
    void SceneUnloading() override;
    // True when sounds are heard through a device; false on the null backend.
    bool hasDevice() const;
};

// Adds the system to the world once (returns the existing one if already added).
AudioSystem* AddAudioSystem(eng::World& world);
// True when an OpenAL device is open (false before the system's first frame and on the null
// backend).
bool DeviceOpen();

}  // namespace audio
