#pragma once
// The low-poly soldier figure: a tree of named joints, each a child object with a MeshRenderer
// whose mesh ("humanoid.<part>") has its pivot at the joint, so the animation module poses the
// figure by rotating the joints' local rotations.
//
//   Hips (1.0 m above the feet)
//   ├── Spine ── Head (── Helmet)
//   │         ├── UpperArm.L ── LowerArm.L ── Hand.L
//   │         └── UpperArm.R ── LowerArm.R ── Hand.R
//   ├── UpperLeg.L ── LowerLeg.L ── Foot.L
//   └── UpperLeg.R ── LowerLeg.R ── Foot.R
//
// Rest pose: standing 1.8 m tall on y = 0, facing +z, arms hanging down; every joint's local
// rotation is the identity, so a positive rotation about local x swings a limb backwards
// (the foot or hand moves towards -z) and a negative one forwards. ".L" is the figure's left
// (-x). Weapons go under "Hand.R" with their grip at the joint's origin.
#include <string_view>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace render {

struct HumanoidColors {
    eng::Color skin{0.86f, 0.67f, 0.52f, 1};
    eng::Color shirt{0.33f, 0.40f, 0.25f, 1};
    eng::Color pants{0.27f, 0.30f, 0.22f, 1};
    eng::Color boots{0.15f, 0.12f, 0.10f, 1};
    eng::Color helmet{0.28f, 0.33f, 0.22f, 0};  // alpha 0: no helmet
};
BOOST_DESCRIBE_STRUCT(HumanoidColors, (), (skin, shirt, pants, boots, helmet))

struct HumanoidBone {
    const char* name;
    const char* parent;  // nullptr for Hips (a child of the figure's root)
    eng::Vec3 localPosition;
    const char* mesh;
    int colorSlot;       // 0 skin, 1 shirt, 2 pants, 3 boots, 4 helmet
};
// The joints in build order (parents first).
const HumanoidBone* HumanoidBones(int* count);

// Builds the joint tree under `root` (replacing nothing: call it on a root without "Hips").
// The Helmet joint is always made and left inactive when `colors.helmet.a` is 0.
// Objects are made with World::CreateObject. Returns the Hips transform.
eng::Transform* BuildHumanoid(eng::GameObject* root, const HumanoidColors& colors,
                              bool castShadows = true);
// The same tree as a scene/prefab object entry ("Hips" with children), for content files.
nlohmann::json HumanoidObjectJson(const HumanoidColors& colors, bool castShadows = true);
// Depth-first search of `root`'s descendants (active or not) for a joint by name; nullptr when absent.
eng::Transform* FindBone(eng::Transform* root, std::string_view name);

// Gives an object the figure: on Awake it builds the joints when there is no "Hips" child yet,
// and colours the parts (also parts authored in the prefab).
class HumanoidFigure : public eng::Component {
public:
    HumanoidColors colors;
    bool castShadows = true;

    void Awake() override;
    void ApplyColors();  // after changing `colors`

    BOOST_DESCRIBE_CLASS(HumanoidFigure, (), (colors, castShadows, ApplyColors), (), ())
};

}  // namespace render
