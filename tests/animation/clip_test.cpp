// Clip sampling: the quaternion tables must pose the figure as easing the authored Euler keys does.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/clip.h"

using anim::AnimationClip;
using anim::Pose;
using eng::Quat;
using eng::Vec3;

namespace {

// Degrees between two rotations, in double (a float acos cannot see tenths of a degree).
double Degrees(Quat a, Quat b) {
    double d = std::fabs(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
    double na = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z + double(a.w) * a.w);
    double nb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z + double(b.w) * b.w);
    return 2.0 * std::acos(std::min(1.0, d / (na * nb))) * 180.0 / 3.14159265358979323846;
}

// The pose as the Euler keys give it: each bone's eased Euler angles turned into a rotation.
Pose EulerPose(const AnimationClip& c, float u) {
    if (c.loop) u -= std::floor(u);
    else u = std::clamp(u, 0.f, 1.f);
    Pose p;
    for (const auto& ch : c.channels) {
        p.rot[size_t(ch.bone)] = Quat::Euler(ch.Sample(u));
        p.mask |= 1u << int(ch.bone);
    }
    return p;
}

}  // namespace

TEST(ClipSampling, EveryBuiltinClipFollowsItsEulerKeys) {
    constexpr int kTimes = 2000;
    for (const std::string& name : anim::BuiltinClipNames()) {
        SCOPED_TRACE(name);
        auto clip = anim::MakeBuiltinClip(name);
        ASSERT_TRUE(clip);
        double worst = 0;
        float worstAt = 0;
        std::vector<float> times;
        for (int i = 0; i <= kTimes; ++i) times.push_back(float(i) / kTimes);
        for (const auto& ch : clip->channels)
            for (const auto& k : ch.keys) times.insert(times.end(), {k.first, k.first + 1e-4f, k.first - 1e-4f});
        times.insert(times.end(), {-0.25f, 1.5f, 7.3f});  // wrapped or clamped
        for (float u : times) {
            Pose got;
            clip->Sample(u, got);
            Pose want = EulerPose(*clip, u);
            ASSERT_EQ(got.mask & ~1u, want.mask & ~1u) << "at " << u;
            for (int b = 0; b < anim::kBoneCount; ++b) {
                if (!want.Has(b)) continue;
                double d = Degrees(got.rot[size_t(b)], want.rot[size_t(b)]);
                if (d > worst) worst = d, worstAt = u;
            }
        }
        EXPECT_LT(worst, 0.5) << "worst at u = " << worstAt;
    }
}

TEST(ClipSampling, HeldAndEndKeysAreExact) {
    // A held bone and the ends of a one-shot give the key's own rotation, bit for bit: unchanged
    // bones are then recognised frame to frame.
    auto clip = anim::MakeBuiltinClip("throw_bomb");  // one-shot; legs held (kneeling)
    ASSERT_TRUE(clip);
    for (const auto& ch : clip->channels) {
        SCOPED_TRACE(anim::BoneName(ch.bone));
        Quat first = Quat::Euler(ch.keys.front().second), last = Quat::Euler(ch.keys.back().second);
        for (float u : {0.f, 1.f, 1.5f}) {
            Quat q = ch.SampleRotation(u);
            Quat want = u <= 0.f ? first : last;
            EXPECT_TRUE(q.x == want.x && q.y == want.y && q.z == want.z && q.w == want.w) << "at " << u;
        }
        if (ch.keys.size() == 2 && ch.keys[0].second.x == ch.keys[1].second.x &&
            ch.keys[0].second.y == ch.keys[1].second.y && ch.keys[0].second.z == ch.keys[1].second.z) {
            Quat a = ch.SampleRotation(0.3f), b = ch.SampleRotation(0.7f);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w);
        }
    }
}

TEST(ClipSampling, HandBuiltClipSamplesBeforeAndAfterPrepare) {
    // A clip built in code: unprepared channels fall back to the Euler keys; Prepare makes the
    // table, and editing keys then preparing again follows the edit.
    AnimationClip c;
    c.loop = false;
    c.channels.push_back({anim::Bone::UpperArmR, {{0.f, {0, 0, 0}}, {1.f, {-160, 0, 30}}}});
    c.hipsPosition = {{0.f, {0, 0, 0}}, {1.f, {0, -0.5f, 0}}};
    const int arm = int(anim::Bone::UpperArmR);
    Pose before;
    c.Sample(0.5f, before);
    EXPECT_LT(Degrees(before.rot[size_t(arm)], Quat::Euler(-80, 0, 15)), 1e-3);
    c.Prepare();
    Pose after;
    c.Sample(0.5f, after);
    EXPECT_LT(Degrees(after.rot[size_t(arm)], Quat::Euler(-80, 0, 15)), 0.05);
    EXPECT_NEAR(after.hipsOffset.y, -0.25f, 1e-5f);
    c.channels[0].keys[1].second = {0, 90, 0};
    c.Prepare();
    c.Sample(1.f, after);
    EXPECT_LT(Degrees(after.rot[size_t(arm)], Quat::Euler(0, 90, 0)), 1e-3);
}

TEST(ClipSampling, MaskedSampleDrivesOnlyTheMaskedBones) {
    auto clip = anim::MakeBuiltinClip("walk");
    ASSERT_TRUE(clip);
    Pose full;
    clip->Sample(0.37f, full);
    const uint32_t legs = (1u << int(anim::Bone::UpperLegL)) | (1u << int(anim::Bone::LowerLegR));
    struct Case { uint32_t bones; uint32_t mask; Vec3 hips; };
    const Case cases[] = {
        {legs, legs, {}},
        {legs | 1u, legs | 1u, full.hipsOffset},  // walk has hips keys
        {0u, 0u, {}},
    };
    for (const Case& k : cases) {
        Pose p;
        p.hipsOffset = {9, 9, 9};
        p.rot[size_t(anim::Bone::Head)] = Quat::Euler(10, 0, 0);  // not sampled: left alone
        clip->Sample(0.37f, p, k.bones);
        EXPECT_EQ(p.mask, k.mask);
        EXPECT_EQ(p.hipsOffset.y, k.hips.y);
        EXPECT_TRUE(p.rot[size_t(anim::Bone::Head)] == Quat::Euler(10, 0, 0));
        for (int b = 0; b < anim::kBoneCount; ++b) {
            if (!p.Has(b)) continue;
            EXPECT_EQ(Degrees(p.rot[size_t(b)], full.rot[size_t(b)]), 0.0);
        }
    }
}
