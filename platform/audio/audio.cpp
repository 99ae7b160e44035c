#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/audio/clips.h"
#include "platform/audio/register.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace audio {

namespace {

// ---- the process-wide device (opened once, kept to exit: clips own buffers on it) ----
// Opening a sound server's device takes tens of milliseconds on a desktop: it is opened on a
// thread of its own from the first frame on and taken into use at the first frame after it is
// ready. Until then sources play silently on the clock and their voices start where the playhead
// is, as for a device that was always there.
struct Device {
    ALCdevice* dev = nullptr;
    ALCcontext* ctx = nullptr;
    bool tried = false;
    std::thread opener;
    std::atomic<bool> openerDone{false};
    ALCdevice* pendingDev = nullptr;   // written by the opener before openerDone
    ALCcontext* pendingCtx = nullptr;
    bool open() const { return ctx != nullptr; }
};
Device& Dev() {
    static Device d;
    return d;
}

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

void CloseDevice() {
    Device& dv = Dev();
    if (dv.opener.joinable()) dv.opener.join();
    if (!dv.ctx) {  // opened after the last frame: never taken into use
        if (dv.pendingCtx) alcDestroyContext(dv.pendingCtx);
        if (dv.pendingDev) alcCloseDevice(dv.pendingDev);
        dv.pendingCtx = nullptr;
        dv.pendingDev = nullptr;
        return;
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(dv.ctx);
    alcCloseDevice(dv.dev);
    dv.ctx = nullptr;
    dv.dev = nullptr;
}

void OpenDevice(bool headless) {
    Device& d = Dev();
    if (d.tried) return;
    d.tried = true;
    // The null driver would still run a mixer thread for nothing; the null backend is cheaper.
    // Headless runs (tests, benches, scenarios) never need to be heard.
    if (headless || EnvIs("ALSOFT_DRIVERS", "null") || EnvIs("CORVENTA_AUDIO", "null")) {
        eng::Log::Info("audio: null backend (no device requested)");
        return;
    }
    // Closed at exit so the driver shuts down cleanly; clips freed later see no device.
    std::atexit(CloseDevice);
    d.opener = std::thread([&d] {
        d.pendingDev = alcOpenDevice(nullptr);
        if (d.pendingDev) d.pendingCtx = alcCreateContext(d.pendingDev, nullptr);
        d.openerDone.store(true, std::memory_order_release);
    });
}

// Takes the device opened on the opener thread into use, once it is ready. True when it did.
bool AdoptDevice() {
    Device& d = Dev();
    if (!d.opener.joinable() || !d.openerDone.load(std::memory_order_acquire)) return false;
    d.opener.join();
    ALCdevice* dev = std::exchange(d.pendingDev, nullptr);
    ALCcontext* ctx = std::exchange(d.pendingCtx, nullptr);
    if (!dev) {
        eng::Log::Warning("audio: no sound device; running silent");
        return false;
    }
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        eng::Log::Warning("audio: could not start the sound device; running silent");
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        return false;
    }
    d.dev = dev;
    d.ctx = ctx;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    eng::Log::Info("audio: OpenAL device open");
    return true;
}

struct Globals {
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    bool paused = false;
    float volume = 1.f;
    bool warnedNoSystem = false;
    size_t alive = 0;  // AudioSource components in existence: the most that can ever be busy
};
Globals& G() {
    static Globals g;
    return g;
}

void Erase(std::vector<AudioSource*>& v, AudioSource* s) {
    auto it = std::find(v.begin(), v.end(), s);
    if (it != v.end()) v.erase(it);
}

// Game space is left-handed (z forward); OpenAL is right-handed.
void ToAL(eng::Vec3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

ALuint BufferOf(AudioClip* c) {
    if (!Dev().open() || !c || c->samples.empty()) return 0;
    if (c->deviceBuffer) return c->deviceBuffer;
    std::vector<int16_t> pcm(c->samples.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(std::lround(std::clamp(c->samples[i], -1.f, 1.f) * 32767.f));
    ALuint b = 0;
    alGetError();
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)), c->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        eng::Log::Warning("audio: could not load clip \"" + c->name + "\" to the device");
        return 0;
    }
    c->deviceBuffer = b;
    return b;
}

ALuint NewSource() {
    ALuint s = 0;
    alGetError();
    alGenSources(1, &s);
    // Out of device voices: the sound still "plays" logically, just unheard.
    return alGetError() == AL_NO_ERROR ? s : 0;
}

void FreeSource(uint32_t& s) {
    if (s && Dev().open()) {
        ALuint id = s;
        alSourceStop(id);
        alSourcei(id, AL_BUFFER, 0);
        alDeleteSources(1, &id);
    }
    s = 0;
}

void StartVoice(uint32_t& src, AudioClip* clip, bool loop, double offset) {
    if (!Dev().open()) return;
    ALuint buf = BufferOf(clip);
    if (!buf) return;
    if (!src) src = NewSource();
    if (!src) return;
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, ALint(buf));
    alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(src, AL_SEC_OFFSET, float(offset));
    alSourcePlay(src);
}

}  // namespace

// ---- AudioClip ----

AudioClip::~AudioClip() {
    if (deviceBuffer && Dev().open()) {
        ALuint b = deviceBuffer;
        alDeleteBuffers(1, &b);
    }
}

// ---- Listener ----

void Listener::SetPaused(bool p) { G().paused = p; }
bool Listener::paused() { return G().paused; }
void Listener::SetVolume(float v) {
    // Applied per source (HeardVolume), so music can keep a volume of its own.
    G().volume = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
}
float Listener::volume() { return G().volume; }

// ---- AudioSource ----

namespace {
void Register(AudioSource* s) {
    auto& v = G().sources;
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
    if (!G().warnedNoSystem && eng::World::Exists() && !eng::World::Get().GetSystem<AudioSystem>()) {
        G().warnedNoSystem = true;
        eng::Log::Info("audio: no AudioSystem in the world; sounds will not advance");
    }
}
}  // namespace

AudioSource::AudioSource() {
    oneShots_.reserve(4);
    ++G().alive;
}

AudioSource::~AudioSource() {
    ReleaseDevice();
    Erase(G().sources, this);
    --G().alive;
}

void AudioSource::Play() {
    delay_ = 0;
    if (!clip) {
        playing_ = false;
        return;
    }
    playing_ = true;
    paused_ = false;
    time_ = 0;
    deviceDirty_ = true;
    Register(this);
}

void AudioSource::PlayDelayed(float seconds) {
    if (!clip) return;
    if (seconds <= 0.f) {
        Play();
        return;
    }
    playing_ = false;
    time_ = 0;
    delay_ = seconds;
    paused_ = false;
    if (device_) FreeSource(device_);
    Register(this);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    delay_ = 0;
    time_ = 0;
    ReleaseDevice();
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (playing_ || delay_ > 0 || !oneShots_.empty()) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }

namespace {
char lastOneShotName[64] = "";
uint64_t oneShotCount = 0;
}  // namespace

const char* Playback::LastOneShot() { return lastOneShotName; }
uint64_t Playback::OneShots() { return oneShotCount; }
void Playback::Record(const AudioClip* c) {
    std::snprintf(lastOneShotName, sizeof lastOneShotName, "%s", c->name.c_str());
    ++oneShotCount;
}

void AudioSource::PlayOneShot(AudioClip* c, float volumeScale) {
    if (!c) return;
    lastOneShot_ = c;
    Playback::Record(c);
    Voice v;
    v.clip = c;
    v.volumeScale = std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 0.f;
    oneShots_.push_back(v);
    Register(this);
}

bool AudioSource::isPlaying() const { return playing_ || delay_ > 0 || !oneShots_.empty(); }

void AudioSource::setTime(float seconds) {
    if (!clip) return;
    time_ = std::clamp(double(seconds), 0.0, double(clip->length()));
    if (playing_) deviceDirty_ = true;
}

float AudioSource::EffectiveVolume() const {
    if (!std::isfinite(volume)) return 0.f;
    return std::clamp(volume, 0.f, 1.f);
}
float AudioSource::HeardVolume() const {
    if (mute) return 0.f;
    return EffectiveVolume() * (ignoreListenerVolume ? 1.f : G().volume);
}
float AudioSource::EffectivePitch() const {
    if (!std::isfinite(pitch)) return 1.f;
    return std::clamp(pitch, 0.f, 3.f);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Advance(double dt) {
    bool held = paused_ || (G().paused && !ignoreListenerPause);
    if (held) return;
    if (delay_ > 0) {
        delay_ -= dt;
        if (delay_ <= 1e-9) {
            double carry = -delay_;
            Play();
            time_ = carry * EffectivePitch();
        }
        return;
    }
    const double step = dt * EffectivePitch();
    constexpr double kEps = 1e-6;  // frame steps summed in float land a hair short of the end
    if (playing_) {
        double len = clip ? clip->length() : 0.0;
        time_ += step;
        if (time_ + kEps >= len) {
            if (loop && len > 0) {
                time_ = std::fmod(time_ + kEps, len);
            } else {
                playing_ = false;
                time_ = 0;
                if (device_) FreeSource(device_);
            }
        }
    }
    for (auto& v : oneShots_) v.time += step;
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        if (it->time + kEps >= it->clip->length()) {
            FreeSource(it->device);
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioSource::ReleaseDevice() {
    FreeSource(device_);
    for (auto& v : oneShots_) FreeSource(v.device);
}

void AudioSource::SyncDevice() {
    if (!Dev().open()) return;
    const bool held = paused_ || (G().paused && !ignoreListenerPause);
    const float pitchNow = EffectivePitch();
    const bool threeD = spatialBlend >= 0.5f;
    ALfloat pos[3] = {0, 0, 0};
    if (threeD && transform()) ToAL(transform()->position(), pos);
    auto apply = [&](ALuint s, float scale) {
        alSourcef(s, AL_GAIN, std::min(1.f, HeardVolume() * scale));
        // The device refuses pitch 0; a held playhead is a paused voice instead.
        alSourcef(s, AL_PITCH, std::max(pitchNow, 0.01f));
        alSourcei(s, AL_SOURCE_RELATIVE, threeD ? AL_FALSE : AL_TRUE);
        alSourcefv(s, AL_POSITION, pos);
        alSourcef(s, AL_REFERENCE_DISTANCE, std::max(0.01f, minDistance));
        alSourcef(s, AL_MAX_DISTANCE, std::max(minDistance, maxDistance));
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if ((held || pitchNow <= 0.f) && state == AL_PLAYING) alSourcePause(s);
        else if (!held && pitchNow > 0.f && state == AL_PAUSED) alSourcePlay(s);
    };
    if (playing_ && clip) {
        if (deviceDirty_ || !device_) {
            StartVoice(device_, clip, loop, time_);
            deviceDirty_ = false;
        }
        if (device_) {
            alSourcei(device_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            apply(device_, 1.f);
        }
    } else if (device_) {
        FreeSource(device_);
    }
    for (auto& v : oneShots_) {
        if (!v.device) StartVoice(v.device, v.clip, false, v.time);
        if (v.device) apply(v.device, v.volumeScale);
    }
}

void AudioSource::PlayClipAtPoint(AudioClip* c, eng::Vec3 pos, float vol) {
    if (!c || !eng::World::Exists()) return;
    Playback::Record(c);
    eng::GameObject* go = eng::World::Get().CreateObject("One shot audio");
    go->transform()->setPosition(pos);
    auto* s = go->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = c;
    s->spatialBlend = 1.f;
    s->volume = vol;
    s->destroyOnEnd_ = true;
    s->Play();
}

// ---- AudioListener tracking is by lookup each frame: listeners are few and rarely change. ----

// ---- AudioSystem ----

AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() = default;

bool AudioSystem::hasDevice() const { return Dev().open(); }
bool DeviceOpen() { return Dev().open(); }

void AudioSystem::BeginFrame() {
    // Opened at the first frame, not when added: the window front end clears `headless` after
    // the systems are set up.
    // The listener's gain stays 1: the effects volume is applied per source (music has its own).
    if (!Dev().tried) OpenDevice(eng::World::Get().headless);
    if (AdoptDevice()) alListenerf(AL_GAIN, 1.f);
    const double dt = eng::Time::unscaledDeltaTime();
    // A copy (sources may register while we go), in buffers kept between frames: no allocation
    // per frame once warm.
    static std::vector<AudioSource*> list, idle;
    // Room for every source there is, taken when sources are made (level load, pool fill), not
    // later when more of them than ever before happen to play at once.
    if (list.capacity() < G().alive) {
        list.reserve(G().alive);
        idle.reserve(G().alive);
        G().sources.reserve(G().alive);
    }
    list = G().sources;
    idle.clear();
    for (AudioSource* s : list) {
        bool busy = s->isPlaying() || s->device_;
        if (!busy) {
            idle.push_back(s);
            continue;
        }
        s->Advance(dt);
        s->SyncDevice();
        if (!s->isPlaying() && s->destroyOnEnd_ && s->gameObject() && !s->gameObject()->isDestroying()) {
            s->destroyOnEnd_ = false;
            eng::Destroy(s->gameObject());
        }
    }
    // Quiet sources leave the list until they play again (Register re-adds them).
    for (AudioSource* s : idle) Erase(G().sources, s);

    if (Dev().open() && eng::World::Exists()) {
        if (auto* l = eng::World::Get().FindObjectOfType<AudioListener>()) {
            eng::Transform* t = l->transform();
            ALfloat p[3], ori[6];
            ToAL(t->position(), p);
            ToAL(t->forward(), ori);
            ToAL(t->up(), ori + 3);
            alListenerfv(AL_POSITION, p);
            alListenerfv(AL_ORIENTATION, ori);
        }
    }
}

void AudioSystem::SceneUnloading() {}

AudioSystem* AddAudioSystem(eng::World& world) {
    if (auto* s = world.GetSystem<AudioSystem>()) return s;
    auto sys = std::make_unique<AudioSystem>();
    AudioSystem* raw = sys.get();
    world.AddSystem(std::move(sys));
    return raw;
}

// ---- registration ----

void RegisterAudioTypes() {
    static bool done = false;
    if (!done) {
        done = true;
        auto name = [](const AudioClip* c) { return c ? eng::json(c->name) : eng::json(nullptr); };
        eng::Registry::RegisterComponent<AudioSource>("AudioSource")
            .AddProperty("playingClip", [name](const void* o) { return name(static_cast<const AudioSource*>(o)->playingClip()); })
            .AddProperty("lastOneShot", [name](const void* o) { return name(static_cast<const AudioSource*>(o)->lastOneShot()); })
            .AddProperty("isPlaying", [](const void* o) { return eng::json(static_cast<const AudioSource*>(o)->isPlaying()); });
        eng::Registry::RegisterComponent<AudioListener>("AudioListener");
        eng::Registry::RegisterStatics<Playback>("AudioPlayback")
            .AddStaticProperty("lastOneShot", [] { return eng::json(Playback::LastOneShot()); })
            .AddStaticProperty("oneShots", [] { return eng::json(Playback::OneShots()); })
            .AddStaticProperty("listenerPaused", [] { return eng::json(Listener::paused()); });
    }
    // The loader is set every time: tests clear the asset store between cases.
    eng::Assets::SetLoader<AudioClip>([](const std::string& name) -> std::unique_ptr<eng::Asset> {
        auto c = Synthesize(name);
        if (!c) {
            eng::Log::Error("audio: no sound named \"" + name + "\"");
            return nullptr;
        }
        return c;
    });
}

}  // namespace audio
