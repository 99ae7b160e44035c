/*
 * Builds a demo world and writes a matching HUD into the shared 2D draw list. Props are created
 * one after another, some at set places and some from one seeded number sequence; then come the
 * posed figures, the effects and two cameras, and the caller gets pointers to the cameras and the
 * effect along with running counts. The HUD half empties the draw list and appends quads back to
 * front, with positions taken from the window size. The halves meet only through the map texture
 * id that the caller passes in.
 */
#include "platform/render/sample_scene.h"

#include <cmath>
#include <string>

#include "platform/render/components.h"
#include "platform/render/draw2d.h"
#include "platform/render/font.h"
#include "platform/render/humanoid.h"
#include "platform/render/mesh.h"

namespace render {

using eng::Color;
using eng::Quat;
using eng::Vec3;

namespace {

// The mesh count is left to the callers, so a new Prop call needs its own increment. A null
// texture leaves the material's default texture name in place.
eng::GameObject* Prop(eng::World& w, const char* name, const char* mesh, Vec3 pos, Vec3 euler, Vec3 scale,
                      Color color = Color::White(), const char* texture = nullptr, eng::Vec2 tiling = {1, 1}) {
    eng::GameObject* go = w.CreateObject(name);
    go->transform()->setPosition(pos);
    go->transform()->setEulerAngles(euler);
    go->transform()->setLocalScale(scale);
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    mr->material.color = color;
    if (texture) mr->material.textureName = texture;
    mr->material.tiling = tiling;
    return go;
}

// Small deterministic generator, so the scene is the same every run.
struct Lcg {
    uint32_t s;
    // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus. The top 24 bits
    // are used because they fit a float exactly and the low bits of such a generator repeat
    // quickly; results run from 0 to just below 1.
    float Next() { s = s * 1664525u + 1013904223u; return float(s >> 8) / float(1u << 24); }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

}  // namespace

SampleScene BuildSampleScene(eng::World& w, int crates, int soldiers) {
    SampleScene out;
    // The random props share this one sequence, so adding or removing a draw changes the ones
    // created after it.
    Lcg rng{12345};

    {
        eng::GameObject* sun = w.CreateObject("Sun");
        sun->transform()->setEulerAngles({50, -35, 0});
        sun->AddComponent<Light>();
    }
    Prop(w, "Ground", "plane", {0, 0, 0}, {}, {200, 1, 200}, {0.55f, 0.68f, 0.40f, 1}, "grass", {50, 50});
    // Raised by 0.02 so it does not lie in the same plane as the ground and flicker against it.
    // Scale over tiling is 4 on both axes here (8/2, 200/50), the same as for the ground.
    Prop(w, "Road", "plane", {0, 0.02f, 0}, {}, {8, 1, 200}, {0.55f, 0.52f, 0.48f, 1}, "concrete", {2, 50});
    out.meshes += 2;
    const Vec3 buildings[] = {{-14, 0, 14}, {14, 0, 18}, {-16, 0, 34}, {15, 0, 40}, {-30, 0, 8}};
    for (size_t i = 0; i < std::size(buildings); ++i) {
        Prop(w, "Building", "building", buildings[i], {0, float(i % 2) * 90.f, 0}, {1, 1, 1});
        out.meshes++;
    }
    for (int i = 0; i < 6; ++i) {
        // Three columns and two rows: i = 4 gives x = -6 + 4.1 = -1.9 and z = 36.
        Prop(w, "Wall", "wall", {-6.f + float(i % 3) * 4.1f, 0, 26.f + float(i / 3) * 10.f}, {}, {1, 1, 1});
        out.meshes++;
    }
    Prop(w, "Tower", "tower", {8, 0, 6}, {0, 20, 0}, {1, 1, 1});
    out.meshes++;
    for (int i = 0; i < 14; ++i) {
        float side = i % 2 ? 1.f : -1.f;
        Prop(w, "Tree", "tree", {side * rng.Range(24, 60), 0, rng.Range(-20, 80)}, {0, rng.Range(0, 360), 0},
             Vec3::One() * rng.Range(0.8f, 1.4f));
        out.meshes++;
    }
    for (int i = 0; i < 6; ++i) {
        Prop(w, "Rock", "rock", {rng.Range(-20, 20), 0, rng.Range(5, 60)}, {0, rng.Range(0, 360), 0},
             Vec3::One() * rng.Range(0.5f, 1.2f));
        out.meshes++;
    }
    for (int i = 0; i < crates; ++i) {
        // Every third one, starting with the first, is a box. Boxes also draw a scale and three
        // colour channels, so changing this ratio shifts the sequence for what follows.
        bool crate = i % 3 != 0;
        float s = crate ? 1.f : rng.Range(0.6f, 1.4f);
        Vec3 p{rng.Range(-12, 12), s * 0.5f, rng.Range(2, 45)};
        // Clears the road by pushing the centre outwards: x = 2 becomes 6.5 and x = -1 becomes
        // -5.5, so moved props end up 4.5 to 9 from the middle line.
        if (std::fabs(p.x) < 4.5f) p.x += p.x < 0 ? -4.5f : 4.5f;
        Color c = crate ? Color::White() : Color{rng.Range(0.3f, 0.8f), rng.Range(0.3f, 0.7f), rng.Range(0.2f, 0.5f), 1};
        Prop(w, crate ? "Crate" : "Box", crate ? "crate" : "box", p, {0, rng.Range(0, 90), 0}, Vec3::One() * s, c);
        out.meshes++;
    }
    Prop(w, "Barrel", "barrel", {3.5f, 0, 4}, {}, {1, 1, 1});
    Prop(w, "Barrier", "barrier", {-2, 0, 12}, {0, 10, 0}, {1, 1, 1});
    Prop(w, "Plane", "transportplane", {-10, 38, 70}, {0, 70, -8}, {1, 1, 1});
    out.meshes += 3;

    const char* guns[] = {"rifle", "pistol", "shotgun", "sniper", "rocketlauncher", "knife"};
    for (int i = 0; i < soldiers; ++i) {
        eng::GameObject* s = w.CreateObject("Soldier " + std::to_string(i + 1));
        s->transform()->setPosition({-5.f + float(i % 3) * 5.f, 0, 6.f + float(i / 3) * 6.f});
        s->transform()->setEulerAngles({0, 180.f + float(i) * 25.f, 0});
        auto* fig = s->AddComponent<HumanoidFigure>();
        (void)fig;
        HumanoidColors c;
        c.shirt = i % 2 ? Color{0.55f, 0.22f, 0.18f, 1} : Color{0.30f, 0.38f, 0.24f, 1};
        c.helmet.a = 1;
        // Assigned before ApplyColors so that the call works on the new colours.
        fig->colors = c;
        fig->ApplyColors();
        // Pose: arms forward holding the weapon.
        if (eng::Transform* ua = FindBone(s->transform(), "UpperArm.R")) ua->setLocalEulerAngles({-60, 0, 0});
        if (eng::Transform* la = FindBone(s->transform(), "LowerArm.R")) la->setLocalEulerAngles({-30, 0, 0});
        if (eng::Transform* ua = FindBone(s->transform(), "UpperArm.L")) ua->setLocalEulerAngles({-70, 25, 0});
        if (eng::Transform* ul = FindBone(s->transform(), "UpperLeg.L")) ul->setLocalEulerAngles({-20, 0, 0});
        if (eng::Transform* ll = FindBone(s->transform(), "LowerLeg.L")) ll->setLocalEulerAngles({25, 0, 0});
        if (eng::Transform* hand = FindBone(s->transform(), "Hand.R")) {
            // Parented to the hand, so the offset and turn below are local and the weapon follows
            // the arm pose set above.
            eng::GameObject* gun = w.CreateObject("Weapon", hand);
            gun->transform()->setLocalPosition({0, -0.06f, 0});
            gun->transform()->setLocalEulerAngles({90, 0, 0});
            gun->AddComponent<MeshRenderer>()->mesh = guns[i % 6];
            out.meshes++;
        }
        eng::GameObject* label = w.CreateObject("Label", s->transform());
        label->transform()->setLocalPosition({0, 2.2f, 0});
        auto* tm = label->AddComponent<TextMesh3D>();
        tm->text = "-" + std::to_string(10 + i * 7);
        tm->color = {1, 0.85f, 0.2f, 1};
        out.humanoids++;
        // A constant per figure, not a count of what the component made; the weapon was counted
        // separately. With 40 crates and 6 soldiers the total is 77 props + 6 * 17 = 179, provided
        // each hand bone is found.
        out.meshes += 16;
    }

    {
        eng::GameObject* fx = w.CreateObject("Explosion");
        fx->transform()->setPosition({4, 0.5f, 14});
        fx->transform()->setEulerAngles({-90, 0, 0});
        auto* pb = fx->AddComponent<ParticleBurst>();
        pb->emissionRate = 60;
        pb->spreadAngle = 50;
        pb->speed = 6;
        pb->lifetime = 1.2f;
        pb->startSize = 0.5f;
        pb->endSize = 0.15f;
        out.effect = fx;
    }
    {
        eng::GameObject* line = w.CreateObject("FlightLine");
        auto* lr = line->AddComponent<LineRenderer>();
        lr->points = {{-40, 30, 60}, {0, 34, 70}, {40, 38, 80}};
        lr->width = 0.4f;
        lr->color = {1, 0.3f, 0.2f, 0.9f};
    }
    {
        eng::GameObject* cam = w.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->setPosition({0, 5.5f, -9});
        // Must follow setPosition, since the direction is worked out from where the camera stands.
        cam->transform()->LookAt({0, 1.5f, 14});
        auto* c = cam->AddComponent<Camera>();
        c->farClipPlane = 400;
        out.camera = cam;
    }
    {
        eng::GameObject* cam = w.CreateObject("Map Camera");
        cam->transform()->setPosition({0, 100, 20});
        cam->transform()->setEulerAngles({90, 0, 0});
        auto* c = cam->AddComponent<Camera>();
        c->orthographic = true;
        // Half the height of the view: 70 units fall on 200 pixels, about 2.9 pixels per unit,
        // covering z from -15 to 55 around the camera's z of 20.
        c->orthographicSize = 35;
        c->targetTexture = true;
        c->targetWidth = c->targetHeight = 200;
        c->clearFlags = CameraClear::SolidColor;
        c->backgroundColor = {0.2f, 0.25f, 0.2f, 1};
        c->farClipPlane = 200;
        out.mapCamera = cam;
    }
    return out;
}

namespace {
void Rect(DrawList& dl, float x, float y, float w, float h, uint32_t rgba, uint32_t tex = 0, ClipRect clip = {}) {
    // Indices are absolute within the shared vertex list, so the base is read before the corners
    // are added. A second quad in an empty list has base 4 and index offset 6, and its triangles
    // are 4 5 6 and 4 6 7.
    uint32_t base = uint32_t(dl.vertices.size());
    dl.vertices.push_back({x, y, 0, 0, rgba});
    dl.vertices.push_back({x + w, y, 1, 0, rgba});
    dl.vertices.push_back({x + w, y + h, 1, 1, rgba});
    dl.vertices.push_back({x, y + h, 0, 1, rgba});
    uint32_t off = uint32_t(dl.indices.size());
    dl.indices.insert(dl.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    dl.cmds.push_back({tex, off, 6, clip});
}

// Puts the whole string into one command: the index offset is noted first and the count taken from
// the growth at the end. y is the top of the line; the baseline lies one scaled ascent below it,
// and glyph boxes are relative to that. Each byte is one glyph on a single line, and an empty
// string still adds a command with no indices.
void Text(DrawList& dl, const Font& f, float x, float y, float px, const std::string& s, uint32_t rgba) {
    float scale = px / f.bakeSize();
    uint32_t off = uint32_t(dl.indices.size());
    float pen = x, base = y + f.ascent() * scale;
    // Unsigned, so bytes above 127 do not turn into negative glyph numbers.
    for (unsigned char ch : s) {
        const Glyph& g = f.glyph(ch);
        uint32_t b = uint32_t(dl.vertices.size());
        dl.vertices.push_back({pen + g.x0 * scale, base + g.y0 * scale, g.u0, g.v0, rgba});
        dl.vertices.push_back({pen + g.x1 * scale, base + g.y0 * scale, g.u1, g.v0, rgba});
        dl.vertices.push_back({pen + g.x1 * scale, base + g.y1 * scale, g.u1, g.v1, rgba});
        dl.vertices.push_back({pen + g.x0 * scale, base + g.y1 * scale, g.u0, g.v1, rgba});
        dl.indices.insert(dl.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        pen += g.advance * scale;
    }
    dl.cmds.push_back({f.texture(), off, uint32_t(dl.indices.size()) - off, {}});
}
}  // namespace

void FillSampleHud(int frame, int w, int h, uint32_t mapTexture) {
    DrawList& dl = FrameDrawList();
    // The list outlives the frame, so without this the previous frame's widgets would pile up.
    dl.Clear();
    const float W = float(w), H = float(h);
    // Health bar and ammo panel.
    Rect(dl, 20, H - 60, 300, 36, 0x99000000u);
    // Swings between 0 and 1 about every 126 frames; frame 0 gives 0.5, a bar 146 pixels wide and
    // the text "HEALTH 50".
    float health = 0.5f + 0.5f * std::sin(float(frame) * 0.05f);
    Rect(dl, 24, H - 56, 292 * health, 28, 0xFF3030D0u);
    Rect(dl, W - 220, H - 90, 200, 70, 0x99000000u);
    // Mini map, clipped to its frame.
    if (mapTexture) {
        Rect(dl, W - 215, 15, 200, 200, 0xCC000000u);
        // Inset by 5 pixels on each side of the 200 pixel backing, which therefore shows as a
        // border and has to be added first.
        Rect(dl, W - 210, 20, 190, 190, 0xFFFFFFFFu, mapTexture, {W - 210, 20, 190, 190});
    }
    // Crosshair.
    Rect(dl, W / 2 - 12, H / 2 - 1, 24, 2, 0xE0FFFFFFu);
    Rect(dl, W / 2 - 1, H / 2 - 12, 2, 24, 0xE0FFFFFFu);
    // Without a font the panels and bars are still drawn. Text comes last so that it lies over
    // them.
    if (const Font* f = Font::Default()) {
        Text(dl, *f, 30, H - 54, 22, "HEALTH " + std::to_string(int(health * 100)), 0xFFFFFFFFu);
        Text(dl, *f, W - 205, H - 80, 40, "30 / 120", 0xFFFFFFFFu);
        Text(dl, *f, 20, 16, 28, "Kill : 12  Enemy", 0xFF40E0FFu);
    }
}

}  // namespace render
