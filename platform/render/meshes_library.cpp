// The game's stock shapes, all built in code.
#include <cmath>

#include "platform/render/humanoid.h"
#include "platform/render/mesh.h"

namespace render::detail {

using eng::Mat4;
using eng::Quat;
using eng::Vec3;

namespace {

uint32_t C(float r, float g, float b) { return PackColor({r, g, b, 1}); }
// Makes a rotated size usable as box extents: {1.2, 1.2, 0.06} after a quarter turn about y
// becomes {0.06, 1.2, 1.2}, whatever the signs. It holds only for multiples of 90 degrees, where
// axes swap without mixing.
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A cylinder laid along z with this has its bottom radius at the -z end and its top radius at the
// +z end, which decides the way a taper points.
const Quat kAlongZ = Quat::AngleAxis(90.f, Vec3::Right());  // local y -> +z
const Quat kAlongX = Quat::AngleAxis(-90.f, Vec3::Forward());  // local y -> +x

const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kMetal = C(0.14f, 0.14f, 0.15f);
const uint32_t kDark = C(0.07f, 0.07f, 0.08f);
const uint32_t kWood = C(0.46f, 0.29f, 0.15f);
const uint32_t kOlive = C(0.32f, 0.35f, 0.21f);
const uint32_t kBrass = C(0.80f, 0.62f, 0.25f);

// Build moves the mesh out of the builder, so this has to be the last use of b.
void Add(MeshBuilder& b) { Meshes::Add(b.Build()); }

// The plane and the quad face by corner order alone. For the plane, b - a = (0, 0, 1) and c - a =
// (1, 0, 1) cross to (0, 1, 0), so it looks up; reordering corners can turn it over.
void Primitives() {
    { MeshBuilder b("box"); b.Box({}, {1, 1, 1}); Add(b); }
    { MeshBuilder b("sphere"); b.Sphere({}, {0.5f, 0.5f, 0.5f}, 10, 16); Add(b); }
    { MeshBuilder b("capsule"); b.Capsule({}, 0.5f, 2.f, 8, 16); Add(b); }
    { MeshBuilder b("cylinder"); b.Cylinder({}, 0.5f, 0.5f, 2.f, 16); Add(b); }
    { MeshBuilder b("cone"); b.Cylinder({}, 0.5f, 0.f, 1.f, 16); Add(b); }
    { MeshBuilder b("plane"); b.Quad({-.5f, 0, -.5f}, {-.5f, 0, .5f}, {.5f, 0, .5f}, {.5f, 0, -.5f}); Add(b); }
    { MeshBuilder b("quad"); b.Quad({-.5f, -.5f, 0}, {-.5f, .5f, 0}, {.5f, .5f, 0}, {.5f, -.5f, 0}); Add(b); }
}

void Props() {
    {
        MeshBuilder b("crate");
        uint32_t plank = C(0.70f, 0.52f, 0.30f), frame = C(0.45f, 0.31f, 0.16f);
        b.Box({}, {0.92f, 0.92f, 0.92f}, plank);
        const float e = 0.46f, t = 0.09f;
        for (float s1 : {-e, e})
            for (float s2 : {-e, e}) {
                // One rail for each of the cube's 12 edges, four along each axis. Centred at 0.46
                // and 0.09 thick, they reach 0.505 and stand 4.5 cm proud of the panel.
                b.Box({0, s1, s2}, {1.f, t, t}, frame);
                b.Box({s1, 0, s2}, {t, 1.f, t}, frame);
                b.Box({s1, s2, 0}, {t, t, 1.f}, frame);
            }
        // A diagonal brace on each side.
        for (float s : {-e, e}) {
            // At 45 degrees the brace spans about 0.43 m either way, so its ends run into the
            // rails, which begin at 0.415. Its face at 0.485 stays below theirs at 0.505.
            b.Box({0, 0, s}, {1.15f, 0.08f, 0.05f}, frame, Quat::AngleAxis(45.f, Vec3::Forward()));
            b.Box({s, 0, 0}, {0.05f, 0.08f, 1.15f}, frame, Quat::AngleAxis(45.f, Vec3::Right()));
        }
        Add(b);
    }
    {
        MeshBuilder b("barrel");
        uint32_t body = C(0.25f, 0.38f, 0.55f), ring = C(0.16f, 0.22f, 0.30f);
        b.Cylinder({0, 0.45f, 0}, 0.3f, 0.3f, 0.9f, 14, body);
        for (float y : {0.12f, 0.45f, 0.78f}) b.Cylinder({0, y, 0}, 0.31f, 0.31f, 0.05f, 14, ring, {}, true, false);
        Add(b);
    }
    {
        MeshBuilder b("wall");
        uint32_t concrete = C(0.62f, 0.60f, 0.56f), cap = C(0.50f, 0.49f, 0.46f);
        b.Box({0, 1.45f, 0}, {4.f, 2.9f, 0.3f}, concrete);
        // The body ends at 2.9 m and the cap fills 2.9 to 3.0, so a change to one height needs a
        // new centre for the other.
        b.Box({0, 2.95f, 0}, {4.1f, 0.1f, 0.4f}, cap);
        Add(b);
    }
    {
        MeshBuilder b("barrier");
        uint32_t concrete = C(0.68f, 0.66f, 0.62f), stripe = C(0.85f, 0.55f, 0.10f);
        b.Box({0, 0.15f, 0}, {2.f, 0.3f, 0.6f}, concrete);
        b.Box({0, 0.55f, 0}, {2.f, 0.5f, 0.25f}, concrete);
        // 2 cm deeper than the block, so the stripe shows 1 cm in front of it on both sides
        // instead of fighting for the same depth.
        b.Box({0, 0.55f, 0}, {0.3f, 0.3f, 0.27f}, stripe);
        Add(b);
    }
    {
        MeshBuilder b("building");
        uint32_t wall = C(0.78f, 0.72f, 0.60f), roof = C(0.42f, 0.36f, 0.32f);
        uint32_t glass = C(0.20f, 0.28f, 0.36f), frame = C(0.90f, 0.88f, 0.84f), door = C(0.33f, 0.22f, 0.14f);
        b.Box({0, 3.f, 0}, {8.f, 6.f, 8.f}, wall);
        b.Box({0, 6.15f, 0}, {8.4f, 0.3f, 8.4f}, roof);
        b.Box({0, 1.1f, 4.02f}, {1.3f, 2.2f, 0.1f}, door);
        // Windows on every side, two floors.
        for (int side = 0; side < 4; ++side) {
            // Side 0 is the +z face with the door; the others repeat its layout in quarter turns,
            // which is what Abs needs.
            Quat r = Quat::AngleAxis(90.f * float(side), Vec3::Up());
            for (float y : {1.6f, 4.4f})
                for (float x : {-2.6f, 2.6f, 0.f}) {
                    // Comparing floats exactly works here because x comes straight from the list
                    // above. This leaves 4 * 2 * 3 - 1 = 23 windows.
                    if (side == 0 && y < 3.f && x == 0.f) continue;  // the door
                    b.Box(r * Vec3{x, y, 4.03f}, Abs(r * Vec3{1.2f, 1.2f, 0.06f}), frame);
                    // The pane reaches z = 4.08 and the frame 4.06, so the glass stays visible in
                    // front, with a 10 cm border around it.
                    b.Box(r * Vec3{x, y, 4.04f}, Abs(r * Vec3{1.0f, 1.0f, 0.08f}), glass);
                }
        }
        Add(b);
    }
    {
        MeshBuilder b("tower");
        uint32_t wood = C(0.42f, 0.30f, 0.18f), roof = C(0.30f, 0.24f, 0.16f);
        for (float x : {-1.2f, 1.2f})
            for (float z : {-1.2f, 1.2f}) b.Cylinder({x, 2.5f, z}, 0.12f, 0.12f, 5.f, 6, wood, {}, false);
        b.Box({0, 5.1f, 0}, {3.f, 0.2f, 3.f}, wood);
        for (int s = 0; s < 4; ++s) {
            Quat r = Quat::AngleAxis(90.f * float(s), Vec3::Up());
            // The outer face at 1.46 + 0.04 = 1.5 is flush with the platform's edge, and the
            // bottom at 5.6 - 0.4 = 5.2 rests on its top.
            b.Box(r * Vec3{0, 5.6f, 1.46f}, Abs(r * Vec3{3.f, 0.8f, 0.08f}), wood);
        }
        for (float x : {-1.4f, 1.4f})
            for (float z : {-1.4f, 1.4f}) b.Box({x, 6.4f, z}, {0.1f, 1.6f, 0.1f}, wood);
        // Four segments make a pyramid with its corners on the axes; the 45 degree turn lines its
        // sides up with the platform. Half a side is 2.4 * cos 45 = 1.7 m, so the eaves overhang
        // by 0.2 m.
        b.Cylinder({0, 7.6f, 0}, 2.4f, 0.f, 1.2f, 4, roof, Quat::AngleAxis(45.f, Vec3::Up()), false);
        Add(b);
    }
    {
        MeshBuilder b("tree");
        uint32_t trunk = C(0.40f, 0.27f, 0.16f), leaves = C(0.20f, 0.42f, 0.20f);
        b.Cylinder({0, 1.f, 0}, 0.18f, 0.14f, 2.f, 6, trunk, {}, false);
        // The three tiers overlap in height (1.4 to 3.4, 2.7 to 4.5, 3.9 to 5.5), leaving no gap,
        // and each is turned 20 degrees further so their seven-sided facets do not line up.
        b.Cylinder({0, 2.4f, 0}, 1.6f, 0.2f, 2.0f, 7, leaves, {}, false);
        b.Cylinder({0, 3.6f, 0}, 1.25f, 0.1f, 1.8f, 7, leaves, Quat::AngleAxis(20.f, Vec3::Up()), false);
        b.Cylinder({0, 4.7f, 0}, 0.85f, 0.f, 1.6f, 7, leaves, Quat::AngleAxis(40.f, Vec3::Up()), false);
        Add(b);
    }
    {
        MeshBuilder b("rock");
        // Centred at 0.35 with a vertical radius of 0.6, the stone reaches 0.25 m below the ground
        // and looks sunk in rather than balanced on a point.
        b.Sphere({0, 0.35f, 0}, {1.f, 0.6f, 0.8f}, 4, 7, C(0.50f, 0.49f, 0.47f), false);
        Add(b);
    }
    {
        MeshBuilder b("bomb");
        uint32_t stick = C(0.75f, 0.15f, 0.12f), tape = C(0.15f, 0.15f, 0.15f), screen = C(0.1f, 0.6f, 0.2f);
        // The 0.07 spacing is twice the radius, so neighbouring sticks touch, and a centre height
        // of one radius rests them on y = 0. They span x from -0.14 to 0.14, just inside the 0.3 m
        // tape.
        for (int i = 0; i < 4; ++i)
            b.Cylinder({-0.105f + 0.07f * float(i), 0.035f, 0}, 0.035f, 0.035f, 0.26f, 8, stick, kAlongZ);
        for (float z : {-0.08f, 0.08f}) b.Box({0, 0.035f, z}, {0.3f, 0.075f, 0.03f}, tape);
        b.Box({0, 0.09f, 0}, {0.12f, 0.03f, 0.08f}, tape);
        b.Box({0, 0.106f, 0}, {0.09f, 0.005f, 0.05f}, screen);
        Add(b);
    }
}

void Weapons() {
    {
        MeshBuilder b("pistol");
        b.Box({0, -0.045f, -0.01f}, {0.032f, 0.11f, 0.05f}, kDark, Quat::AngleAxis(-15.f, Vec3::Right()));
        b.Box({0, 0.03f, 0.055f}, {0.034f, 0.04f, 0.19f}, kMetal);
        b.Box({0, 0.005f, 0.05f}, {0.03f, 0.02f, 0.14f}, kDark);
        b.Cylinder({0, 0.03f, 0.155f}, 0.008f, 0.008f, 0.02f, 8, kDark, kAlongZ);
        Add(b);
    }
    {
        MeshBuilder b("rifle");
        b.Box({0, -0.01f, -0.24f}, {0.04f, 0.09f, 0.22f}, kWood);
        // Meets the stock at z = -0.13 (0.06 - 0.19 and -0.24 + 0.11), so resizing either part
        // means moving its centre too.
        b.Box({0, 0.02f, 0.06f}, {0.05f, 0.08f, 0.38f}, kMetal);
        b.Box({0, -0.05f, -0.03f}, {0.03f, 0.09f, 0.04f}, kDark, Quat::AngleAxis(-15.f, Vec3::Right()));
        b.Box({0, -0.08f, 0.12f}, {0.03f, 0.14f, 0.06f}, kDark, Quat::AngleAxis(12.f, Vec3::Right()));
        b.Box({0, 0.01f, 0.32f}, {0.045f, 0.05f, 0.16f}, kWood);
        b.Cylinder({0, 0.035f, 0.5f}, 0.012f, 0.012f, 0.3f, 8, kDark, kAlongZ);
        b.Box({0, 0.075f, 0.05f}, {0.02f, 0.02f, 0.1f}, kDark);
        Add(b);
    }
    {
        MeshBuilder b("shotgun");
        b.Box({0, -0.015f, -0.25f}, {0.045f, 0.09f, 0.24f}, kWood);
        b.Box({0, 0.02f, 0.02f}, {0.05f, 0.07f, 0.3f}, kMetal);
        b.Box({0, -0.05f, -0.06f}, {0.03f, 0.08f, 0.04f}, kWood, Quat::AngleAxis(-15.f, Vec3::Right()));
        b.Cylinder({0, 0.04f, 0.42f}, 0.016f, 0.016f, 0.5f, 10, kDark, kAlongZ);
        b.Cylinder({0, 0.005f, 0.36f}, 0.013f, 0.013f, 0.36f, 8, kMetal, kAlongZ);
        // Wraps the tube, 4.5 cm across against the tube's 2.6 cm.
        b.Box({0, 0.005f, 0.33f}, {0.045f, 0.045f, 0.14f}, kWood);
        Add(b);
    }
    {
        MeshBuilder b("sniper");
        uint32_t body = C(0.22f, 0.24f, 0.18f);
        b.Box({0, -0.01f, -0.27f}, {0.045f, 0.1f, 0.26f}, body);
        b.Box({0, 0.02f, 0.05f}, {0.05f, 0.07f, 0.4f}, body);
        b.Box({0, -0.05f, -0.05f}, {0.03f, 0.09f, 0.04f}, kDark, Quat::AngleAxis(-15.f, Vec3::Right()));
        b.Box({0, -0.06f, 0.1f}, {0.03f, 0.08f, 0.05f}, kDark);
        // The top radius lies at +z, so the barrel narrows towards the muzzle at 0.6 + 0.35 =
        // 0.95.
        b.Cylinder({0, 0.035f, 0.6f}, 0.013f, 0.011f, 0.7f, 8, kDark, kAlongZ);
        b.Cylinder({0, 0.1f, 0.05f}, 0.022f, 0.022f, 0.3f, 10, kDark, kAlongZ);
        b.Cylinder({0, 0.1f, 0.2f}, 0.028f, 0.028f, 0.05f, 10, kDark, kAlongZ);
        // Joins the body's top at 0.055 to the scope's underside at 0.078, running a little into
        // both.
        b.Box({0, 0.07f, 0.05f}, {0.02f, 0.03f, 0.06f}, kDark);
        Add(b);
    }
    {
        MeshBuilder b("rocketlauncher");
        b.Cylinder({0, 0.07f, 0.1f}, 0.055f, 0.055f, 1.0f, 12, kOlive, kAlongZ);
        // Starts at 0.55, inside the tube that ends at 0.6, and narrows forwards to z = 0.69.
        b.Cylinder({0, 0.07f, 0.62f}, 0.045f, 0.015f, 0.14f, 10, C(0.35f, 0.36f, 0.30f), kAlongZ);
        b.Cylinder({0, 0.07f, -0.42f}, 0.065f, 0.065f, 0.06f, 12, kDark, kAlongZ, true, false);
        b.Box({0, -0.03f, 0}, {0.03f, 0.1f, 0.04f}, kDark, Quat::AngleAxis(-10.f, Vec3::Right()));
        b.Box({0, -0.02f, 0.25f}, {0.03f, 0.08f, 0.04f}, kDark);
        b.Box({-0.07f, 0.1f, 0.05f}, {0.03f, 0.06f, 0.08f}, kDark);
        Add(b);
    }
    {
        MeshBuilder b("knife");
        uint32_t blade = C(0.75f, 0.76f, 0.78f);
        b.Box({0, 0, -0.01f}, {0.025f, 0.028f, 0.11f}, kDark);
        b.Box({0, 0, 0.05f}, {0.02f, 0.06f, 0.012f}, kMetal);
        b.Box({0, 0.002f, 0.13f}, {0.005f, 0.03f, 0.15f}, blade);
        b.Triangle({0.0025f, 0.017f, 0.205f}, {0.0025f, -0.013f, 0.205f}, {0.0025f, 0.017f, 0.25f}, blade);
        b.Triangle({-0.0025f, 0.017f, 0.205f}, {-0.0025f, 0.017f, 0.25f}, {-0.0025f, -0.013f, 0.205f}, blade);
        Add(b);
    }
    {
        MeshBuilder b("grenade");
        b.Sphere({}, {0.033f, 0.043f, 0.033f}, 6, 8, kOlive, false);
        b.Cylinder({0, 0.048f, 0}, 0.012f, 0.012f, 0.02f, 8, kMetal);
        b.Box({0.012f, 0.03f, 0}, {0.008f, 0.05f, 0.016f}, kMetal, Quat::AngleAxis(-10.f, Vec3::Forward()));
        b.Cylinder({-0.016f, 0.055f, 0}, 0.008f, 0.008f, 0.003f, 8, kMetal, kAlongX, true, true);
        Add(b);
    }
    {
        MeshBuilder b("bullet");
        b.Capsule({}, 0.01f, 0.05f, 4, 8, kBrass, kAlongZ);
        Add(b);
    }
    {
        MeshBuilder b("rocket");
        b.Cylinder({}, 0.04f, 0.04f, 0.5f, 10, kOlive, kAlongZ);
        // The base sits on the body's front end: 0.32 - 0.07 = 0.25.
        b.Cylinder({0, 0, 0.32f}, 0.04f, 0.f, 0.14f, 10, C(0.35f, 0.36f, 0.30f), kAlongZ);
        for (int i = 0; i < 4; ++i) {
            Quat r = Quat::AngleAxis(90.f * float(i), Vec3::Forward());
            // The fin's inner edge at 0.06 - 0.025 = 0.035 lies inside the body's 0.04 radius, so
            // no gap shows at the root.
            Vec3 c = r * Vec3{0.06f, 0, -0.2f};
            b.Box(c, Abs(r * Vec3{0.05f, 0.006f, 0.08f}), kDark);
        }
        Add(b);
    }
}

void Vehicles() {
    {
        MeshBuilder b("transportplane");
        uint32_t hull = C(0.45f, 0.49f, 0.42f), dark = C(0.20f, 0.22f, 0.20f), glass = C(0.12f, 0.16f, 0.2f);
        b.Cylinder({}, 1.6f, 1.6f, 20.f, 16, hull, kAlongZ);
        // The wide end meets the hull's front at 11.5 - 1.5 = 10 with the same 1.6 radius.
        b.Cylinder({0, -0.1f, 11.5f}, 1.6f, 0.5f, 3.f, 16, hull, kAlongZ);
        b.Cylinder({0, 0.5f, -12.5f}, 1.6f, 0.4f, 5.f, 16, hull,
                   Quat::AngleAxis(-8.f, Vec3::Right()) * kAlongZ);
        b.Box({0, 0.75f, 11.2f}, {1.6f, 0.5f, 1.2f}, glass, Quat::AngleAxis(-20.f, Vec3::Right()));
        b.Box({0, 1.35f, 1.f}, {30.f, 0.35f, 3.5f}, hull);
        for (float x : {-10.f, -5.f, 5.f, 10.f}) {
            b.Cylinder({x, 0.7f, 2.4f}, 0.55f, 0.55f, 3.2f, 10, dark, kAlongZ);
            // Sits 1 cm ahead of the engine's front at 2.4 + 1.6 = 4.0. It belongs to this mesh,
            // so it cannot spin separately.
            b.Box({x, 0.7f, 4.05f}, {3.2f, 0.12f, 0.08f}, dark);  // propeller
        }
        b.Box({0, 1.4f, -14.2f}, {10.f, 0.25f, 2.2f}, hull);
        b.Box({0, 3.4f, -14.f}, {0.3f, 4.f, 3.f}, hull);
        b.Box({0, -1.5f, -1.f}, {2.2f, 0.4f, 8.f}, dark);  // landing gear fairing
        Add(b);
    }
    {
        // Canopy: an outer dome and an inner one, so it looks solid from above and below.
        MeshBuilder b("parachute");
        // The canopy is written straight into the builder's mesh, because its shells are open and
        // the inner one must face inwards; the Box calls further down append to the same mesh.
        Mesh& m = b.mesh();
        const int rings = 4, seg = 14;
        const float base = 4.4f, rx = 3.2f, rz = 2.0f, hOut = 1.2f, hIn = 0.8f;
        uint32_t cols[2] = {C(0.82f, 0.22f, 0.16f), C(0.92f, 0.90f, 0.86f)};
        // ri = 0 is the top and ri = rings the rim, where the cosine is practically 0. Both shells
        // therefore meet at y = 4.4, with their tops at 5.6 and 5.2.
        auto pt = [&](int ri, int si, float h) {
            float th = 0.5f * eng::kPi * float(ri) / float(rings);
            float ph = 2.f * eng::kPi * float(si) / float(seg);
            return Vec3{rx * std::sin(th) * std::cos(ph), base + h * std::cos(th), rz * std::sin(th) * std::sin(ph)};
        };
        for (int pass = 0; pass < 2; ++pass) {
            float h = pass == 0 ? hOut : hIn;
            for (int ri = 0; ri < rings; ++ri)
                for (int si = 0; si < seg; ++si) {
                    Vec3 p[4] = {pt(ri, si, h), pt(ri, si + 1, h), pt(ri + 1, si + 1, h), pt(ri + 1, si, h)};
                    // seg must stay even, or two panels of one colour would meet where the circle
                    // closes.
                    uint32_t col = cols[si & 1];
                    // Outer faces look up and out; inner faces look down and in.
                    Vec3 inside = {0, base - (pass == 0 ? 0.f : 10.f), 0};
                    for (int t = 0; t < 2; ++t) {
                        Vec3 a = p[0], bb = p[t + 1], c = p[t + 2];
                        Vec3 n = Vec3::Cross(bb - a, c - a);
                        // At the top p[0] and p[1] coincide, so the first triangle there has no
                        // area and no usable normal.
                        if (n.SqrMagnitude() < 1e-12f) continue;
                        Vec3 centroid = (a + bb + c) / 3.f;
                        bool away = Vec3::Dot(n, centroid - inside) > 0;
                        // The inner shell goes by the downward direction alone, in place of the
                        // interior test.
                        if (pass == 1) away = Vec3::Dot(n, Vec3{0, -1, 0}) > 0;
                        // Corners and normal flip together, since culling goes by the winding and
                        // must agree with the normal.
                        if (!away) { std::swap(bb, c); n = -n; }
                        n = n.Normalized();
                        uint32_t i0 = uint32_t(m.vertices.size());
                        for (Vec3 q : {a, bb, c}) {
                            Vertex v;
                            v.position = q;
                            v.normal = n;
                            v.rgba = col;
                            m.vertices.push_back(v);
                        }
                        m.indices.insert(m.indices.end(), {i0, i0 + 1, i0 + 2});
                    }
                }
        }
        // Lines from the rim to the harness.
        uint32_t cord = C(0.2f, 0.2f, 0.2f);
        for (int si = 0; si < seg; si += 2) {
            // The cords meet at the origin, so the rim point itself gives direction and length:
            // for si = 0 it is (3.2, 4.4, 0), about 5.44 m long, with the box centred halfway.
            Vec3 rim = pt(rings, si, hIn);
            Vec3 mid = rim * 0.5f;
            float len = rim.Magnitude();
            b.Box(mid, {0.02f, len, 0.02f}, cord, Quat::FromToRotation(Vec3::Up(), rim));
        }
        b.Box({0, 0.1f, 0}, {0.35f, 0.2f, 0.12f}, C(0.2f, 0.22f, 0.16f));
        Add(b);
    }
}

}  // namespace

void BuildHumanoidMeshes();  // humanoid.cpp

// Called once, on the library's first use and after its built flag is set, so each Meshes::Add
// made from here stores its mesh without starting another build.
void BuildStandardMeshes() {
    Primitives();
    Props();
    Weapons();
    Vehicles();
    BuildHumanoidMeshes();
}

}  // namespace render::detail
