#pragma once
// Poses and clips of the game's low-poly figures.
//
// A figure is a tree of named transforms (any nesting, found by name under the Animator):
//   "Hips" > "Spine" > "Chest" > "Neck" > "Head", "Chest" > "UpperArm.L" > "LowerArm.L" > "Hand.L"
//   (and ".R"), "Hips" > "UpperLeg.L" > "LowerLeg.L" > "Foot.L" (and ".R").
// The rest pose (whatever local rotations the bones have when the Animator binds them) is standing
// upright facing +z with arms hanging. A clip gives each bone a local rotation offset from rest in
// Euler degrees: +x pitches forward for the spine and head and swings a hanging limb backwards
// (so -90 on an upper arm holds it straight forward, +x on a lower leg bends the knee, -x on a
// lower arm bends the elbow); z spreads the arms out sideways (-z on the left arm, +z on the right
// arm); y turns a bone about its own length. "Hips" also takes a position offset in metres from
// rest (crouch lowers it; the figures' hips stand about 1 m above their feet).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/math.h"

namespace anim {

enum class Bone : uint8_t {
    Hips, Spine, Chest, Neck, Head,
    UpperArmL, LowerArmL, HandL, UpperArmR, LowerArmR, HandR,
    UpperLegL, LowerLegL, FootL, UpperLegR, LowerLegR, FootR,
    Count
};
constexpr int kBoneCount = int(Bone::Count);
// The transform name of a bone ("UpperArm.L").
const char* BoneName(Bone b);
// -1 when the name is not a bone.
int BoneIndex(std::string_view name);

// Local offsets from rest for each bone, and which bones are set.
struct Pose {
    std::array<eng::Quat, kBoneCount> rot{};
    eng::Vec3 hipsOffset{};
    uint32_t mask = 0;  // bit i: bone i is driven
    bool Has(int i) const { return (mask >> i) & 1u; }
    // Blends `b` over this pose by weight w for the bones b drives (a layer or cross-fade).
    void BlendOver(const Pose& b, float w);
    // Weighted mix of two poses: bones in either; a bone missing in one counts as rest.
    static Pose Mix(const Pose& a, const Pose& b, float t);
    // This pose becomes Mix(*this, b, t), in place; rot of bones outside the mask is unspecified.
    void MixWith(const Pose& b, float t);
};

// One bone's keyframes: normalized times 0..1 with Euler degree offsets, eased smoothly between.
// `keys` are the authored data. Prepare() turns them into a table of quaternions (each gap
// between keys cut into steps short enough that a normalised lerp between table entries stays
// within 0.01 degrees of easing the Euler angles), so sampling needs no trigonometry.
struct Channel {
    Bone bone = Bone::Hips;
    std::vector<std::pair<float, eng::Vec3>> keys;  // sorted by time
    // Entries of rotTable for the gap after key i: [first, first + steps]; steps 0 when the two
    // keys are equal (the rotation is then the key's, bit for bit).
    struct Span {
        uint32_t first = 0;
        uint32_t steps = 0;
    };
    std::vector<Span> rotSpans;       // built by Prepare: keys.size() - 1 entries
    std::vector<eng::Quat> rotTable;  // built by Prepare; the last entry is the last key's rotation
    bool constant = false;            // built by Prepare: every key the same (a held pose)

    eng::Vec3 Sample(float u) const;  // Euler degrees, eased
    // The rotation at u: from the table when prepared, else Quat::Euler(Sample(u)). The result
    // may be the negated quaternion of Quat::Euler (the same rotation).
    eng::Quat SampleRotation(float u) const;
    // Builds rotSpans/rotTable from keys. Call again after editing keys.
    void Prepare();
    bool Prepared() const { return !keys.empty() && rotSpans.size() + 1 == keys.size() && !rotTable.empty(); }
};

// A named clip. Loops wrap (the last key should equal the first); one-shots hold their end.
class AnimationClip : public eng::Asset {
public:
    float length = 1.f;  // seconds at speed 1
    bool loop = true;
    std::vector<Channel> channels;
    std::vector<std::pair<float, eng::Vec3>> hipsPosition;  // optional: hips offset keys
    // The pose at normalized time u (wrapped for loops, clamped for one-shots).
    void Sample(float u, Pose& out) const;
    // The same for the bones in `bones` only, without clearing `out` first: out.mask becomes the
    // clip's bones within `bones`, out.rot of the other bones is left as it was (unspecified),
    // out.hipsOffset is set (zero without hips keys or when Hips is not in `bones`).
    void Sample(float u, Pose& out, uint32_t bones) const;
    // Prepares every channel (the built-in clips come prepared). Call after editing channels;
    // an unprepared channel still samples correctly, only slower.
    void Prepare();
};

// Clip names built in: "idle" "walk" "walk_back" "strafe_left" "strafe_right" "run" "sprint"
// "crouch_idle" "crouch_walk" "prone_idle" "prone_crawl" "aim_rifle" "aim_pistol" "fire_rifle"
// "fire_pistol" "reload" "throw" "pull_knife" "knife_attack" "hit" "die" "die_back" "jump" "fall"
// "land" "freefall" "parachute" "parachute_left" "parachute_right" "plant" "throw_bomb" "sit"
// "drink" "pick_item" "open_door" "kick_door" "victory" "cover_idle" "cover_run" "cover_lean_left"
// "cover_lean_right" "zombie_idle" "zombie_walk" "zombie_run" "zombie_attack" "zombie_hit"
// "zombie_die" "captive_kneel" "captive_sit" "captive_stand" "scared_run" "swim" "arms_rifle"
// "arms_pistol" "arms_knife" "arms_rpg" "arms_lowered" "upper_fire" "upper_throw" "upper_pull"
// "upper_equip" "upper_hit" "commando_fall" "wave" "look_around".
const std::vector<std::string>& BuiltinClipNames();
// A new built-in clip, or nullptr for an unknown name.
std::unique_ptr<AnimationClip> MakeBuiltinClip(const std::string& name);

}  // namespace anim
