/*
 * Turns a clip name into mono float samples by running a small recipe made of oscillators, noise,
 * filters and envelopes. Synthesize finds the recipe in the Makers table, seeds it with a hash of
 * the name and moves the finished buffer into a new AudioClip. Recipes build layers with the
 * instrument functions, add them with Mix, and level the result with Normalize; Edges or LoopJoin
 * then deals with the ends where needed. Filters, noise and running phases carry state from one
 * sample to the next, so each loop must run in time order. The only state kept between calls is
 * two constant tables built on first use.
 */
#include "platform/audio/clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace audio {

namespace {

// Phases here are counted in cycles, not radians; multiplying by this converts them just before
// std::sin.
constexpr float kTau = 6.28318530718f;
// Half of this, 11025 Hz, is the highest pitch a clip can hold; an oscillator set above it would
// fold back to a lower, wrong pitch.
constexpr float R = float(kSynthRate);

// Own generator (not eng::Random): a clip must not depend on, or disturb, the game's sequence.
struct Noise {
    // Changes on every draw, so adding, removing or reordering draws in a recipe alters all the
    // noise after that point.
    uint64_t s;
    // A zero state would stay zero through the shifts below; the +1 turns seed 0 into state 1. The
    // multiplication spreads neighbouring seeds such as s and s + 1 far apart.
    explicit Noise(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float operator()() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Takes the top 24 bits, which a float holds exactly: 0 gives -1, 0x800000 gives 0, and
        // the largest value lands just under 1.
        return float((s >> 40) & 0xFFFFFF) / float(0x800000) - 1.f;
    }
};

// Working buffer of a recipe at kSynthRate. It starts silent, so layers can simply be added into
// it.
struct Buf {
    std::vector<float> s;
    // The fraction of a sample is dropped: 0.35 s × 22050 = 7717.5 gives 7717 samples. The minimum
    // of one sample keeps the buffer from being empty.
    explicit Buf(float seconds) : s(size_t(std::max(1.f, seconds * R)), 0.f) {}
    size_t n() const { return s.size(); }
    float t(size_t i) const { return float(i) / R; }
};

// One-pole low-pass; `hz` may change per sample.
struct LowPass {
    float y = 0;
    float operator()(float x, float hz) {
        // Share of the gap to the input that is closed per sample: at 0 Hz it is 0 and the output
        // holds still, at 1200 Hz about 0.29, and it nears 1 as hz grows. y carries over, so every
        // filtered signal needs its own LowPass.
        float a = 1.f - std::exp(-kTau * hz / R);
        y += a * (x - y);
        return y;
    }
};
struct HighPass {
    LowPass lp;
    // What the low-pass keeps is subtracted from the input, leaving the part above hz.
    float operator()(float x, float hz) { return x - lp(x, hz); }
};

// Linear rise from 0 to 1 over `attack` seconds, then exponential fall in which `decay` is the
// time to drop to about 0.37, not to silence. With attack 0 the first sample is already at 1.
// decay must not be 0.
float Env(float t, float attack, float decay) {
    if (t < attack) return attack > 0 ? t / attack : 1.f;
    return std::exp(-(t - attack) / decay);
}

// Only the fraction of the phase counts. The wave starts at its peak: phase 0 gives 1, 0.25 gives
// 0, 0.5 gives -1.
float Tri(float ph) {
    ph -= std::floor(ph);
    return 4.f * std::fabs(ph - 0.5f) - 1.f;
}
// Climbs from -1 towards 1 over each cycle, then jumps back; the jump gives the many overtones
// that Voice filters.
float Saw(float ph) {
    ph -= std::floor(ph);
    return 2.f * ph - 1.f;
}
float Sqr(float ph) {
    ph -= std::floor(ph);
    return ph < 0.5f ? 1.f : -1.f;
}

// Sets the loudest sample to `peak`, so gains used before this call only set the balance between
// layers.
void Normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // A silent buffer is left as it is; scaling it would divide by zero.
    if (m < 1e-6f) return;
    float k = peak / m;
    for (float& v : s) v *= k;
}

// Short fades at both ends so no clip starts or stops with a click.
void Edges(std::vector<float>& s, float fadeIn = 0.002f, float fadeOut = 0.01f) {
    // Fades are capped at the clip's length. The defaults give 44 samples in and 220 out, and the
    // very first and last samples become 0. A fade of no samples skips its loop, so nothing is
    // divided by 0.
    size_t a = std::min(s.size(), size_t(fadeIn * R)), b = std::min(s.size(), size_t(fadeOut * R));
    for (size_t i = 0; i < a; ++i) s[i] *= float(i) / float(a);
    for (size_t i = 0; i < b; ++i) s[s.size() - 1 - i] *= float(i) / float(b);
}

// Makes a loop seamless by cross-fading its tail into its head.
void LoopJoin(std::vector<float>& s, float seconds) {
    // At most half the clip, so the head being written never overlaps the tail being read.
    size_t k = std::min(s.size() / 2, size_t(seconds * R));
    for (size_t i = 0; i < k; ++i) {
        float w = float(i) / float(k);
        // The first sample becomes the one that originally followed the last sample kept, so the
        // wrap continues the sound; the weight then moves back to the original head.
        s[i] = s[i] * w + s[s.size() - k + i] * (1.f - w);
    }
    // The tail now lives in the head and must go, or it would be heard twice. A 4.5 s clip joined
    // over 0.5 s ends up 4.0 s long.
    s.resize(s.size() - k);
}

// Lengths and decays are in seconds, the Hz fields in cycles per second. The recipes fill it by
// position and every field is a float, so swapped values still compile.
struct GunSpec {
    float length, crackDecay, crackHz, bodyHz, bodyDecay, tailDecay, tailHz, tailGain;
};

// Sums three layers: a bright noise crack, a sine body and a duller, longer noise tail. Crack and
// tail filter the same noise draw through separate low-passes.
Buf Gun(const GunSpec& g, uint64_t seed) {
    Buf b(g.length);
    Noise nz(seed);
    LowPass lpC, lpT;
    float ph = 0;
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        float n = nz();
        float crack = lpC(n, g.crackHz) * Env(t, 0.0005f, g.crackDecay);
        float f = g.bodyHz * (1.f + 2.f * std::exp(-t / 0.01f));  // pitch drop of the muzzle thump
        // The frequency changes, so phase is summed step by step; computing f × t would bend the
        // pitch wrongly. For bodyHz 180 the sweep starts at 540 Hz and is near 312 Hz after 10 ms.
        ph += f / R;
        float body = std::sin(kTau * ph) * Env(t, 0.001f, g.bodyDecay);
        float tail = lpT(n, g.tailHz) * Env(t, 0.003f, g.tailDecay) * g.tailGain;
        b.s[i] = crack * 1.2f + body * 0.8f + tail;
    }
    Normalize(b.s, 0.95f);
    // The fade-in is only 11 samples, to keep the sharp start of the shot.
    Edges(b.s, 0.0005f, 0.02f);
    return b;
}

Buf Click(float length, float hz, float decay, uint64_t seed, float noiseAmt = 0.5f) {
    Buf b(length);
    Noise nz(seed);
    HighPass hp;
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        float e = Env(t, 0.0003f, decay);
        // noiseAmt 0 gives a pure decaying sine, 1 gives only noise above about 1500 Hz, and then
        // `hz` has no effect.
        b.s[i] = (std::sin(kTau * hz * t) * (1.f - noiseAmt) + hp(nz(), 1500.f) * noiseAmt) * e;
    }
    Normalize(b.s, 0.8f);
    Edges(b.s, 0.0003f, 0.005f);
    return b;
}

// Adds `src` into `dst` starting at `at` seconds, scaled.
void Mix(Buf& dst, const Buf& src, float at, float gain) {
    // `at` must not be negative, as it becomes an unsigned index. dst never grows: whatever of src
    // passes its end is cut off. Sums are not clamped, so overlapping layers may exceed 1 until
    // Normalize.
    size_t o = size_t(at * R);
    for (size_t i = 0; i < src.n() && o + i < dst.n(); ++i) dst.s[o + i] += src.s[i] * gain;
}

Buf Tone(float length, float hz, float attack, float release, float (*wave)(float) = nullptr) {
    Buf b(length);
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        // The lowest of three lines wins: the rise, full level, and the fall to 0 at the end. With
        // length 0.12, attack 0.003 and release 0.08, the tone is full until 0.04 s. Zero attack
        // or release skips that ramp.
        float e = std::min({1.f, attack > 0 ? t / attack : 1.f, release > 0 ? (length - t) / release : 1.f});
        float ph = hz * t;
        // `wave` takes a phase in cycles; without one a sine is used. The result is not
        // normalised, so it peaks near 1 and the gain given to Mix sets its level.
        b.s[i] = (wave ? wave(ph) : std::sin(kTau * ph)) * std::max(0.f, e);
    }
    return b;
}

// A voice-like cry: a buzzy source with a falling pitch through two formant bands.
Buf Voice(float length, float f0, float f1, float formA, float formB, uint64_t seed, float breath) {
    Buf b(length);
    Noise nz(seed);
    LowPass a1, a2, b1, b2;
    float ph = 0;
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        float u = t / length;
        // Pitch glides linearly from f0 to f1 with a 6 Hz wobble either way, 5.5 times a second.
        // For 320 to 230 the middle of the cry sits around 275 Hz.
        float f = f0 + (f1 - f0) * u + 6.f * std::sin(kTau * 5.5f * t);
        ph += f / R;
        float src = Saw(ph) + breath * nz();
        // band-pass = difference of two low-passes
        float fa = a1(src, formA * 1.4f) - a2(src, formA * 0.7f);
        float fb = b1(src, formB * 1.3f) - b2(src, formB * 0.75f);
        // Rises over 30 ms while falling to 0 at the end; halfway through, the fall is at about
        // 0.35. The max keeps a negative base out of pow, which would return NaN.
        float e = std::min(1.f, t / 0.03f) * std::pow(std::max(0.f, 1.f - u), 1.5f);
        b.s[i] = (fa + 0.6f * fb) * e;
    }
    Normalize(b.s, 0.85f);
    Edges(b.s);
    return b;
}

Buf Thump(float length, float hz, float decay, uint64_t seed, float noiseHz, float noiseAmt) {
    Buf b(length);
    Noise nz(seed);
    LowPass lp;
    float ph = 0;
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        // Starts at twice `hz` and settles to it with a 20 ms time constant, giving the knock at
        // the front: 90 Hz begins at 180 Hz.
        ph += hz * (1.f + std::exp(-t / 0.02f)) / R;
        b.s[i] = (std::sin(kTau * ph) + noiseAmt * lp(nz(), noiseHz)) * Env(t, 0.002f, decay);
    }
    Normalize(b.s, 0.8f);
    Edges(b.s);
    return b;
}

Buf Whoosh(float length, float lowHz, float highHz, float peakAt, uint64_t seed) {
    Buf b(length);
    Noise nz(seed);
    LowPass lp1, lp2;
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        float u = t / length;
        // Rises to 1 at the fraction `peakAt` of the length and falls back to 0. It drives both
        // brightness and loudness, so a 0.3 s whoosh with peakAt 0.4 is brightest and loudest near
        // 0.12 s.
        float bell = u < peakAt ? u / peakAt : (1.f - u) / (1.f - peakAt);
        float hz = lowHz + (highHz - lowHz) * bell;
        float n = nz();
        // Both filters must get the same draw: their difference is then a band from about 0.5 to
        // 1.5 × hz. Two separate draws would not cancel below it.
        b.s[i] = (lp1(n, hz * 1.5f) - lp2(n, hz * 0.5f)) * bell * bell;
    }
    Normalize(b.s, 0.8f);
    Edges(b.s);
    return b;
}

Buf Explosion(uint64_t seed) {
    Buf b(2.2f);
    Noise nz(seed);
    LowPass lp, lp2;
    float ph = 0;
    for (size_t i = 0; i < b.n(); ++i) {
        float t = b.t(i);
        // The noise closes from 3200 Hz towards 200 Hz, so the blast opens bright and quickly
        // turns dull.
        float cut = 200.f + 3000.f * std::exp(-t / 0.08f);
        float n = lp(nz(), cut);
        ph += (45.f + 30.f * std::exp(-t / 0.1f)) / R;
        float rumble = std::sin(kTau * ph) * Env(t, 0.005f, 0.6f);
        float crackle = lp2(nz(), 5000.f) * Env(t, 0.0f, 0.05f);
        b.s[i] = n * Env(t, 0.003f, 0.55f) * 1.5f + rumble + crackle * 0.6f;
    }
    Normalize(b.s, 0.98f);
    // Blast and rumble have not fully died away at 2.2 s, hence a longer fade-out than other
    // sounds use.
    Edges(b.s, 0.001f, 0.1f);
    return b;
}

// Note 69 is 440 Hz and 12 steps double it, so 57 gives 220 Hz.
float Midi(int note) { return 440.f * std::pow(2.f, float(note - 69) / 12.f); }

// A few bars of music from oscillators. chords: root notes per bar (MIDI), minor or major thirds.
Buf Music(float bpm, const std::vector<int>& roots, const std::vector<bool>& minor, bool driving, uint64_t seed) {
    // `minor` needs an entry for every root, as it is indexed without a check. At 96 bpm a beat is
    // 0.625 s and a bar 2.5 s, so four roots make a 10 s loop.
    const float beat = 60.f / bpm;
    const float bar = beat * 4.f;
    const float len = bar * float(roots.size());
    Buf b(len);
    Noise nz(seed);
    for (size_t k = 0; k < roots.size(); ++k) {
        float t0 = bar * float(k);
        int r = roots[k];
        int third = minor[k] ? 3 : 4;
        // Pad: the chord, soft triangles, full bar.
        for (int n : {r, r + third, r + 7}) Mix(b, Tone(bar, Midi(n), 0.15f, 0.2f, Tri), t0, 0.10f);
        // Bass: quarter notes (eighths when driving).
        int steps = driving ? 8 : 4;
        float stepLen = bar / float(steps);
        for (int s = 0; s < steps; ++s) {
            // Two octaves below the root; when driving, every second step jumps up one octave.
            int note = r - 24 + ((driving && s % 2) ? 12 : 0);
            // Notes fill 90% of their step, leaving a short gap so repeated pitches are heard as
            // separate notes.
            Mix(b, Tone(stepLen * 0.9f, Midi(note), 0.005f, stepLen * 0.5f, Sqr), t0 + stepLen * float(s), 0.07f);
        }
        // Arpeggio: eighth notes up the chord.
        const int arp[8] = {0, third, 7, 12, 7, third, 0, 7};
        for (int s = 0; s < 8; ++s) {
            Buf n = Tone(beat * 0.45f, Midi(r + 12 + arp[s]), 0.005f, beat * 0.3f);
            Mix(b, n, t0 + beat * 0.5f * float(s), 0.06f);
        }
        // Drums: kick on 1 and 3 (every beat when driving), snare on 2 and 4, hats on eighths.
        for (int s = 0; s < 4; ++s) {
            float tb = t0 + beat * float(s);
            // Bar and beat go into the seed so that each kick gets its own noise; 16 per bar
            // leaves room for the four beats.
            if (driving || s % 2 == 0) Mix(b, Thump(0.25f, 55.f, 0.09f, seed + k * 16 + s, 200.f, 0.2f), tb, 0.35f);
            if (s % 2 == 1) Mix(b, Click(0.18f, 190.f, 0.06f, seed + 99 + k * 16 + s, 0.8f), tb, 0.18f);
            // The half-beat offset puts the hats between the beats, away from kick and snare.
            Mix(b, Click(0.04f, 8000.f, 0.012f, seed + 7 + k * 16 + s, 1.f), tb + beat * 0.5f, 0.05f);
        }
    }
    (void)nz;
    Normalize(b.s, 0.7f);
    // Music loops: it starts and ends at bar lines, so only a tiny edge fade is needed.
    Edges(b.s, 0.001f, 0.003f);
    return b;
}

uint64_t Seed(const std::string& name) {
    uint64_t h = 1469598103934665603ull;
    // Order matters, and unsigned overflow simply wraps. The cast to uint8_t gives the same hash
    // whether char is signed or not. Renaming a clip changes its seed, and so its noise.
    for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

using Maker = std::function<Buf(uint64_t)>;

// Built on the first call and constant afterwards. Every recipe takes a seed to share one
// signature; those without noise leave it unnamed.
const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> m = {
        // gunshots: length, crack decay, crack low-pass, body Hz, body decay, tail decay, tail Hz, tail gain
        {"pistol_shot", [](uint64_t s) { return Gun({0.35f, 0.02f, 6000, 180, 0.03f, 0.12f, 1200, 0.5f}, s); }},
        {"shotgun_shot", [](uint64_t s) { return Gun({0.7f, 0.04f, 3500, 90, 0.08f, 0.25f, 700, 0.9f}, s); }},
        {"smg_shot", [](uint64_t s) { return Gun({0.18f, 0.012f, 7000, 220, 0.02f, 0.06f, 1500, 0.4f}, s); }},
        {"rifle_shot", [](uint64_t s) { return Gun({0.45f, 0.02f, 5000, 130, 0.05f, 0.15f, 1000, 0.6f}, s); }},
        {"sniper_shot", [](uint64_t s) { return Gun({1.1f, 0.03f, 8000, 100, 0.07f, 0.45f, 800, 0.8f}, s); }},
        {"rocket_fire", [](uint64_t s) {
             Buf b = Whoosh(1.3f, 300, 2500, 0.15f, s);
             Mix(b, Gun({0.3f, 0.03f, 2500, 70, 0.1f, 0.1f, 600, 0.6f}, s + 1), 0, 0.8f);
             // Two finished sounds overlap here and could reach about 0.8 + 0.95 × 0.8 = 1.56, so
             // the sum is levelled again.
             Normalize(b.s, 0.95f);
             return b;
         }},
        {"reload", [](uint64_t s) {
             // The four clicks do not overlap, and each peaks at 0.8 with a gain of at most 1, so
             // no further Normalize is needed.
             Buf b(1.2f);
             Mix(b, Click(0.08f, 2400, 0.015f, s, 0.6f), 0.05f, 0.7f);   // magazine out
             Mix(b, Click(0.1f, 900, 0.03f, s + 1, 0.4f), 0.55f, 0.9f);  // magazine in
             Mix(b, Click(0.06f, 3200, 0.01f, s + 2, 0.5f), 0.9f, 0.8f); // bolt back
             Mix(b, Click(0.08f, 2800, 0.015f, s + 3, 0.5f), 1.02f, 1.f); // bolt home
             return b;
         }},
        {"empty_click", [](uint64_t s) { return Click(0.08f, 3000, 0.008f, s, 0.4f); }},
        {"grenade_pin", [](uint64_t s) { return Click(0.15f, 4200, 0.04f, s, 0.2f); }},
        {"knife_swing", [](uint64_t s) { return Whoosh(0.3f, 800, 4000, 0.4f, s); }},
        {"beep", [](uint64_t) { Buf b = Tone(0.12f, 1000, 0.004f, 0.02f); Normalize(b.s, 0.6f); return b; }},
        {"fast_beep", [](uint64_t) { Buf b = Tone(0.07f, 1400, 0.003f, 0.015f); Normalize(b.s, 0.65f); return b; }},
        {"bomb_key", [](uint64_t) { Buf b = Tone(0.06f, 1800, 0.002f, 0.02f, Sqr); Normalize(b.s, 0.3f); return b; }},
        {"explosion", [](uint64_t s) { return Explosion(s); }},
        {"pain", [](uint64_t s) { return Voice(0.35f, 320, 230, 700, 1200, s, 0.3f); }},
        {"pain_big", [](uint64_t s) { return Voice(0.6f, 260, 170, 650, 1100, s, 0.4f); }},
        {"pain_drown", [](uint64_t s) {
             Buf b = Voice(0.5f, 200, 150, 400, 800, s, 0.8f);
             // A 14 Hz flutter between 0.2 and 1.0; it never raises the peak Voice has set.
             for (size_t i = 0; i < b.n(); ++i) b.s[i] *= 0.6f + 0.4f * std::sin(kTau * 14.f * b.t(i));
             return b;
         }},
        {"death", [](uint64_t s) { return Voice(1.1f, 240, 110, 600, 1000, s, 0.35f); }},
        {"death_drown", [](uint64_t s) { return Voice(1.2f, 180, 90, 380, 750, s, 0.9f); }},
        {"enemy_hit", [](uint64_t s) { return Voice(0.3f, 200, 150, 600, 1000, s, 0.4f); }},
        {"enemy_death", [](uint64_t s) { return Voice(0.9f, 190, 95, 550, 950, s, 0.4f); }},
        {"zombie_growl", [](uint64_t s) { return Voice(1.4f, 90, 70, 350, 700, s, 1.2f); }},
        {"zombie_attack", [](uint64_t s) {
             Buf b = Voice(0.7f, 140, 100, 450, 900, s, 1.0f);
             Mix(b, Whoosh(0.3f, 600, 3000, 0.5f, s + 1), 0.2f, 0.5f);
             return b;
         }},
        {"footstep", [](uint64_t s) { return Thump(0.12f, 90, 0.03f, s, 1500, 0.8f); }},
        {"footstep2", [](uint64_t s) { return Thump(0.12f, 80, 0.03f, s, 1800, 0.9f); }},
        {"jump", [](uint64_t s) { return Whoosh(0.25f, 400, 1800, 0.3f, s); }},
        {"land", [](uint64_t s) { return Thump(0.25f, 60, 0.07f, s, 900, 0.9f); }},
        {"heartbeat", [](uint64_t s) {
             // The thumps end by 0.43 s; the silence after them spaces the beats when the clip is
             // repeated.
             Buf b(1.0f);
             Mix(b, Thump(0.15f, 50, 0.04f, s, 150, 0.1f), 0.0f, 1.0f);
             Mix(b, Thump(0.15f, 45, 0.045f, s + 1, 150, 0.1f), 0.28f, 0.8f);
             return b;
         }},
        {"hit_marker", [](uint64_t s) { return Click(0.06f, 2600, 0.012f, s, 0.3f); }},
        {"bullet_time_enter", [](uint64_t s) {
             Buf b(0.8f);
             float ph = 0;
             // Slides down from 600 towards 100 Hz, passing 350 Hz at 0.4 s.
             for (size_t i = 0; i < b.n(); ++i) { float t = b.t(i); ph += (600.f - 500.f * t / 0.8f) / R; b.s[i] = std::sin(kTau * ph) * Env(t, 0.02f, 0.3f); }
             Normalize(b.s, 0.6f); Edges(b.s); return b;
         }},
        {"bullet_time_exit", [](uint64_t s) {
             Buf b(0.6f);
             float ph = 0;
             // The reverse slide, from 150 up towards 850 Hz.
             for (size_t i = 0; i < b.n(); ++i) { float t = b.t(i); ph += (150.f + 700.f * t / 0.6f) / R; b.s[i] = std::sin(kTau * ph) * Env(t, 0.02f, 0.25f); }
             Normalize(b.s, 0.6f); Edges(b.s); return b;
         }},
        {"ui_click", [](uint64_t s) { return Click(0.05f, 2000, 0.008f, s, 0.2f); }},
        {"pickup", [](uint64_t) {
             Buf b(0.32f);
             const int notes[3] = {76, 79, 84};
             // Notes start 0.08 s apart but last 0.12 s, so neighbours overlap; the last ends at
             // 0.28 s, inside the buffer.
             for (int k = 0; k < 3; ++k) Mix(b, Tone(0.12f, Midi(notes[k]), 0.003f, 0.08f), 0.08f * float(k), 0.5f);
             Normalize(b.s, 0.6f); return b;
         }},
        {"coins", [](uint64_t) {
             Buf b(0.5f);
             for (int k = 0; k < 4; ++k) Mix(b, Tone(0.15f, Midi(88 + (k % 2) * 3), 0.002f, 0.12f), 0.09f * float(k), 0.5f);
             Normalize(b.s, 0.6f); return b;
         }},
        {"start_game", [](uint64_t) {
             Buf b(0.7f);
             const int notes[4] = {67, 71, 74, 79};
             for (int k = 0; k < 4; ++k) Mix(b, Tone(0.3f, Midi(notes[k]), 0.005f, 0.2f, Tri), 0.1f * float(k), 0.5f);
             Normalize(b.s, 0.6f); return b;
         }},
        {"level_complete", [](uint64_t) {
             Buf b(1.6f);
             const int notes[5] = {72, 76, 79, 84, 84};
             // The last note repeats the fourth but is held for 0.8 s; it ends at 1.52 s, before
             // the buffer does.
             for (int k = 0; k < 5; ++k) Mix(b, Tone(k == 4 ? 0.8f : 0.2f, Midi(notes[k]), 0.005f, 0.15f, Tri), 0.18f * float(k), 0.5f);
             Normalize(b.s, 0.65f); return b;
         }},
        {"level_fail", [](uint64_t) {
             Buf b(1.6f);
             const int notes[4] = {67, 66, 65, 64};
             for (int k = 0; k < 4; ++k) Mix(b, Tone(k == 3 ? 0.8f : 0.3f, Midi(notes[k]), 0.01f, 0.2f, Tri), 0.3f * float(k), 0.5f);
             Normalize(b.s, 0.65f); return b;
         }},
        {"warning", [](uint64_t) {
             Buf b(0.8f);
             for (int k = 0; k < 2; ++k) Mix(b, Tone(0.3f, 880, 0.01f, 0.05f, Sqr), 0.4f * float(k), 0.3f);
             return b;
         }},
        {"cover", [](uint64_t s) { return Whoosh(0.35f, 300, 1200, 0.2f, s); }},
        {"next", [](uint64_t s) { return Whoosh(0.3f, 500, 2000, 0.3f, s); }},
        {"slide", [](uint64_t s) { return Whoosh(0.6f, 200, 900, 0.2f, s); }},
        {"door_open", [](uint64_t s) {
             Buf b = Whoosh(0.8f, 150, 500, 0.5f, s);
             Mix(b, Click(0.1f, 700, 0.04f, s + 1, 0.5f), 0.0f, 0.8f);
             return b;
         }},
        {"siren", [](uint64_t) {
             // Two full up-and-down sweeps, so the clip loops without a jump in pitch.
             Buf b(4.0f);
             float ph = 0;
             for (size_t i = 0; i < b.n(); ++i) {
                 float t = b.t(i);
                 // Runs from 550 Hz up to 1150 Hz and back every 2 s. The mean of 850 Hz over 4 s
                 // makes 3400 whole cycles, so the phase also meets at the wrap. Changing the
                 // length or the mean can break that.
                 float f = 850.f - 300.f * std::cos(kTau * t / 2.f);
                 ph += f / R;
                 b.s[i] = 0.7f * std::sin(kTau * ph) + 0.3f * Tri(ph * 2.f);
             }
             Normalize(b.s, 0.6f);
             return b;
         }},
        {"parachute_wind", [](uint64_t s) {
             Buf b(4.5f);
             Noise nz(s);
             LowPass lp1, lp2;
             for (size_t i = 0; i < b.n(); ++i) {
                 float t = b.t(i);
                 // Stays between 0.2 and 1.0, moving the cutoff between 380 and 1100 Hz along with
                 // the loudness.
                 float gust = 0.6f + 0.4f * std::sin(kTau * t / 4.f) * std::sin(kTau * t / 1.3f);
                 float n = nz();
                 b.s[i] = (lp1(n, 900.f * gust + 200.f) - 0.5f * lp2(n, 120.f)) * gust;
             }
             LoopJoin(b.s, 0.5f);
             // Done after the join, so the peak is measured on the samples that remain. There is
             // no Edges call, as fades would make a dip at each repeat.
             Normalize(b.s, 0.6f);
             return b;
         }},
        {"plane_engine", [](uint64_t s) {
             Buf b(3.0f);
             Noise nz(s);
             LowPass lp;
             for (size_t i = 0; i < b.n(); ++i) {
                 float t = b.t(i);
                 b.s[i] = 0.5f * Saw(62.f * t) * (0.8f + 0.2f * std::sin(kTau * 8.f * t)) + 0.5f * lp(nz(), 400.f);
             }
             // The 2.7 s left hold 167.4 cycles of the 62 Hz saw, not a whole number, so without
             // the cross-fade each wrap would click.
             LoopJoin(b.s, 0.3f);
             Normalize(b.s, 0.55f);
             return b;
         }},
        // Menu: calm, 96 bpm, Am F C G.  Gameplay: driving, 126 bpm, Em C D Bm... kept minor.
        {"music_menu", [](uint64_t s) { return Music(96.f, {57, 53, 60, 55}, {true, false, false, false}, false, s); }},
        {"music_gameplay", [](uint64_t s) { return Music(126.f, {52, 48, 50, 47}, {true, false, false, true}, true, s); }},
    };
    return m;
}

}  // namespace

const std::vector<std::string>& SynthClipNames() {
    // Taken from the Makers table, so a new recipe is listed without further work. The map's order
    // makes the names alphabetical.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& [k, _] : Makers()) v.push_back(k);
        return v;
    }();
    return names;
}

// Runs the whole recipe on every call and caches nothing; the caller owns the clip.
std::unique_ptr<AudioClip> Synthesize(const std::string& name) {
    auto it = Makers().find(name);
    if (it == Makers().end()) return nullptr;
    Buf b = it->second(Seed(name));
    auto c = std::make_unique<AudioClip>();
    c->name = name;
    // Must replace AudioClip's default of 44100, or the clip would report half its length and play
    // at double speed.
    c->sampleRate = kSynthRate;
    c->samples = std::move(b.s);
    return c;
}

}  // namespace audio
