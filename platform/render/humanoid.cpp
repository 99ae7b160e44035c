/*
 * Builds a jointed human figure from box-like parts, with one bone table driving every form of it:
 * a merged mesh, live objects, a JSON object tree and later recolouring. The table lists each
 * parent before its children, and both tree builders rely on that order. Bones are found again by
 * name, so the names link the table to the objects in a scene. The part meshes have to be
 * registered under the table's mesh names before the merged mesh can be put together.
 */
#include "platform/render/humanoid.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/render/components.h"
#include "platform/render/mesh.h"

namespace render {

using eng::Vec3;

namespace {

// Joint positions for a 1.8 m figure (see the sizes of the part meshes below).
const HumanoidBone kBones[] = {
    {"Hips", nullptr, {0, 0.95f, 0}, "humanoid.hips", 2},
    {"Spine", "Hips", {0, 0.07f, 0}, "humanoid.spine", 1},
    {"Head", "Spine", {0, 0.50f, 0}, "humanoid.head", 0},
    {"Helmet", "Head", {0, 0, 0}, "humanoid.helmet", 4},
    {"UpperArm.L", "Spine", {-0.25f, 0.44f, 0}, "humanoid.upperarm", 1},
    {"LowerArm.L", "UpperArm.L", {0, -0.30f, 0}, "humanoid.lowerarm", 1},
    {"Hand.L", "LowerArm.L", {0, -0.27f, 0}, "humanoid.hand", 0},
    {"UpperArm.R", "Spine", {0.25f, 0.44f, 0}, "humanoid.upperarm", 1},
    {"LowerArm.R", "UpperArm.R", {0, -0.30f, 0}, "humanoid.lowerarm", 1},
    {"Hand.R", "LowerArm.R", {0, -0.27f, 0}, "humanoid.hand", 0},
    {"UpperLeg.L", "Hips", {-0.1f, -0.05f, 0}, "humanoid.upperleg", 2},
    {"LowerLeg.L", "UpperLeg.L", {0, -0.44f, 0}, "humanoid.lowerleg", 2},
    {"Foot.L", "LowerLeg.L", {0, -0.40f, 0}, "humanoid.foot", 3},
    {"UpperLeg.R", "Hips", {0.1f, -0.05f, 0}, "humanoid.upperleg", 2},
    {"LowerLeg.R", "UpperLeg.R", {0, -0.44f, 0}, "humanoid.lowerleg", 2},
    {"Foot.R", "LowerLeg.R", {0, -0.40f, 0}, "humanoid.foot", 3},
};
constexpr int kBoneCount = int(sizeof(kBones) / sizeof(kBones[0]));

// Slot 4, the helmet, falls to the default case. Its alpha is replaced by 1 because HasHelmet
// reads that alpha as the show or hide switch, not as transparency.
eng::Color SlotColor(const HumanoidColors& c, int slot) {
    switch (slot) {
        case 0: return c.skin;
        case 1: return c.shirt;
        case 2: return c.pants;
        case 3: return c.boots;
        default: return {c.helmet.r, c.helmet.g, c.helmet.b, 1.f};
    }
}

bool HasHelmet(const HumanoidColors& c) { return c.helmet.a > 0.001f; }

// Position of a joint relative to the figure's root, for the merged mesh.
Vec3 RootPosition(int i) {
    // Adding up the offsets is enough because the table holds no rotations or scales. For Hand.L
    // the heights are -0.27 - 0.30 + 0.44 + 0.07 + 0.95 = 0.89, with x at -0.25.
    Vec3 p = kBones[i].localPosition;
    const char* parent = kBones[i].parent;
    while (parent) {
        // A parent name must match a table entry exactly, since the index found is used without a
        // further check.
        int j = 0;
        while (j < kBoneCount && std::string_view(kBones[j].name) != parent) ++j;
        p += kBones[j].localPosition;
        parent = kBones[j].parent;
    }
    return p;
}

}  // namespace

// The table is static, so the pointer stays valid; count may be null when the caller does not need
// it.
const HumanoidBone* HumanoidBones(int* count) {
    if (count) *count = kBoneCount;
    return kBones;
}

namespace detail {

// Registers the parts first, then the merged figure, which fetches them back by name. Each part is
// modelled around its own joint, so placing it at the bone's position is all the builders need to
// do. Parts are mostly white because the material colour multiplies the vertex colours.
void BuildHumanoidMeshes() {
    uint32_t white = 0xFFFFFFFFu, eye = PackColor({0.08f, 0.08f, 0.1f, 1});
    auto add = [](MeshBuilder& b) { Meshes::Add(b.Build()); };
    { MeshBuilder b("humanoid.hips"); b.Box({0, -0.03f, 0}, {0.34f, 0.2f, 0.22f}, white); add(b); }
    {
        MeshBuilder b("humanoid.spine");
        b.Box({0, 0.24f, 0}, {0.40f, 0.48f, 0.24f}, white);
        // The grey darkens the shirt colour instead of replacing it: a shirt channel of 0.6 gives
        // a belt of about 0.21.
        b.Box({0, 0.02f, 0}, {0.36f, 0.05f, 0.25f}, PackColor({0.35f, 0.35f, 0.35f, 1}));  // belt
        add(b);
    }
    {
        MeshBuilder b("humanoid.head");
        b.Cylinder({0, 0.04f, 0}, 0.055f, 0.055f, 0.08f, 8, white);
        b.Box({0, 0.16f, 0}, {0.21f, 0.22f, 0.22f}, white);
        for (float x : {-0.05f, 0.05f}) b.Box({x, 0.18f, 0.111f}, {0.035f, 0.025f, 0.01f}, eye);
        add(b);
    }
    {
        MeshBuilder b("humanoid.helmet");
        b.Sphere({0, 0.22f, 0}, {0.135f, 0.085f, 0.14f}, 4, 10, white, false);
        b.Cylinder({0, 0.21f, 0}, 0.15f, 0.15f, 0.025f, 10, white);
        add(b);
    }
    { MeshBuilder b("humanoid.upperarm"); b.Box({0, -0.15f, 0}, {0.11f, 0.32f, 0.12f}, white); add(b); }
    { MeshBuilder b("humanoid.lowerarm"); b.Box({0, -0.13f, 0}, {0.09f, 0.28f, 0.10f}, white); add(b); }
    { MeshBuilder b("humanoid.hand"); b.Box({0, -0.05f, 0}, {0.075f, 0.10f, 0.09f}, white); add(b); }
    { MeshBuilder b("humanoid.upperleg"); b.Box({0, -0.22f, 0}, {0.15f, 0.46f, 0.16f}, white); add(b); }
    { MeshBuilder b("humanoid.lowerleg"); b.Box({0, -0.20f, 0}, {0.12f, 0.42f, 0.13f}, white); add(b); }
    { MeshBuilder b("humanoid.foot"); b.Box({0, -0.03f, 0.05f}, {0.12f, 0.06f, 0.26f}, white); add(b); }

    // The whole figure in one mesh, for figures that never move their limbs.
    HumanoidColors colors;
    colors.helmet.a = 1;
    MeshBuilder whole("humanoid");
    for (int i = 0; i < kBoneCount; ++i) {
        const Mesh* part = Meshes::Get(kBones[i].mesh);
        if (!part) continue;
        // Here the default slot colours are baked into the vertices, so a material colour on the
        // merged mesh tints the whole figure at once.
        whole.Append(*part, eng::Mat4::TRS(RootPosition(i), {}, Vec3::One()),
                     PackColor(SlotColor(colors, kBones[i].colorSlot)));
    }
    Meshes::Add(whole.Build());
}

}  // namespace detail

// Creates one child object per bone under root and returns the Hips transform. It does not look
// for an existing figure, so a second call adds a second set of bones; HumanoidFigure::Awake
// checks before calling.
eng::Transform* BuildHumanoid(eng::GameObject* root, const HumanoidColors& colors, bool castShadows) {
    assert(root);
    eng::World& w = eng::World::Get();
    eng::Transform* made[kBoneCount] = {};
    for (int i = 0; i < kBoneCount; ++i) {
        const HumanoidBone& b = kBones[i];
        // Bones without a parent hang from root. The search below covers only bones already made,
        // so a parent listed after its child would leave that child attached to root.
        eng::Transform* parent = root->transform();
        if (b.parent)
            for (int j = 0; j < i; ++j)
                if (made[j] && std::string_view(kBones[j].name) == b.parent) parent = made[j];
        eng::GameObject* go = w.CreateObject(b.name, parent);
        // The layer is copied once, at build time; changing root's layer afterwards does not reach
        // the bones through this code.
        go->layer = root->layer;
        go->transform()->setLocalPosition(b.localPosition);
        auto* mr = go->AddComponent<MeshRenderer>();
        mr->mesh = b.mesh;
        mr->material.color = SlotColor(colors, b.colorSlot);
        mr->castShadows = castShadows;
        made[i] = go->transform();
        // The helmet is always there, so changing the colours later can show it.
        if (std::string_view(b.name) == "Helmet" && !HasHelmet(colors)) go->SetActive(false);
    }
    return made[0];
}

// Describes the same tree as BuildHumanoid as data, without creating objects. The result is the
// Hips object with the other bones nested in its children, and the component fields use the names
// MeshRenderer describes.
nlohmann::json HumanoidObjectJson(const HumanoidColors& colors, bool castShadows) {
    using nlohmann::json;
    json entries[kBoneCount];
    for (int i = 0; i < kBoneCount; ++i) {
        const HumanoidBone& b = kBones[i];
        eng::Color c = SlotColor(colors, b.colorSlot);
        const Vec3& p = b.localPosition;
        entries[i] = {{"name", b.name},
                      {"position", {p.x, p.y, p.z}},
                      {"components",
                       json::array({{{"type", "MeshRenderer"},
                                     {"fields",
                                      {{"mesh", b.mesh},
                                       {"material", {{"color", {c.r, c.g, c.b, c.a}}}},
                                       {"castShadows", castShadows}}}}})},
                      {"children", json::array()}};
        // Only the helmet gets an "active" entry, so it stays in the tree even when hidden.
        if (std::string_view(b.name) == "Helmet") entries[i]["active"] = HasHelmet(colors);
    }
    // Children are filled from the leaves up, so each entry is complete when moved in.
    for (int i = kBoneCount - 1; i > 0; --i) {
        const HumanoidBone& b = kBones[i];
        for (int j = 0; j < i; ++j)
            if (std::string_view(kBones[j].name) == b.parent) {
                auto& ch = entries[j]["children"];
                // Going backwards through the table, inserting at the front restores table order:
                // Hips receives UpperLeg.R, UpperLeg.L, then Spine, and ends up with Spine,
                // UpperLeg.L, UpperLeg.R.
                ch.insert(ch.begin(), std::move(entries[i]));
                break;
            }
    }
    // An array element is not moved implicitly on return, so without the move the whole tree would
    // be copied.
    return std::move(entries[0]);
}

// Searches depth first and returns the first match. The root's own name is not tested, and a null
// root gives nullptr.
eng::Transform* FindBone(eng::Transform* root, std::string_view name) {
    if (!root) return nullptr;
    for (eng::Transform* ch : root->children()) {
        if (ch->gameObject()->name == name) return ch;
        if (eng::Transform* t = FindBone(ch, name)) return t;
    }
    return nullptr;
}

void HumanoidFigure::Awake() {
    // Hips stands for the whole figure: if it is already there, for example from a saved object
    // tree, the bones are kept and only refreshed.
    if (!FindBone(transform(), "Hips")) BuildHumanoid(gameObject(), colors, castShadows);
    else ApplyColors();
}

// Can be called again after colors or castShadows change. Bones that are missing or have no
// MeshRenderer are skipped, and other material settings are left alone.
void HumanoidFigure::ApplyColors() {
    for (int i = 0; i < kBoneCount; ++i) {
        eng::Transform* t = FindBone(transform(), kBones[i].name);
        if (!t) continue;
        if (auto* mr = t->gameObject()->GetComponent<MeshRenderer>()) {
            mr->material.color = SlotColor(colors, kBones[i].colorSlot);
            mr->castShadows = castShadows;
        }
        // This works both ways: a helmet alpha of 0 hides it, and raising it to 1 shows it again.
        if (std::string_view(kBones[i].name) == "Helmet") t->gameObject()->SetActive(HasHelmet(colors));
    }
}

}  // namespace render
