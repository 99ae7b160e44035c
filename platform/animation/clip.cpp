/*
 * Turns keyframed Euler angles into skeleton poses, blends poses together, and supplies a library
 * of clips written in code. A clip holds one channel of keys per bone plus an optional hips
 * position track, keyed on time normalized to 0..1. Channel::Prepare converts a channel's keys
 * into a table of quaternions, and has to run again whenever the keys change, because
 * SampleRotation reads that table in place of the keys' values. Sampling a clip fills a Pose whose
 * mask records which bones were written, and the blend functions use that mask to decide what to
 * touch. MakeBuiltinClip looks up a maker by name, and the maker assembles and prepares a fresh
 * clip.
 */
#include "platform/animation/clip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace anim {

using eng::Quat;
using eng::Vec3;

namespace {
// Indexed directly by the Bone value, so the order here must match the enum. Hips has to stay at
// index 0, because the pose code tests bit 0 for it.
const char* const kBoneNames[kBoneCount] = {
    "Hips",       "Spine",      "Chest",  "Neck",       "Head",       "UpperArm.L", "LowerArm.L", "Hand.L", "UpperArm.R",
    "LowerArm.R", "Hand.R",     "UpperLeg.L", "LowerLeg.L", "Foot.L", "UpperLeg.R", "LowerLeg.R", "Foot.R"};

// Smoothstep easing: 0 maps to 0 and 1 to 1, with zero slope at both ends, so motion slows into
// and out of each key. For example t = 0.25 gives 0.0625 * 2.5 = 0.15625.
float Smooth(float t) { return t * t * (3.f - 2.f * t); }

// Eased interpolation between the two keys around u. The keys must be sorted by ascending time. An
// empty list gives a default vector, and u outside the keyed range holds the nearest end key.
Vec3 SampleKeys(const std::vector<std::pair<float, Vec3>>& keys, float u) {
    if (keys.empty()) return {};
    if (u <= keys.front().first) return keys.front().second;
    if (u >= keys.back().first) return keys.back().second;
    // The first key at or after u closes the segment. With keys at 0, 0.3 and 1, u = 0.075 falls
    // in the first segment at t = 0.25, which Smooth turns into 0.15625 of the way.
    for (size_t i = 1; i < keys.size(); ++i) {
        if (u <= keys[i].first) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.first - a.first;
            // Keys that share a time would divide by zero, so such a segment jumps straight to its
            // later key.
            float t = span > 1e-6f ? (u - a.first) / span : 1.f;
            return Vec3::LerpUnclamped(a.second, b.second, Smooth(t));
        }
    }
    // With sorted keys this is reached when u is NaN, since every comparison above is then false.
    return keys.back().second;
}
}  // namespace

// There is no range check: b must be a real bone, below kBoneCount.
const char* BoneName(Bone b) { return kBoneNames[int(b)]; }

// Exact, case-sensitive search of the name table. An unknown name gives -1, so check the result
// before using it as an index or converting it to a Bone.
int BoneIndex(std::string_view name) {
    for (int i = 0; i < kBoneCount; ++i)
        if (name == kBoneNames[i]) return i;
    return -1;
}

namespace {
// Quat::Slerp's result (shortest arc, near-equal rotations lerped) with one sine fewer: the
// 1/sin(angle) comes from the dot product.
Quat Slerp(const Quat& a, Quat b, float t) {
    // Out-of-range weights are clamped, so this never rotates beyond either input.
    t = std::clamp(t, 0.f, 1.f);
    float d = Quat::Dot(a, b);
    // q and -q are the same rotation. A negative dot means the inputs lie on opposite sides, and
    // flipping b makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    // Close to d = 1 the sine approaches zero and the division below would blow up, so plain
    // linear weights are used. This branch also catches a dot that rounding pushed just above 1,
    // for which acos would return NaN.
    if (d > 0.9995f) {
        wa = 1.f - t;
        wb = t;
    } else {
        float th = std::acos(d);
        // sin(acos(d)) equals sqrt(1 - d*d), which saves a sine call.
        float inv = 1.f / std::sqrt(1.f - d * d);
        wa = std::sin((1.f - t) * th) * inv;
        wb = std::sin(t * th) * inv;
    }
    Quat q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    // Linear weights give a quaternion shorter than unit length, so that branch depends on this
    // normalization. In the other branch it removes rounding drift.
    return q.Normalized();
}
}  // namespace

// Layers b on top of this pose with weight w. Bones that b does not carry keep their current
// rotation, which lets a clip for the upper body play over a full-body one.
void Pose::BlendOver(const Pose& b, float w) {
    if (w <= 0.f || !b.mask) return;
    w = std::min(w, 1.f);
    // Visits the set bits from lowest to highest, as m &= m - 1 clears the lowest one each time.
    // With bits 2 and 4 set, i is 2 and then 4. The constant mask drops bits at or above
    // kBoneCount, which would index past the rotations.
    for (uint32_t m = b.mask & ((1u << kBoneCount) - 1u); m; m &= m - 1) {
        const size_t i = size_t(std::countr_zero(m));
        // Full weight copies the rotation exactly and skips the slerp. A bone this pose does not
        // have yet is blended in from a default Quat.
        rot[i] = w >= 1.f ? b.rot[i] : Slerp(Has(int(i)) ? rot[i] : Quat{}, b.rot[i], w);
    }
    // The hips offset travels with the Hips bit, so a layer without Hips leaves it alone.
    if (b.Has(int(Bone::Hips))) hipsOffset = Vec3::LerpUnclamped(Has(0) ? hipsOffset : Vec3{}, b.hipsOffset, w);
    // The mask is widened last, because Has() above must still report which bones were present
    // before the blend.
    mask |= b.mask;
}

// Cross-fades two whole poses. Unlike BlendOver, a bone missing from either side counts as a
// default Quat, so a bone found only in a fades towards that default as t grows.
Pose Pose::Mix(const Pose& a, const Pose& b, float t) {
    if (t <= 0.f) return a;
    // The shortcut is valid only when b covers every bone of a. Otherwise returning b would drop
    // a's extra bones from the mask, while the loop below keeps them in the result.
    if (t >= 1.f && (b.mask | a.mask) == b.mask) return b;
    Pose out;
    out.mask = a.mask | b.mask;
    for (int i = 0; i < kBoneCount; ++i) {
        if (!out.Has(i)) continue;
        out.rot[i] = Slerp(a.Has(i) ? a.rot[i] : Quat{}, b.Has(i) ? b.rot[i] : Quat{}, t);
    }
    // The offsets are mixed without looking at the Hips bit. Clip sampling sets the offset to zero
    // when it writes no hips position, so such a pose pulls the result towards zero.
    out.hipsOffset = Vec3::LerpUnclamped(a.hipsOffset, b.hipsOffset, t);
    return out;
}

// In-place form of Mix that avoids building a third Pose. It follows the same rules for the ends
// of t and for missing bones, so a change to one belongs in the other as well.
void Pose::MixWith(const Pose& b, float t) {
    if (t <= 0.f) return;
    if (t >= 1.f && (b.mask | mask) == b.mask) {
        // Copies only the bones b marks as present; the remaining rotation slots keep old values
        // that the mask does not cover.
        for (uint32_t m = b.mask; m; m &= m - 1) {
            int i = std::countr_zero(m);
            rot[size_t(i)] = b.rot[size_t(i)];
        }
        hipsOffset = b.hipsOffset;
        mask = b.mask;
        return;
    }
    // The union goes in a separate variable, and mask is assigned after the loop, because Has(i)
    // inside the loop must still see the old mask to know whether rot[i] holds a real value.
    const uint32_t both = mask | b.mask;
    for (uint32_t m = both; m; m &= m - 1) {
        int i = std::countr_zero(m);
        rot[size_t(i)] = Slerp(Has(i) ? rot[size_t(i)] : Quat{}, b.Has(i) ? b.rot[size_t(i)] : Quat{}, t);
    }
    hipsOffset = Vec3::LerpUnclamped(hipsOffset, b.hipsOffset, t);
    mask = both;
}

// Interpolates the raw Euler keys and never reads the table, so it works before Prepare has run.
Vec3 Channel::Sample(float u) const { return SampleKeys(keys, u); }

namespace {

// Compares bytes, not values: 0 and -0 count as different. The price of such a mismatch is a few
// extra table entries, not a wrong rotation.
bool SameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Normalised lerp; a and b on the same side (the table keeps neighbours so).
Quat Nlerp(const Quat& a, const Quat& b, float f) {
    Quat q{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
    // There is no guard for zero length. Inputs on the same side cannot cancel each other out, so
    // the length stays well above zero.
    float inv = 1.f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// Angle in degrees between two rotations, in double: acos of a float dot cannot see hundredths.
double AngleBetween(const Quat& a, const Quat& b) {
    // These four lines are the product of a's conjugate and b, that is, the rotation leading from
    // a to b. Its w is the cosine of half the angle, and its vector part has the sine as its
    // length.
    double w = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    double x = double(a.w) * b.x - double(a.x) * b.w - double(a.y) * b.z + double(a.z) * b.y;
    double y = double(a.w) * b.y - double(a.y) * b.w - double(a.z) * b.x + double(a.x) * b.z;
    double z = double(a.w) * b.z - double(a.z) * b.w - double(a.x) * b.y + double(a.y) * b.x;
    // atan2 stays accurate for tiny angles, where acos flattens out. The absolute value of w makes
    // q and -q compare as equal, so the result lies between 0 and 180.
    return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 180.0 / 3.14159265358979323846;
}

// Returns q or its negation, whichever has a non-negative dot with ref. The rotation is the same
// either way.
Quat SameSide(Quat q, const Quat& ref) {
    if (Quat::Dot(q, ref) < 0.f) q = {-q.x, -q.y, -q.z, -q.w};
    return q;
}

// Largest angle by which the table may stray from the eased Euler path at the probed points before
// a span is subdivided further.
constexpr double kTableToleranceDeg = 0.01;
// Upper limit on subdivision. A span that reaches it is accepted whatever its remaining error,
// which guarantees that the search in Prepare ends.
constexpr uint32_t kMaxSteps = 64;

}  // namespace

// Builds the rotation table. rotSpans[i - 1] describes the stretch between keys i - 1 and i, and
// its first field is where that stretch starts in rotTable. One extra entry for the last key
// closes the table. For example, a span of 4 steps followed by a held one fills entries 0 to 4,
// then 5, and the last key lands in entry 6.
void Channel::Prepare() {
    // Old results are dropped first, so calling this again after editing the keys is fine.
    rotSpans.clear();
    rotTable.clear();
    constant = false;
    if (keys.empty()) return;
    rotSpans.reserve(keys.size() - 1);
    std::vector<Quat> sub;
    for (size_t i = 1; i < keys.size(); ++i) {
        const Vec3 ea = keys[i - 1].second, eb = keys[i].second;
        Span span;
        span.first = uint32_t(rotTable.size());
        // Two identical keys need a single rotation. steps is not set here, so it has to default
        // to 0, the value SampleRotation takes to mean a held span.
        if (SameBits(ea, eb)) {
            rotTable.push_back(Quat::Euler(ea));
            rotSpans.push_back(span);
            continue;
        }
        // Fewest steps (powers of two) whose normalised lerps follow the eased Euler path.
        for (uint32_t n = 1;; n *= 2) {
            // Each attempt rebuilds the samples from scratch: n steps need n + 1 rotations, both
            // ends included.
            sub.assign(1, Quat::Euler(ea));
            for (uint32_t k = 1; k <= n; ++k) {
                // The last sample takes eb itself, so rounding in the lerp cannot move the end of
                // the span off its key.
                Vec3 e = k == n ? eb : Vec3::LerpUnclamped(ea, eb, float(k) / float(n));
                // Each rotation is put on the side of the one before it, because Nlerp does not
                // flip signs. The chain holds within a span only; the next span starts over from
                // its own first key.
                sub.push_back(SameSide(Quat::Euler(e), sub.back()));
            }
            double worst = 0.0;
            constexpr int kProbes = 8;
            // unused
            for (uint32_t k = 0; k < n && worst <= kTableToleranceDeg; ++k)
                for (int j = 0; j < kProbes; ++j) {
                    // Probes sit at the middle of eight equal slices, from 0.0625 to 0.9375. The
                    // step ends are skipped because they match the path by construction.
                    float f = (float(j) + 0.5f) / float(kProbes);
                    // No easing is applied here: SampleRotation eases t before it looks into the
                    // table, so both the table and this reference are measured in eased progress.
                    Quat want = Quat::Euler(Vec3::LerpUnclamped(ea, eb, (float(k) + f) / float(n)));
                    worst = std::max(worst, AngleBetween(want, Nlerp(sub[k], sub[k + 1], f)));
                }
            // Stops at the first n that is accurate enough, trying 1, 2, 4 and so on up to
            // kMaxSteps.
            if (worst <= kTableToleranceDeg || n >= kMaxSteps) break;
        }
        span.steps = uint32_t(sub.size() - 1);
        // Both end rotations are stored, so a key between two moving spans appears twice. That way
        // reading entry k + 1 never crosses into the next span, whose signs may differ.
        rotTable.insert(rotTable.end(), sub.begin(), sub.end());
        rotSpans.push_back(span);
    }
    // Held past the ends: the key's own rotation, as Quat::Euler gives it.
    rotTable.push_back(Quat::Euler(keys.back().second));
    // True when every key has the same bytes as the first, which includes a channel with a single
    // key. SampleRotation can then skip the search altogether.
    constant = true;
    for (const auto& k : keys) constant = constant && SameBits(k.second, keys.front().second);
}

// Fast counterpart of converting Sample(u) to a quaternion. Both apply the same easing between the
// same keys, and the table's error is what Prepare measured.
Quat Channel::SampleRotation(float u) const {
    // Without a table the result is computed directly from the Euler keys, which is slower but
    // needs no setup.
    if (!Prepared()) return Quat::Euler(Sample(u));
    // This exit also covers a single key, so the code below can count on at least two.
    if (constant) return rotTable.front();
    // Written as a negated comparison because NaN fails every comparison; this sends it to the
    // first key and keeps it away from the index arithmetic below.
    if (!(u > keys.front().first)) return rotTable.front();  // also NaN
    if (u >= keys.back().first) return rotTable.back();
    // The first key at or after u: guessed from the spacing (keys are mostly evenly spread),
    // then walked to.
    const size_t n = keys.size();
    // span0 is above zero here, because u lies strictly between the first and last key times.
    const float f0 = keys.front().first, span0 = keys.back().first - f0;
    // The clamp keeps g between 1 and n - 1. With nine even keys, u = 0.3 gives 2.4 and so g = 3,
    // which is right at once. With keys at 0, 0.3 and 1, u = 0.4 gives 0.8 and g = 1, and the
    // second walk moves it to 2.
    size_t g = 1 + size_t(std::clamp((u - f0) / span0 * float(n - 1), 0.f, float(n - 2)));
    while (g > 1 && u <= keys[g - 1].first) --g;
    while (g + 1 < n && u > keys[g].first) ++g;
    // With sorted keys the walks have already found the segment, so the first pass returns.
    for (size_t i = g; i < n; ++i) {
        if (u > keys[i].first) continue;
        const Span& sp = rotSpans[i - 1];
        // A held span owns one table entry, so there is no second one to interpolate with.
        if (sp.steps == 0) return rotTable[sp.first];
        float t0 = keys[i - 1].first;
        float span = keys[i].first - t0;
        float t = span > 1e-6f ? (u - t0) / span : 1.f;
        // Eased progress measured in table steps. With 4 steps, t = 0.25 gives 0.15625 * 4 =
        // 0.625: entry 0, blended 0.625 of the way to entry 1.
        float x = Smooth(t) * float(sp.steps);
        // At t = 1, x equals steps, and without the limit q[1] would read past the span. With 4
        // steps, k becomes 3 and the fraction 1, which lands on the span's last entry. The max
        // keeps a negative float out of the unsigned conversion.
        uint32_t k = std::min(uint32_t(std::max(x, 0.f)), sp.steps - 1);
        const Quat* q = &rotTable[sp.first + k];
        return Nlerp(q[0], q[1], x - float(k));
    }
    return rotTable.back();
}

// Needed after any change to channel keys. The hips position track has no table and is
// interpolated from its keys at each sample.
void AnimationClip::Prepare() {
    for (Channel& c : channels) c.Prepare();
}

// Samples every bone into a pose that is reset first, so nothing from the previous contents of out
// survives.
void AnimationClip::Sample(float u, Pose& out) const {
    out = Pose{};
    Sample(u, out, ~0u);
}

// Samples only the bones whose bit is set in bones. Rotations of channels that are filtered out
// stay as the caller had them, while the mask and hips offset are replaced, not merged.
void AnimationClip::Sample(float u, Pose& out, uint32_t bones) const {
    // Looping wraps into 0..1, so 1.25 becomes 0.25 and -0.25 becomes 0.75; exactly 1 becomes 0. A
    // clip that does not loop holds its first or last pose instead.
    if (loop) u -= std::floor(u);
    else u = std::clamp(u, 0.f, 1.f);
    uint32_t mask = 0;
    for (const Channel& c : channels) {
        int i = int(c.bone);
        if (!((bones >> i) & 1u)) continue;
        out.rot[size_t(i)] = c.SampleRotation(u);
        mask |= 1u << i;
    }
    out.hipsOffset = {};
    if (!hipsPosition.empty() && (bones & 1u)) {
        out.hipsOffset = SampleKeys(hipsPosition, u);
        // A position track marks Hips as present even if no channel rotates it; otherwise the
        // blend functions that test this bit would ignore the offset.
        mask |= 1u;
    }
    out.mask = mask;
}

// ---------------------------------------------------------------------------------------------
// The built-in clips. Each is a few keyframes per bone (normalized time, Euler offset degrees).

namespace {

using Keys = std::vector<std::pair<float, Vec3>>;

// Fluent builder for one clip. It owns the clip until Done hands it over, and its setters replace
// earlier data for the same bone, so a maker can start from a shared stance and then override
// parts of it.
struct CB {
    std::unique_ptr<AnimationClip> c = std::make_unique<AnimationClip>();
    CB(float len, bool loop) {
        c->length = len;
        c->loop = loop;
    }
    CB& K(Bone b, Keys k) {
        // Keeps at most one channel per bone: a second call for the same bone replaces its keys in
        // place, so the last call wins.
        for (auto& ch : c->channels)
            if (ch.bone == b) { ch.keys = std::move(k); return *this; }
        c->channels.push_back({b, std::move(k)});
        return *this;
    }
    // Two equal keys make the channel constant, so sampling it returns one stored rotation.
    CB& Hold(Bone b, Vec3 v) { return K(b, {{0.f, v}, {1.f, v}}); }
    // base + amp * sin(2π(freq·u + phase)), sampled at 8 keys per cycle (loops close exactly).
    CB& Osc(Bone b, Vec3 base, Vec3 amp, float phase = 0.f, int freq = 1) {
        Keys k;
        // freq = 2 gives 17 keys, with both u = 0 and u = 1 included. freq is an integer so that a
        // whole number of cycles fits the clip and the ends meet. Phase is counted in cycles: 0.25
        // starts at the peak and 0.5 runs opposite to 0.
        int n = 8 * freq;
        for (int i = 0; i <= n; ++i) {
            float u = float(i) / float(n);
            k.push_back({u, base + amp * std::sin(2.f * eng::kPi * (float(freq) * u + phase))});
        }
        return K(b, std::move(k));
    }
    // Sets the hips position track, which is separate from K with Bone::Hips, the rotation. A
    // later call replaces the earlier track.
    CB& Hips(Keys k) {
        c->hipsPosition = std::move(k);
        return *this;
    }
    // The same sampled sine as Osc, written to the hips position track.
    CB& HipsOsc(Vec3 base, Vec3 amp, float phase = 0.f, int freq = 1) {
        Keys k;
        int n = 8 * freq;
        for (int i = 0; i <= n; ++i) {
            float u = float(i) / float(n);
            k.push_back({u, base + amp * std::sin(2.f * eng::kPi * (float(freq) * u + phase))});
        }
        return Hips(std::move(k));
    }
    // Prepare runs here, once the keys are final. The clip is moved out, leaving c null, so the
    // builder must not be used afterwards.
    std::unique_ptr<AnimationClip> Done() {
        c->Prepare();
        return std::move(c);
    }
};

using B = Bone;

// Rifle held at the shoulder: right hand on the grip, left hand forward under the barrel.
void ArmsRifle(CB& b, float recoil = 0.f) {
    // recoil is taken off the X angle of both upper arms, so the two move together: a recoil of 5
    // gives -40 and -70.
    b.Hold(B::UpperArmR, {-35.f - recoil, 0, 12});
    b.Hold(B::LowerArmR, {-85.f, -45, 0});
    b.Hold(B::HandR, {0, 0, 0});
    b.Hold(B::UpperArmL, {-65.f - recoil, 0, -5});
    b.Hold(B::LowerArmL, {-35.f, 50, 0});
    b.Hold(B::HandL, {0, 0, 0});
}
// Sets no hand channels, so the hands stay out of the sampled mask and an underlying pose keeps
// control of them.
void ArmsPistol(CB& b) {
    b.Hold(B::UpperArmR, {-88, -12, 0});
    b.Hold(B::LowerArmR, {-5, 0, 0});
    b.Hold(B::UpperArmL, {-80, 30, 0});
    b.Hold(B::LowerArmL, {-15, 0, 0});
}
// Sets legs, spine and a lowered hips position. A clip that wants another spine angle has to set
// it after this call.
void Crouched(CB& b) {
    b.Hold(B::UpperLegL, {-75, 0, -5});
    b.Hold(B::LowerLegL, {105, 0, 0});
    b.Hold(B::FootL, {-30, 0, 0});
    b.Hold(B::UpperLegR, {-60, 0, 5});
    b.Hold(B::LowerLegR, {115, 0, 0});
    b.Hold(B::FootR, {-50, 0, 0});
    b.Hold(B::Spine, {20, 0, 0});
    b.Hips({{0, {0, -0.42f, 0}}, {1, {0, -0.42f, 0}}});
}
// Held kneeling legs with lowered hips. Spine and arms are left for the caller to add.
void Kneel(CB& b) {
    b.Hold(B::UpperLegL, {-90, 0, 0});
    b.Hold(B::LowerLegL, {90, 0, 0});
    b.Hold(B::UpperLegR, {0, 0, 5});
    b.Hold(B::LowerLegR, {90, 0, 0});
    b.Hold(B::FootR, {60, 0, 0});
    b.Hips({{0, {0, -0.5f, 0}}, {1, {0, -0.5f, 0}}});
}
// Legs in a walking cycle; `swing` degrees forward/back, `knee` extra bend on the lifted leg.
void LegCycle(CB& b, float swing, float knee, float dir = 1.f) {
    // The thighs run half a cycle apart. A dir of -1 reverses the thighs alone, so each knee then
    // reaches its full bend while its thigh is turning the other way.
    b.Osc(B::UpperLegL, {0, 0, 0}, {-swing * dir, 0, 0}, 0.f);
    b.Osc(B::UpperLegR, {0, 0, 0}, {-swing * dir, 0, 0}, 0.5f);
    // Offset and amplitude are both half of knee, so the angle runs from 0 to knee and never goes
    // negative. With knee = 40, the left leg is at 0 for u = 0 and at 40 for u = 0.5.
    b.Osc(B::LowerLegL, {knee * 0.5f, 0, 0}, {knee * 0.5f, 0, 0}, 0.75f);
    b.Osc(B::LowerLegR, {knee * 0.5f, 0, 0}, {knee * 0.5f, 0, 0}, 0.25f);
    b.Osc(B::FootL, {0, 0, 0}, {10, 0, 0}, 0.f);
    b.Osc(B::FootR, {0, 0, 0}, {10, 0, 0}, 0.5f);
}
// Each upper arm swings with the opposite sign to the thigh on its side under LegCycle's default
// direction, giving the usual crosswise gait. The elbows keep a fixed bend.
void ArmCycle(CB& b, float swing, float elbow) {
    b.Osc(B::UpperArmL, {0, 0, -6}, {swing, 0, 0}, 0.f);
    b.Osc(B::UpperArmR, {0, 0, 6}, {swing, 0, 0}, 0.5f);
    b.Hold(B::LowerArmL, {-elbow, 0, 0});
    b.Hold(B::LowerArmR, {-elbow, 0, 0});
}
// Small chest and head sway, a quarter cycle apart. It replaces any Chest or Head track set
// earlier on the builder.
void Breathe(CB& b, float lean = 0.f) {
    b.Osc(B::Chest, {lean, 0, 0}, {1.5f, 0, 0});
    b.Osc(B::Head, {0, 0, 0}, {-1.f, 2.f, 0}, 0.25f);
}

using Maker = std::function<std::unique_ptr<AnimationClip>()>;

// Table from clip name to the function that builds it. It is created on first use, and no clip
// exists until its function is called. In the looping clips, tracks must end where they begin, or
// the pose jumps at the wrap.
const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> m = {
        {"idle", [] { CB b(2.5f, true); Breathe(b); ArmCycle(b, 2.f, 8.f); b.HipsOsc({}, {0, 0.005f, 0}); return b.Done(); }},
        {"look_around", [] {
             CB b(4.f, true);
             // Head and chest share key times, so they turn together, 50 degrees against 15, and
             // pass through zero halfway and at both ends.
             b.K(B::Head, {{0, {0, 0, 0}}, {0.25f, {0, -50, 0}}, {0.5f, {0, 0, 0}}, {0.75f, {0, 50, 0}}, {1, {0, 0, 0}}});
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.25f, {0, -15, 0}}, {0.5f, {0, 0, 0}}, {0.75f, {0, 15, 0}}, {1, {0, 0, 0}}});
             ArmCycle(b, 1.f, 8.f);
             return b.Done();
         }},
        {"walk", [] {
             CB b(1.0f, true); LegCycle(b, 25.f, 40.f); ArmCycle(b, 18.f, 15.f);
             // freq 2 gives one bob per step. The offset is highest, 0.01, at u = 0 when the
             // thighs pass each other, and lowest, -0.03, at u = 0.25 when they are furthest
             // apart.
             b.Osc(B::Spine, {4, 0, 0}, {0, 4, 0}); b.HipsOsc({0, -0.01f, 0}, {0, 0.02f, 0}, 0.25f, 2); return b.Done();
         }},
        {"walk_back", [] {
             CB b(1.1f, true); LegCycle(b, 20.f, 35.f, -1.f); ArmCycle(b, 10.f, 15.f);
             b.Hold(B::Spine, {-3, 0, 0}); b.HipsOsc({0, -0.01f, 0}, {0, 0.015f, 0}, 0.25f, 2); return b.Done();
         }},
        {"strafe_left", [] {
             CB b(0.9f, true);
             // Both thighs use the same phase and so lean sideways together, while the knees
             // alternate. strafe_right flips the sideways sign and swaps the knee phases.
             b.Osc(B::UpperLegL, {0, 0, -10}, {0, 0, -15}); b.Osc(B::UpperLegR, {0, 0, 10}, {0, 0, -15});
             b.Osc(B::LowerLegL, {15, 0, 0}, {15, 0, 0}, 0.25f); b.Osc(B::LowerLegR, {15, 0, 0}, {15, 0, 0}, 0.75f);
             b.Hold(B::Spine, {0, 0, 4}); ArmCycle(b, 5.f, 15.f); return b.Done();
         }},
        {"strafe_right", [] {
             CB b(0.9f, true);
             b.Osc(B::UpperLegL, {0, 0, -10}, {0, 0, 15}); b.Osc(B::UpperLegR, {0, 0, 10}, {0, 0, 15});
             b.Osc(B::LowerLegL, {15, 0, 0}, {15, 0, 0}, 0.75f); b.Osc(B::LowerLegR, {15, 0, 0}, {15, 0, 0}, 0.25f);
             b.Hold(B::Spine, {0, 0, -4}); ArmCycle(b, 5.f, 15.f); return b.Done();
         }},
        {"run", [] {
             CB b(0.66f, true); LegCycle(b, 45.f, 80.f); ArmCycle(b, 40.f, 75.f);
             // The head's fixed pitch has the opposite sign to the spine's lean and cancels part
             // of it.
             b.Osc(B::Spine, {12, 0, 0}, {0, 8, 0}); b.Hold(B::Head, {-8, 0, 0});
             b.HipsOsc({0, -0.03f, 0}, {0, 0.04f, 0}, 0.25f, 2); return b.Done();
         }},
        {"sprint", [] {
             CB b(0.55f, true); LegCycle(b, 55.f, 100.f); ArmCycle(b, 55.f, 90.f);
             b.Osc(B::Spine, {20, 0, 0}, {0, 10, 0}); b.Hold(B::Head, {-15, 0, 0});
             b.HipsOsc({0, -0.05f, 0}, {0, 0.05f, 0}, 0.25f, 2); return b.Done();
         }},
        {"scared_run", [] {
             CB b(0.6f, true); LegCycle(b, 45.f, 85.f);
             b.Osc(B::UpperArmL, {-150, 0, -20}, {10, 0, 0}); b.Osc(B::UpperArmR, {-150, 0, 20}, {10, 0, 0}, 0.5f);
             b.Hold(B::LowerArmL, {-100, 0, 0}); b.Hold(B::LowerArmR, {-100, 0, 0});
             b.Hold(B::Spine, {25, 0, 0}); b.Hold(B::Head, {10, 0, 0});
             b.HipsOsc({0, -0.05f, 0}, {0, 0.04f, 0}, 0.25f, 2); return b.Done();
         }},
        {"crouch_idle", [] { CB b(2.5f, true); Crouched(b); Breathe(b, 10.f); return b.Done(); }},
        {"crouch_walk", [] {
             CB b(1.1f, true);
             // Each thigh swings between -85 and -45, so the legs stay bent through the whole
             // cycle.
             b.Osc(B::UpperLegL, {-65, 0, 0}, {-20, 0, 0}); b.Osc(B::UpperLegR, {-65, 0, 0}, {-20, 0, 0}, 0.5f);
             b.Osc(B::LowerLegL, {105, 0, 0}, {15, 0, 0}, 0.75f); b.Osc(B::LowerLegR, {105, 0, 0}, {15, 0, 0}, 0.25f);
             b.Hold(B::FootL, {-35, 0, 0}); b.Hold(B::FootR, {-35, 0, 0}); b.Hold(B::Spine, {25, 0, 0});
             b.HipsOsc({0, -0.4f, 0}, {0, 0.015f, 0}, 0.25f, 2); return b.Done();
         }},
        {"prone_idle", [] {
             CB b(3.f, true);
             b.Hold(B::Hips, {88, 0, 0}); b.Hold(B::Head, {-60, 0, 0}); b.Hold(B::Neck, {-20, 0, 0});
             b.Hold(B::UpperArmL, {-150, 0, -25}); b.Hold(B::LowerArmL, {-60, 0, 0});
             b.Hold(B::UpperArmR, {-150, 0, 25}); b.Hold(B::LowerArmR, {-70, 0, 0});
             b.Hold(B::UpperLegL, {0, 0, -8}); b.Hold(B::UpperLegR, {0, 0, 8});
             b.Hips({{0, {0, -0.82f, 0}}, {1, {0, -0.82f, 0}}}); Breathe(b, 0.f); return b.Done();
         }},
        {"prone_crawl", [] {
             CB b(1.4f, true);
             b.Hold(B::Hips, {88, 0, 0}); b.Hold(B::Head, {-60, 0, 0});
             b.Osc(B::UpperArmL, {-150, 0, -25}, {15, 0, 0}); b.Osc(B::UpperArmR, {-150, 0, 25}, {15, 0, 0}, 0.5f);
             b.Osc(B::UpperLegL, {-20, 0, -20}, {-20, 0, 0}, 0.5f); b.Osc(B::UpperLegR, {-20, 0, 20}, {-20, 0, 0});
             // Each knee shares its thigh's phase with the opposite sign: the knee reaches 70 when
             // the thigh is at -40, and 10 when the thigh is at 0.
             b.Osc(B::LowerLegL, {40, 0, 0}, {30, 0, 0}, 0.5f); b.Osc(B::LowerLegR, {40, 0, 0}, {30, 0, 0});
             b.Hips({{0, {0, -0.82f, 0}}, {1, {0, -0.82f, 0}}}); return b.Done();
         }},
        {"swim", [] {
             CB b(1.5f, true);
             b.Hold(B::Hips, {70, 0, 0}); b.Hold(B::Head, {-50, 0, 0});
             b.Osc(B::UpperArmL, {-120, 0, -30}, {60, 0, 0}); b.Osc(B::UpperArmR, {-120, 0, 30}, {60, 0, 0}, 0.5f);
             // Phase is added after the multiplication by freq, so 0.5 still means half of one
             // kick, and the legs stay opposed at double speed.
             b.Osc(B::UpperLegL, {0, 0, 0}, {15, 0, 0}, 0.f, 2); b.Osc(B::UpperLegR, {0, 0, 0}, {15, 0, 0}, 0.5f, 2);
             b.Hips({{0, {0, -0.5f, 0}}, {1, {0, -0.5f, 0}}}); return b.Done();
         }},
        {"aim_rifle", [] { CB b(2.f, true); ArmsRifle(b); b.Hold(B::Chest, {0, 15, 0}); b.Hold(B::Head, {0, -15, 0}); return b.Done(); }},
        {"aim_pistol", [] { CB b(2.f, true); ArmsPistol(b); b.Hold(B::Head, {0, 0, 0}); return b.Done(); }},
        {"arms_rifle", [] { CB b(2.f, true); ArmsRifle(b); b.Osc(B::Chest, {0, 12, 0}, {1, 0, 0}); return b.Done(); }},
        {"arms_pistol", [] { CB b(2.f, true); ArmsPistol(b); return b.Done(); }},
        {"arms_rpg", [] {
             CB b(2.f, true);
             b.Hold(B::UpperArmR, {-60, 0, 30}); b.Hold(B::LowerArmR, {-80, 0, 0});
             b.Hold(B::UpperArmL, {-75, 0, -10}); b.Hold(B::LowerArmL, {-60, 0, 0});
             b.Hold(B::Head, {0, 0, 15}); return b.Done();
         }},
        {"arms_knife", [] {
             CB b(2.f, true);
             b.Hold(B::UpperArmR, {-40, 0, 10}); b.Hold(B::LowerArmR, {-70, 0, 0});
             b.Hold(B::UpperArmL, {-30, 0, -10}); b.Hold(B::LowerArmL, {-80, 0, 0}); return b.Done();
         }},
        {"arms_lowered", [] {
             CB b(2.f, true);
             b.Hold(B::UpperArmR, {-30, 0, 15}); b.Hold(B::LowerArmR, {-50, 0, 0});
             b.Hold(B::UpperArmL, {-40, 0, -10}); b.Hold(B::LowerArmL, {-40, 0, 0}); return b.Done();
         }},
        {"fire_rifle", [] {
             CB b(0.2f, false);
             // The arms settle at -70 instead of returning to -75. As the clip does not loop, that
             // final value is held for u past 1.
             b.K(B::UpperArmR, {{0, {-75, 0, 25}}, {0.3f, {-62, 0, 25}}, {1, {-70, 0, 25}}});
             b.K(B::UpperArmL, {{0, {-85, 0, -20}}, {0.3f, {-72, 0, -20}}, {1, {-80, 0, -20}}});
             b.Hold(B::LowerArmR, {-70, 0, 0}); b.Hold(B::LowerArmL, {-25, 0, 0});
             b.K(B::Chest, {{0, {0, 15, 0}}, {0.3f, {-4, 15, 0}}, {1, {0, 15, 0}}}); return b.Done();
         }},
        {"fire_pistol", [] {
             CB b(0.2f, false);
             b.K(B::UpperArmR, {{0, {-88, 0, 8}}, {0.3f, {-105, 0, 8}}, {1, {-88, 0, 8}}});
             b.K(B::LowerArmR, {{0, {-5, 0, 0}}, {0.3f, {-20, 0, 0}}, {1, {-5, 0, 0}}});
             b.Hold(B::UpperArmL, {-80, 0, 15}); b.Hold(B::LowerArmL, {-15, 0, 0}); return b.Done();
         }},
        {"upper_fire", [] {
             CB b(0.25f, false);
             b.K(B::Chest, {{0, {0, 10, 0}}, {0.25f, {-6, 10, 0}}, {1, {0, 10, 0}}});
             b.K(B::UpperArmR, {{0, {-75, 0, 25}}, {0.25f, {-60, 0, 25}}, {1, {-72, 0, 25}}});
             b.K(B::UpperArmL, {{0, {-82, 0, -20}}, {0.25f, {-70, 0, -20}}, {1, {-80, 0, -20}}}); return b.Done();
         }},
        {"reload", [] {
             CB b(1.6f, false);
             b.Hold(B::UpperArmR, {-55, 0, 25}); b.Hold(B::LowerArmR, {-80, 0, 0});
             // The forearm track below uses the same key times, 0.2, 0.45 and 0.7. Move them
             // together, or the elbow falls out of step with the upper arm.
             b.K(B::UpperArmL, {{0, {-80, 0, -20}}, {0.2f, {-20, 0, -15}}, {0.45f, {-10, 0, -10}}, {0.7f, {-60, 0, -20}}, {1, {-80, 0, -20}}});
             b.K(B::LowerArmL, {{0, {-25, 0, 0}}, {0.2f, {-90, 0, 0}}, {0.45f, {-70, 0, 0}}, {0.7f, {-100, 0, 0}}, {1, {-25, 0, 0}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {0.3f, {25, 10, 0}}, {0.8f, {20, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.3f, {8, -10, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"throw", [] {
             CB b(0.9f, false);
             // The wind-up peaks at 0.35 in all four tracks, and the forearm is nearly straight
             // again by 0.55 while the arm comes down.
             b.K(B::UpperArmR, {{0, {-20, 0, 20}}, {0.35f, {-160, 0, 30}}, {0.55f, {-100, 0, 10}}, {0.75f, {-40, 0, 5}}, {1, {-20, 0, 15}}});
             b.K(B::LowerArmR, {{0, {-30, 0, 0}}, {0.35f, {-110, 0, 0}}, {0.55f, {-20, 0, 0}}, {1, {-30, 0, 0}}});
             b.K(B::UpperArmL, {{0, {-20, 0, -10}}, {0.35f, {-90, 0, -20}}, {0.75f, {-10, 0, -15}}, {1, {-20, 0, -10}}});
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.35f, {-12, 25, 0}}, {0.6f, {15, -20, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"upper_throw", [] {
             CB b(0.8f, false);
             b.K(B::UpperArmR, {{0, {-70, 0, 25}}, {0.35f, {-160, 0, 30}}, {0.6f, {-70, 0, 10}}, {1, {-70, 0, 25}}});
             b.K(B::LowerArmR, {{0, {-70, 0, 0}}, {0.35f, {-110, 0, 0}}, {0.6f, {-20, 0, 0}}, {1, {-70, 0, 0}}});
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.35f, {-10, 20, 0}}, {0.6f, {12, -15, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"pull_knife", [] {
             CB b(0.5f, false);
             // The right arm ends at the angles arms_knife holds, -40, 0, 10 with the forearm at
             // -70, so changing to that clip causes no jump in this arm.
             b.K(B::UpperArmR, {{0, {-30, 0, 15}}, {0.4f, {10, 0, 25}}, {1, {-40, 0, 10}}});
             b.K(B::LowerArmR, {{0, {-40, 0, 0}}, {0.4f, {-20, 0, 0}}, {1, {-70, 0, 0}}}); return b.Done();
         }},
        {"upper_pull", [] {
             CB b(0.5f, false);
             b.K(B::UpperArmR, {{0, {-60, 0, 20}}, {0.4f, {10, 0, 25}}, {1, {-40, 0, 10}}});
             b.K(B::LowerArmR, {{0, {-70, 0, 0}}, {0.4f, {-20, 0, 0}}, {1, {-70, 0, 0}}});
             // The left arm holds the arms_knife angles throughout.
             b.Hold(B::UpperArmL, {-30, 0, -10}); b.Hold(B::LowerArmL, {-80, 0, 0}); return b.Done();
         }},
        {"upper_equip", [] {
             CB b(0.6f, false);
             b.K(B::UpperArmR, {{0, {-70, 0, 25}}, {0.4f, {-10, 0, 10}}, {1, {-70, 0, 25}}});
             b.K(B::UpperArmL, {{0, {-80, 0, -20}}, {0.4f, {-20, 0, -10}}, {1, {-80, 0, -20}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {0.4f, {20, 0, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"knife_attack", [] {
             CB b(0.6f, false);
             // Starts and ends at the right arm angles of arms_knife, so the strike can begin from
             // that stance and return to it.
             b.K(B::UpperArmR, {{0, {-40, 0, 10}}, {0.3f, {-130, 0, 40}}, {0.55f, {-60, 0, -10}}, {1, {-40, 0, 10}}});
             b.K(B::LowerArmR, {{0, {-70, 0, 0}}, {0.3f, {-100, 0, 0}}, {0.55f, {-10, 0, 0}}, {1, {-70, 0, 0}}});
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.3f, {-5, 25, 0}}, {0.55f, {15, -25, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"hit", [] {
             CB b(0.45f, false);
             b.K(B::Spine, {{0, {0, 0, 0}}, {0.2f, {-18, 0, 6}}, {1, {0, 0, 0}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {0.2f, {-25, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::UpperArmL, {{0, {0, 0, -5}}, {0.2f, {-20, 0, -30}}, {1, {0, 0, -5}}});
             b.K(B::UpperArmR, {{0, {0, 0, 5}}, {0.2f, {-20, 0, 30}}, {1, {0, 0, 5}}}); return b.Done();
         }},
        {"upper_hit", [] {
             CB b(0.4f, false);
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.25f, {-15, -10, 0}}, {1, {0, 0, 0}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {0.25f, {-20, 0, 5}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"die", [] {
             // Forward onto the face.
             CB b(1.2f, false);
             // The last two keys are equal: the fall is over at 0.8, and the body then lies still,
             // held there for as long as the clip is sampled.
             b.K(B::Hips, {{0, {0, 0, 0}}, {0.3f, {20, 0, 0}}, {0.8f, {88, 0, 5}}, {1, {88, 0, 5}}});
             // Uses the same key times as the Hips rotation, so that the body sinks as it tips
             // over.
             b.Hips({{0, {0, 0, 0}}, {0.3f, {0, -0.35f, 0}}, {0.8f, {0, -0.85f, 0.3f}}, {1, {0, -0.85f, 0.3f}}});
             b.K(B::UpperLegL, {{0, {0, 0, 0}}, {0.3f, {-60, 0, 0}}, {0.8f, {0, 0, -5}}, {1, {0, 0, -5}}});
             b.K(B::LowerLegL, {{0, {0, 0, 0}}, {0.3f, {90, 0, 0}}, {0.8f, {10, 0, 0}}, {1, {10, 0, 0}}});
             b.K(B::UpperArmL, {{0, {0, 0, 0}}, {0.6f, {-60, 0, -40}}, {1, {-150, 0, -30}}});
             b.K(B::UpperArmR, {{0, {0, 0, 0}}, {0.6f, {-50, 0, 40}}, {1, {-140, 0, 40}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {1, {-30, 40, 0}}}); return b.Done();
         }},
        {"die_back", [] {
             CB b(1.2f, false);
             // The fall in the other direction: the pitch and the final Z offset have the opposite
             // sign to those in die.
             b.K(B::Hips, {{0, {0, 0, 0}}, {0.3f, {-10, 0, 0}}, {0.8f, {-88, 0, 0}}, {1, {-88, 0, 0}}});
             b.Hips({{0, {0, 0, 0}}, {0.3f, {0, -0.3f, 0}}, {0.8f, {0, -0.85f, -0.3f}}, {1, {0, -0.85f, -0.3f}}});
             b.K(B::UpperLegR, {{0, {0, 0, 0}}, {0.4f, {-50, 0, 0}}, {1, {-10, 0, 10}}});
             b.K(B::LowerLegR, {{0, {0, 0, 0}}, {0.4f, {70, 0, 0}}, {1, {20, 0, 0}}});
             b.K(B::UpperArmL, {{0, {0, 0, 0}}, {0.5f, {-120, 0, -60}}, {1, {-20, 0, -80}}});
             b.K(B::UpperArmR, {{0, {0, 0, 0}}, {0.5f, {-120, 0, 60}}, {1, {-20, 0, 80}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {0.5f, {20, 0, 0}}, {1, {-10, -40, 0}}}); return b.Done();
         }},
        {"jump", [] {
             CB b(0.6f, false);
             // The legs do not come back to their first key, so the last airborne pose is held if
             // the jump outlasts the clip.
             b.K(B::UpperLegL, {{0, {-30, 0, 0}}, {0.4f, {-70, 0, 0}}, {1, {-50, 0, 0}}});
             b.K(B::LowerLegL, {{0, {40, 0, 0}}, {0.4f, {100, 0, 0}}, {1, {70, 0, 0}}});
             b.K(B::UpperLegR, {{0, {-10, 0, 0}}, {0.4f, {10, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::LowerLegR, {{0, {20, 0, 0}}, {0.4f, {60, 0, 0}}, {1, {40, 0, 0}}});
             b.K(B::UpperArmL, {{0, {20, 0, -10}}, {0.4f, {-120, 0, -30}}, {1, {-60, 0, -40}}});
             b.K(B::UpperArmR, {{0, {20, 0, 10}}, {0.4f, {-120, 0, 30}}, {1, {-60, 0, 40}}});
             b.Hold(B::Spine, {8, 0, 0}); return b.Done();
         }},
        {"fall", [] {
             CB b(1.f, true);
             b.Osc(B::UpperArmL, {-60, 0, -60}, {10, 0, 10}); b.Osc(B::UpperArmR, {-60, 0, 60}, {10, 0, -10}, 0.5f);
             b.Osc(B::UpperLegL, {-30, 0, 0}, {10, 0, 0}); b.Osc(B::UpperLegR, {-10, 0, 0}, {10, 0, 0}, 0.5f);
             b.Hold(B::LowerLegL, {50, 0, 0}); b.Hold(B::LowerLegR, {40, 0, 0}); return b.Done();
         }},
        {"commando_fall", [] {
             CB b(1.f, true);
             b.Osc(B::UpperLegL, {-20, 0, -5}, {8, 0, 0}); b.Osc(B::UpperLegR, {-5, 0, 5}, {8, 0, 0}, 0.5f);
             b.Hold(B::LowerLegL, {30, 0, 0}); b.Hold(B::LowerLegR, {20, 0, 0});
             b.Osc(B::UpperArmL, {-40, 0, -40}, {5, 0, 5}); return b.Done();
         }},
        {"land", [] {
             CB b(0.5f, false);
             b.K(B::UpperLegL, {{0, {-20, 0, 0}}, {0.3f, {-70, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::UpperLegR, {{0, {-20, 0, 0}}, {0.3f, {-70, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::LowerLegL, {{0, {30, 0, 0}}, {0.3f, {110, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::LowerLegR, {{0, {30, 0, 0}}, {0.3f, {110, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::Spine, {{0, {0, 0, 0}}, {0.3f, {25, 0, 0}}, {1, {0, 0, 0}}});
             // The drop reaches its lowest point at 0.3, together with the deepest knee and thigh
             // bend; shifting one without the others would make the feet slide or float.
             b.Hips({{0, {0, 0, 0}}, {0.3f, {0, -0.45f, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"freefall", [] {
             // Spread flat, face down, arms and legs out.
             CB b(1.2f, true);
             b.Hold(B::Hips, {80, 0, 0}); b.Hold(B::Head, {-50, 0, 0});
             b.Osc(B::UpperArmL, {-90, 0, -80}, {5, 0, 5}); b.Osc(B::UpperArmR, {-90, 0, 80}, {5, 0, -5}, 0.3f);
             b.Hold(B::LowerArmL, {-60, 0, 0}); b.Hold(B::LowerArmR, {-60, 0, 0});
             b.Osc(B::UpperLegL, {10, 0, -25}, {5, 0, 0}); b.Osc(B::UpperLegR, {10, 0, 25}, {5, 0, 0}, 0.5f);
             b.Hold(B::LowerLegL, {50, 0, 0}); b.Hold(B::LowerLegR, {50, 0, 0}); return b.Done();
         }},
        {"parachute", [] {
             // Hanging under the canopy, hands up on the risers.
             CB b(2.f, true);
             b.Hold(B::UpperArmL, {-170, 0, -20}); b.Hold(B::UpperArmR, {-170, 0, 20});
             b.Hold(B::LowerArmL, {-30, 0, 0}); b.Hold(B::LowerArmR, {-30, 0, 0});
             b.Osc(B::UpperLegL, {-10, 0, 0}, {6, 0, 0}); b.Osc(B::UpperLegR, {-10, 0, 0}, {6, 0, 0}, 0.5f);
             b.Hold(B::LowerLegL, {15, 0, 0}); b.Hold(B::LowerLegR, {15, 0, 0}); return b.Done();
         }},
        {"parachute_left", [] {
             CB b(2.f, true);
             // parachute_right is the mirror image: left and right values trade places and the Z
             // angles change sign. Edit the two as a pair.
             b.Hold(B::UpperArmL, {-140, 0, -20}); b.Hold(B::UpperArmR, {-175, 0, 20});
             b.Hold(B::LowerArmL, {-70, 0, 0}); b.Hold(B::LowerArmR, {-20, 0, 0});
             b.Hold(B::Spine, {0, 0, -8}); b.Hold(B::UpperLegL, {-15, 0, -10}); b.Hold(B::UpperLegR, {-5, 0, -10}); return b.Done();
         }},
        {"parachute_right", [] {
             CB b(2.f, true);
             b.Hold(B::UpperArmL, {-175, 0, -20}); b.Hold(B::UpperArmR, {-140, 0, 20});
             b.Hold(B::LowerArmL, {-20, 0, 0}); b.Hold(B::LowerArmR, {-70, 0, 0});
             b.Hold(B::Spine, {0, 0, 8}); b.Hold(B::UpperLegL, {-5, 0, 10}); b.Hold(B::UpperLegR, {-15, 0, 10}); return b.Done();
         }},
        {"plant", [] {
             // Kneeling at the bomb, typing: four key presses per cycle (events at 0.125, 0.375...).
             CB b(2.f, true); Kneel(b);
             b.Hold(B::Spine, {30, 0, 0}); b.Hold(B::Head, {25, 0, 0});
             // Four cycles make 33 keys, and the arm moves between -53 and -37.
             b.Osc(B::UpperArmR, {-45, 0, 10}, {-8, 0, 0}, 0.f, 4); b.Hold(B::LowerArmR, {-40, 0, 0});
             b.Hold(B::UpperArmL, {-40, 0, -10}); b.Hold(B::LowerArmL, {-50, 0, 0}); return b.Done();
         }},
        {"throw_bomb", [] {
             CB b(0.8f, false); Kneel(b);
             // The spine and right arm start at the values plant has at u = 0, so the throw
             // follows on from it without a jump. The legs stay in the Kneel pose.
             b.K(B::Spine, {{0, {30, 0, 0}}, {0.5f, {5, 0, 0}}, {1, {10, 0, 0}}});
             b.K(B::UpperArmR, {{0, {-45, 0, 10}}, {0.4f, {-100, 0, 20}}, {1, {-20, 0, 10}}});
             b.K(B::LowerArmR, {{0, {-40, 0, 0}}, {0.4f, {-10, 0, 0}}, {1, {-20, 0, 0}}}); return b.Done();
         }},
        {"sit", [] {
             CB b(3.f, true);
             b.Hold(B::UpperLegL, {-90, 0, -5}); b.Hold(B::UpperLegR, {-90, 0, 5});
             b.Hold(B::LowerLegL, {90, 0, 0}); b.Hold(B::LowerLegR, {90, 0, 0});
             b.Hold(B::UpperArmL, {-30, 0, -5}); b.Hold(B::UpperArmR, {-30, 0, 5});
             b.Hold(B::LowerArmL, {-50, 0, 0}); b.Hold(B::LowerArmR, {-50, 0, 0});
             b.Hips({{0, {0, -0.5f, 0}}, {1, {0, -0.5f, 0}}}); Breathe(b, 5.f); return b.Done();
         }},
        {"drink", [] {
             CB b(1.6f, false);
             // The arm is almost still from 0.25 to 0.75, and the head tilts back and returns
             // inside that window.
             b.K(B::UpperArmR, {{0, {0, 0, 5}}, {0.25f, {-70, 0, 20}}, {0.75f, {-75, 0, 20}}, {1, {0, 0, 5}}});
             b.K(B::LowerArmR, {{0, {0, 0, 0}}, {0.25f, {-130, 0, 0}}, {0.75f, {-135, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::Head, {{0, {0, 0, 0}}, {0.3f, {-25, 0, 0}}, {0.7f, {-30, 0, 0}}, {1, {0, 0, 0}}});
             b.Hold(B::UpperArmL, {0, 0, -5}); return b.Done();
         }},
        {"pick_item", [] {
             CB b(1.f, false);
             b.K(B::Spine, {{0, {0, 0, 0}}, {0.45f, {60, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::UpperLegL, {{0, {0, 0, 0}}, {0.45f, {-40, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::LowerLegL, {{0, {0, 0, 0}}, {0.45f, {60, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::UpperArmR, {{0, {0, 0, 0}}, {0.45f, {-50, 0, 10}}, {1, {0, 0, 0}}});
             b.Hips({{0, {0, 0, 0}}, {0.45f, {0, -0.25f, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"open_door", [] {
             CB b(1.f, false);
             b.K(B::UpperArmR, {{0, {0, 0, 5}}, {0.3f, {-80, 0, 10}}, {0.6f, {-70, -30, 20}}, {1, {0, 0, 5}}});
             b.K(B::LowerArmR, {{0, {0, 0, 0}}, {0.3f, {-30, 0, 0}}, {0.6f, {-10, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::Chest, {{0, {0, 0, 0}}, {0.5f, {5, -15, 0}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"kick_door", [] {
             CB b(0.9f, false);
             b.K(B::UpperLegR, {{0, {0, 0, 0}}, {0.3f, {-80, 0, 0}}, {0.5f, {-70, 0, 0}}, {1, {0, 0, 0}}});
             // The knee is bent to 100 while the thigh comes up, then snaps to 5 by 0.5 with the
             // thigh still raised, which makes the kick.
             b.K(B::LowerLegR, {{0, {0, 0, 0}}, {0.3f, {100, 0, 0}}, {0.5f, {5, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::Spine, {{0, {0, 0, 0}}, {0.45f, {-15, 0, 0}}, {1, {0, 0, 0}}});
             b.K(B::UpperArmL, {{0, {0, 0, 0}}, {0.45f, {-30, 0, -40}}, {1, {0, 0, 0}}});
             b.K(B::UpperArmR, {{0, {0, 0, 0}}, {0.45f, {-30, 0, 40}}, {1, {0, 0, 0}}}); return b.Done();
         }},
        {"victory", [] {
             CB b(1.2f, true);
             b.Osc(B::UpperArmL, {-165, 0, -25}, {10, 0, -10}); b.Osc(B::UpperArmR, {-165, 0, 25}, {10, 0, 10}, 0.5f);
             b.Hold(B::LowerArmL, {-20, 0, 0}); b.Hold(B::LowerArmR, {-20, 0, 0});
             b.Osc(B::Head, {-15, 0, 0}, {5, 0, 0}, 0.f, 2); b.HipsOsc({0, 0.02f, 0}, {0, 0.03f, 0}, 0.f, 2); return b.Done();
         }},
        {"wave", [] {
             CB b(1.f, true);
             // Only two right arm bones have channels, so layering this clip with BlendOver leaves
             // the rest of the body as it was.
             b.Hold(B::UpperArmR, {-10, 0, 150}); b.Osc(B::LowerArmR, {0, 0, 20}, {0, 0, 25}, 0.f, 2); return b.Done();
         }},
        {"cover_idle", [] {
             CB b(2.5f, true); Crouched(b); ArmsRifle(b);
             // Comes after Crouched so that its spine angle of 15 replaces the 20 set there.
             b.Hold(B::Spine, {15, 0, 0}); b.Osc(B::Head, {0, 0, 0}, {0, 10, 0}); return b.Done();
         }},
        {"cover_run", [] {
             CB b(0.7f, true); LegCycle(b, 40.f, 80.f); ArmsRifle(b);
             b.Hold(B::Spine, {30, 0, 0}); b.HipsOsc({0, -0.15f, 0}, {0, 0.03f, 0}, 0.25f, 2); return b.Done();
         }},
        {"cover_lean_left", [] {
             CB b(1.f, true); Crouched(b); ArmsRifle(b);
             b.Hold(B::Spine, {10, 0, 25}); b.Hold(B::Chest, {0, 0, 10}); return b.Done();
         }},
        {"cover_lean_right", [] {
             CB b(1.f, true); Crouched(b); ArmsRifle(b);
             b.Hold(B::Spine, {10, 0, -25}); b.Hold(B::Chest, {0, 0, -10}); return b.Done();
         }},
        {"zombie_idle", [] {
             CB b(3.f, true);
             b.Osc(B::Spine, {15, 0, 5}, {3, 0, 3}); b.Osc(B::Head, {10, 0, 15}, {5, 10, 5}, 0.3f);
             b.Osc(B::UpperArmL, {-20, 0, -5}, {5, 0, 0}); b.Osc(B::UpperArmR, {-10, 0, 5}, {5, 0, 0}, 0.5f); return b.Done();
         }},
        {"zombie_walk", [] {
             // Arms out in front, a dragging, uneven step.
             CB b(1.6f, true);
             // The left thigh swings by 22 and the right by only 12, and the knees differ as well,
             // which produces the limp.
             b.Osc(B::UpperLegL, {-5, 0, 0}, {-22, 0, 0}); b.Osc(B::UpperLegR, {-5, 0, 0}, {-12, 0, 0}, 0.5f);
             b.Osc(B::LowerLegL, {25, 0, 0}, {20, 0, 0}, 0.75f); b.Osc(B::LowerLegR, {10, 0, 0}, {8, 0, 0}, 0.25f);
             b.Osc(B::UpperArmL, {-85, 0, -5}, {6, 0, 0}); b.Osc(B::UpperArmR, {-80, 0, 5}, {6, 0, 0}, 0.5f);
             b.Hold(B::LowerArmL, {-10, 0, 0}); b.Hold(B::LowerArmR, {-15, 0, 0});
             b.Osc(B::Spine, {15, 0, 0}, {0, 6, 6}); b.Osc(B::Head, {10, 0, 20}, {0, 0, 8}, 0.25f);
             b.HipsOsc({0, -0.02f, 0}, {0, 0.02f, 0}, 0.25f, 2); return b.Done();
         }},
        {"zombie_run", [] {
             CB b(0.8f, true); LegCycle(b, 40.f, 70.f);
             b.Osc(B::UpperArmL, {-95, 0, -10}, {15, 0, 0}); b.Osc(B::UpperArmR, {-95, 0, 10}, {15, 0, 0}, 0.5f);
             b.Hold(B::Spine, {30, 0, 0}); b.Osc(B::Head, {0, 0, 15}, {0, 0, 10}, 0.25f);
             b.HipsOsc({0, -0.05f, 0}, {0, 0.04f, 0}, 0.25f, 2); return b.Done();
         }},
        {"zombie_attack", [] {
             // Two-handed swipe; the hit lands at about 45 % (where the event is authored).
             CB b(1.1f, false);
             // The arms begin and end at the centre angles of the zombie_walk arm swing, so the
             // attack blends out of the walk and back into it.
             b.K(B::UpperArmL, {{0, {-85, 0, -5}}, {0.3f, {-150, 0, -40}}, {0.5f, {-40, 0, 10}}, {1, {-85, 0, -5}}});
             b.K(B::UpperArmR, {{0, {-80, 0, 5}}, {0.3f, {-150, 0, 40}}, {0.5f, {-40, 0, -10}}, {1, {-80, 0, 5}}});
             b.K(B::LowerArmL, {{0, {-10, 0, 0}}, {0.3f, {-60, 0, 0}}, {0.5f, {-10, 0, 0}}, {1, {-10, 0, 0}}});
             b.K(B::LowerArmR, {{0, {-15, 0, 0}}, {0.3f, {-60, 0, 0}}, {0.5f, {-10, 0, 0}}, {1, {-15, 0, 0}}});
             b.K(B::Spine, {{0, {15, 0, 0}}, {0.3f, {-10, 0, 0}}, {0.5f, {35, 0, 0}}, {1, {15, 0, 0}}}); return b.Done();
         }},
        {"zombie_hit", [] {
             CB b(0.5f, false);
             // Starts from and returns to the centre of the zombie_idle spine and head sway.
             b.K(B::Spine, {{0, {15, 0, 0}}, {0.25f, {-15, 0, 10}}, {1, {15, 0, 0}}});
             b.K(B::Head, {{0, {10, 0, 15}}, {0.25f, {-30, 0, 0}}, {1, {10, 0, 15}}}); return b.Done();
         }},
        {"zombie_die", [] {
             CB b(1.4f, false);
             // Tipped over by 0.85 and then held. The hips offset below uses the same key times.
             b.K(B::Hips, {{0, {0, 0, 0}}, {0.4f, {-10, 30, 0}}, {0.85f, {-88, 40, 0}}, {1, {-88, 40, 0}}});
             b.Hips({{0, {0, 0, 0}}, {0.4f, {0, -0.4f, 0}}, {0.85f, {0, -0.85f, -0.2f}}, {1, {0, -0.85f, -0.2f}}});
             b.K(B::UpperArmL, {{0, {-85, 0, 0}}, {1, {-10, 0, -70}}});
             b.K(B::UpperArmR, {{0, {-80, 0, 0}}, {1, {-20, 0, 75}}});
             b.K(B::UpperLegL, {{0, {0, 0, 0}}, {0.4f, {-50, 0, 0}}, {1, {-20, 0, -10}}});
             b.K(B::LowerLegL, {{0, {0, 0, 0}}, {0.4f, {80, 0, 0}}, {1, {30, 0, 0}}}); return b.Done();
         }},
        {"captive_kneel", [] {
             // Kneeling, hands tied behind the back.
             CB b(3.f, true); Kneel(b);
             // These calls override the thigh and shin angles from Kneel; its right foot angle
             // stays in force. The Hips call further down likewise replaces its height.
             b.Hold(B::UpperLegR, {-5, 0, 5}); b.Hold(B::UpperLegL, {-5, 0, -5});
             b.Hold(B::LowerLegL, {120, 0, 0}); b.Hold(B::LowerLegR, {120, 0, 0});
             b.Hold(B::UpperArmL, {30, 0, -10}); b.Hold(B::UpperArmR, {30, 0, 10});
             b.Hold(B::LowerArmL, {-60, 30, 0}); b.Hold(B::LowerArmR, {-60, -30, 0});
             b.Osc(B::Head, {20, 0, 0}, {5, 10, 0}); b.Hips({{0, {0, -0.55f, 0}}, {1, {0, -0.55f, 0}}}); return b.Done();
         }},
        {"captive_sit", [] {
             CB b(3.f, true);
             b.Hold(B::UpperLegL, {-90, 0, -15}); b.Hold(B::UpperLegR, {-90, 0, 15});
             b.Hold(B::LowerLegL, {130, 0, 0}); b.Hold(B::LowerLegR, {130, 0, 0});
             b.Hold(B::UpperArmL, {-40, 0, -10}); b.Hold(B::UpperArmR, {-40, 0, 10});
             b.Hold(B::LowerArmL, {-70, 0, 0}); b.Hold(B::LowerArmR, {-70, 0, 0});
             b.Hold(B::Spine, {30, 0, 0}); b.Osc(B::Head, {30, 0, 0}, {5, 0, 0});
             b.Hips({{0, {0, -0.8f, 0}}, {1, {0, -0.8f, 0}}}); return b.Done();
         }},
        {"captive_stand", [] {
             CB b(3.f, true);
             // The same arm angles as in captive_kneel, so the hands stay put when changing
             // between the two.
             b.Hold(B::UpperArmL, {30, 0, -10}); b.Hold(B::UpperArmR, {30, 0, 10});
             b.Hold(B::LowerArmL, {-60, 30, 0}); b.Hold(B::LowerArmR, {-60, -30, 0});
             b.Osc(B::Head, {15, 0, 0}, {4, 15, 0}); b.Osc(B::Spine, {8, 0, 0}, {0, 0, 2}); return b.Done();
         }},
    };
    return m;
}

}  // namespace

// The list is built once and shared, so the reference stays valid for the rest of the program.
// Names come out in alphabetical order because the map is sorted, and no clip is built to list
// them.
const std::vector<std::string>& BuiltinClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& [k, _] : Makers()) v.push_back(k);
        return v;
    }();
    return names;
}

// Builds a new clip on each call, owned by the caller, who may change it without affecting other
// copies. An unknown name gives a null pointer.
std::unique_ptr<AnimationClip> MakeBuiltinClip(const std::string& name) {
    auto it = Makers().find(name);
    if (it == Makers().end()) return nullptr;
    auto c = it->second();
    // The makers do not know the name they are registered under, so it is filled in here.
    c->name = name;
    return c;
}

}  // namespace anim
