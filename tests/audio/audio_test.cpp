// Sound timing on the null backend, one-shots, clips and volume limits.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/clips.h"
#include "platform/audio/register.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

using namespace eng;
using audio::AudioClip;
using audio::AudioSource;
using json = nlohmann::json;

namespace {

// Plays clips in a headless world, stepped in fixed frames, and counts the frames until a source
// falls silent, so durations are checked without a sound device. AudioTest provides the world, two
// silent clips and the helpers Source and FramesPlaying. The remaining tests need no playback:
// they check the synthesized clips by length and level, then their lookup by name as assets, and
// last a source filled from JSON that names its clip.
constexpr float kDt = 1.f / 60.f;

std::unique_ptr<AudioClip> Silence(float seconds, int rate = 1000) {
    auto c = std::make_unique<AudioClip>();
    c->sampleRate = rate;
    // Length is samples over rate, so 1.5 s at 1000 Hz is 1500 samples. Rounding keeps a product
    // just below a whole number from losing a sample.
    c->samples.assign(size_t(std::lround(seconds * float(rate))), 0.f);
    return c;
}

// The clips last 1.5 s and 0.5 s, which is 90 and 30 frames; the frame counts in the tests follow
// from these. The fixture owns the clips, and sources get plain pointers to them.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        audio::RegisterAudioTypes();
        // Pause and volume belong to the one listener of the process, so a value left by an
        // earlier test would change the timing or level here.
        audio::Listener::SetPaused(false);
        audio::Listener::SetVolume(1.f);
        audio::AddAudioSystem(world);
        clip = Silence(1.5f);
        shortClip = Silence(0.5f);
    }
    void TearDown() override { audio::Listener::SetPaused(false); }
    AudioSource* Source() {
        auto* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
        // With this off, a source starts only when the test tells it to.
        s->playOnAwake = false;
        return s;
    }
    // Frames until the source stops playing (cap 10 000).
    int FramesPlaying(AudioSource* s) {
        int n = 0;
        // The cap turns a source that never ends into a wrong count and not an endless loop.
        while (s->isPlaying() && n < 10000) {
            world.Step(kDt);
            ++n;
        }
        return n;
    }
    World world;
    std::unique_ptr<AudioClip> clip, shortClip;
};

}  // namespace

TEST_F(AudioTest, HeadlessWorldRunsOnTheNullBackend) {
    world.Step(kDt);
    EXPECT_FALSE(audio::DeviceOpen());
}

TEST_F(AudioTest, PlayingLastsTheClipLengthScaledByPitch) {
    struct Case { float pitch; int frames; };
    // Pitch speeds up the playhead, so the frames are 90 / pitch: 45 at 2 and 180 at 0.5.
    for (Case c : {Case{1.f, 90}, Case{2.f, 45}, Case{0.5f, 180}}) {
        AudioSource* s = Source();
        s->clip = clip.get();
        s->pitch = c.pitch;
        s->Play();
        EXPECT_EQ(FramesPlaying(s), c.frames) << "pitch " << c.pitch;
        // Running out rewinds the source, so the playhead is back at 0 and not at the clip's end.
        EXPECT_EQ(s->time(), 0.f);
    }
}

TEST_F(AudioTest, PauseHoldsThePlayhead) {
    AudioSource* s = Source();
    s->clip = clip.get();
    s->Play();
    for (int i = 0; i < 30; ++i) world.Step(kDt);
    s->Pause();
    float held = s->time();
    for (int i = 0; i < 600; ++i) world.Step(kDt);
    // A paused source still counts as playing. It used 30 of its 90 frames before the pause, so 60
    // are left after it, although 10 s went by in between.
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), held);
    s->UnPause();
    EXPECT_EQ(FramesPlaying(s), 60);
}

TEST_F(AudioTest, ListenerPauseHoldsAllButExemptSources) {
    AudioSource* held = Source();
    AudioSource* exempt = Source();
    held->clip = exempt->clip = clip.get();
    exempt->ignoreListenerPause = true;
    held->Play();
    exempt->Play();
    audio::Listener::SetPaused(true);
    // 120 frames are 2 s, longer than the clip, so the exempt source runs out. The other was held
    // before its first frame and still has all 90 to play.
    for (int i = 0; i < 120; ++i) world.Step(kDt);
    EXPECT_TRUE(held->isPlaying());
    EXPECT_EQ(held->time(), 0.f);
    EXPECT_FALSE(exempt->isPlaying());
    audio::Listener::SetPaused(false);
    EXPECT_EQ(FramesPlaying(held), 90);
}

TEST_F(AudioTest, TimeScaleDoesNotSlowSounds) {
    AudioSource* s = Source();
    s->clip = clip.get();
    s->Play();
    Time::setTimeScale(0.f);  // pause screens stop the game clock, not the music
    EXPECT_EQ(FramesPlaying(s), 90);
}

TEST_F(AudioTest, OneShotsOverlapAndFollowTheSource) {
    AudioSource* s = Source();
    s->PlayOneShot(clip.get());
    for (int i = 0; i < 30; ++i) world.Step(kDt);
    s->PlayOneShot(shortClip.get(), 0.5f);
    EXPECT_EQ(s->activeOneShots(), 2);
    // The first shot runs from frame 0 to 90 and the second from 30 to 60. At frame 60 only the
    // first is left, with 30 frames to go.
    for (int i = 0; i < 30; ++i) world.Step(kDt);
    EXPECT_EQ(s->activeOneShots(), 1);  // the short one ended
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(FramesPlaying(s), 30);     // the long one ends 1.5 s after its start

    // The same clip may sound twice at once, and Stop ends every one-shot and not just the
    // source's main clip.
    s->PlayOneShot(clip.get());
    s->PlayOneShot(clip.get());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->activeOneShots(), 0);
}

TEST_F(AudioTest, LoopingSourceWrapsAndKeepsPlaying) {
    AudioSource* s = Source();
    s->clip = shortClip.get();
    s->loop = true;
    s->Play();
    for (int i = 0; i < 75; ++i) world.Step(kDt);  // 1.25 s
    EXPECT_TRUE(s->isPlaying());
    // 1.25 s into a loop of 0.5 s is two full rounds and 0.25 s. The tolerance allows for the
    // rounding of 75 added frame times.
    EXPECT_NEAR(s->time(), 0.25f, 1e-3f);
}

TEST_F(AudioTest, PlayOnAwakeStartsOnEnableAndDisableStops) {
    GameObject* go = world.CreateObject("Radio");
    // The object is switched off before the source is added, so playOnAwake, left at its default
    // here, cannot act until the clip is set.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = clip.get();
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, ClipAtPointLivesAsLongAsItsSound) {
    size_t before = world.roots().size();
    AudioSource::PlayClipAtPoint(shortClip.get(), {1, 2, 3}, 0.7f);
    ASSERT_EQ(world.roots().size(), before + 1);
    GameObject* go = world.roots().back();
    EXPECT_EQ(go->name, "One shot audio");
    EXPECT_EQ(go->transform()->position(), Vec3(1, 2, 3));
    // The clip lasts 30 frames: the object must still be there after 29 and be gone after the
    // next, which pins its removal to the exact frame.
    for (int i = 0; i < 29; ++i) world.Step(kDt);
    EXPECT_EQ(world.roots().size(), before + 1);
    world.Step(kDt);
    EXPECT_EQ(world.roots().size(), before);
    AudioSource::PlayClipAtPoint(nullptr, {}, 1.f);  // no clip: nothing made
    EXPECT_EQ(world.roots().size(), before);
}

TEST_F(AudioTest, PlayDelayedWaitsThenPlays) {
    AudioSource* s = Source();
    s->clip = shortClip.get();
    s->PlayDelayed(0.5f);
    EXPECT_TRUE(s->isPlaying());
    // The delay counts as playing too, so 30 frames of waiting and 30 of sound make 60.
    EXPECT_EQ(FramesPlaying(s), 60);
}

TEST_F(AudioTest, VolumeAndPitchAreClamped) {
    AudioSource* s = Source();
    struct Case { float in, volume, pitch; };
    // One input feeds both fields. Volume is held to 0..1 and pitch to 0..3, while NaN gives
    // silence at normal pitch and so never reaches the sound arithmetic.
    for (Case c : {Case{2.f, 1.f, 2.f}, Case{-1.f, 0.f, 0.f}, Case{0.25f, 0.25f, 0.25f}, Case{9.f, 1.f, 3.f},
                   Case{NAN, 0.f, 1.f}}) {
        s->volume = c.in;
        s->pitch = c.in;
        EXPECT_EQ(s->EffectiveVolume(), c.volume) << c.in;
        EXPECT_EQ(s->EffectivePitch(), c.pitch) << c.in;
    }
    audio::Listener::SetVolume(3.f);
    EXPECT_EQ(audio::Listener::volume(), 1.f);
    audio::Listener::SetVolume(-2.f);
    EXPECT_EQ(audio::Listener::volume(), 0.f);
}

TEST_F(AudioTest, NoClipPlaysNothing) {
    AudioSource* s = Source();
    s->Play();
    s->PlayOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
}

TEST(SynthClipsTest, EveryNamedSoundIsMadeWithinLimits) {
    for (const std::string& name : audio::SynthClipNames()) {
        auto c = audio::Synthesize(name);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->sampleRate, audio::kSynthRate);
        EXPECT_GT(c->length(), 0.03f) << name;
        EXPECT_LT(c->length(), 12.f) << name;
        float peak = 0;
        for (float v : c->samples) {
            // Checked before the peak is taken, because std::max(peak, NaN) returns peak and would
            // hide a NaN sample.
            ASSERT_TRUE(std::isfinite(v)) << name;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.f) << name;
        EXPECT_GT(peak, 0.05f) << name << " is silent";
    }
}

TEST(SynthClipsTest, KnownLengthsAndDeterminism) {
    struct Case { const char* name; float seconds; };
    // Music is whole bars: 4 bars of 4 beats.
    for (Case c : {Case{"music_menu", 16 * 60.f / 96.f}, Case{"music_gameplay", 16 * 60.f / 126.f},
                   Case{"beep", 0.12f}, Case{"fast_beep", 0.07f}, Case{"explosion", 2.2f}, Case{"reload", 1.2f}}) {
        auto a = audio::Synthesize(c.name);
        ASSERT_TRUE(a) << c.name;
        // 16 beats at 96 a minute are 10 s, and at 126 about 7.62 s. Two samples of slack cover
        // rounding to whole samples.
        EXPECT_NEAR(a->length(), c.seconds, 2.f / audio::kSynthRate) << c.name;
        // A second synthesis must match sample for sample, so any noise in a sound has to be
        // repeatable.
        EXPECT_EQ(a->samples, audio::Synthesize(c.name)->samples) << c.name;
    }
    for (const char* n : {"pistol_shot", "shotgun_shot", "smg_shot", "rifle_shot", "sniper_shot", "rocket_fire",
                          "empty_click", "pain", "death", "footstep", "knife_swing", "ui_click", "siren", "pickup",
                          "heartbeat", "parachute_wind"})
        EXPECT_TRUE(audio::Synthesize(n)) << n;
    EXPECT_FALSE(audio::Synthesize("no_such_sound"));
}

TEST(SynthClipsTest, ClipsAreAssetsByName) {
    Assets::Clear();
    audio::RegisterAudioTypes();
    AudioClip* a = Assets::Get<AudioClip>("pistol_shot");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "pistol_shot");
    EXPECT_EQ(Assets::Get<AudioClip>("pistol_shot"), a);  // made once
    // Capture must be on before the failing lookup, or there would be no line to find. It is
    // switched off again at the end because it is shared by the process.
    Log::SetCapture(true);
    Log::ClearCaptured();
    EXPECT_EQ(Assets::Get<AudioClip>("kazoo"), nullptr);
    EXPECT_TRUE(Log::Seen("kazoo"));
    Log::SetCapture(false);
}

TEST(AudioDataTest, SourcesAreAuthoredWithClipNames) {
    Assets::Clear();
    audio::RegisterAudioTypes();
    World world;
    auto* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    const TypeInfo* ti = Registry::Of<AudioSource>();
    ASSERT_TRUE(ti);
    LoadContext ctx;
    ctx.file = "scene.json";
    // The clip is given as text and resolved to the asset of that name, so the audio types have to
    // be registered before the fields are read.
    Registry::ReadFields(*ti, s, json{{"clip", "siren"}, {"loop", true}, {"volume", 0.4}, {"spatialBlend", 1}}, ctx);
    ASSERT_TRUE(s->clip);
    EXPECT_EQ(s->clip->name, "siren");
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->volume, 0.4f);
}
