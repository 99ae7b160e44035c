#pragma once
// Procedural meshes: every shape the game draws is built in code and kept by name in a
// process-wide library (`render::Meshes::Get("box")`). The game ships no model files.
//
// Units are metres. Space is the engine's: left-handed, y up, z forward. A triangle's corners
// (a, b, c) are ordered so that Cross(b - a, c - a) points the way its face looks (along the
// vertex normals); the renderer culls back faces by that rule.
//
// Pivots:
//  * primitives ("box", "sphere", "capsule", "cylinder", "cone", "crate") are centred on the
//    origin: box and crate 1 m cubes, sphere diameter 1, capsule and cylinder diameter 1 and
//    height 2 along y, cone diameter 1 height 1;
//  * "plane" is 1x1 m on XZ facing +y; "quad" is 1x1 m on XY facing -z;
//  * props stand on the origin (y = 0): "wall" (4 m long on x, 3 m high, 0.3 m thick),
//    "building" (8 x 6 x 8 m with door and windows), "tower", "tree", "rock", "barrier",
//    "humanoid" (the whole figure, 1.8 m, facing +z);
//  * weapons are held at their grip (origin), barrel along +z: "pistol", "rifle", "shotgun",
//    "sniper", "rocketlauncher", "knife", "grenade"; projectiles "bullet" and "rocket" point +z;
//  * "transportplane" is centred at its fuselage, nose +z (30 m span); "parachute" hangs from
//    the harness at the origin, the canopy 4-5 m above it;
//  * "humanoid.<part>" are the figure's parts with their pivot at the joint (see humanoid.h).
// Vertex colours carry the details of multi-colour models; the material colour multiplies them
// (white vertex colours take the material colour as it is).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace render {

// 0xAABBGGRR (RGBA bytes in memory), as in draw2d.h.
uint32_t PackColor(eng::Color c);
eng::Color UnpackColor(uint32_t rgba);

struct Vertex {
    eng::Vec3 position;
    eng::Vec3 normal;  // unit length
    eng::Vec2 uv;
    uint32_t rgba = 0xFFFFFFFFu;
};

struct Mesh {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangle list, every index < vertices.size()
    eng::Vec3 boundsMin, boundsMax;  // local axis-aligned bounds
    uint32_t version = 1;            // bumped when the library replaces the mesh's data

    void RecalculateBounds();
    eng::Vec3 boundsCenter() const { return (boundsMin + boundsMax) * 0.5f; }
    float boundingRadius() const { return (boundsMax - boundsMin).Magnitude() * 0.5f; }
    size_t triangleCount() const { return indices.size() / 3; }
};

// Appends flat-shaded parts to a mesh. Sizes are full extents in metres; `rot` turns the part
// about its own centre; colours are packed RGBA.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name) { mesh_.name = std::move(name); }

    MeshBuilder& Box(eng::Vec3 center, eng::Vec3 size, uint32_t rgba = 0xFFFFFFFFu,
                     eng::Quat rot = {});
    // Cylinder along local y; `radiusTop` 0 makes a cone. Flat sides when `smooth` is false.
    MeshBuilder& Cylinder(eng::Vec3 center, float radiusBottom, float radiusTop, float height,
                          int segments, uint32_t rgba = 0xFFFFFFFFu, eng::Quat rot = {},
                          bool smooth = true, bool caps = true);
    MeshBuilder& Sphere(eng::Vec3 center, eng::Vec3 radii, int rings, int segments,
                        uint32_t rgba = 0xFFFFFFFFu, bool smooth = true);
    // Capsule along local y: total height includes the round ends.
    MeshBuilder& Capsule(eng::Vec3 center, float radius, float height, int rings, int segments,
                         uint32_t rgba = 0xFFFFFFFFu, eng::Quat rot = {});
    // One flat quad (a, b, c) + (a, c, d), wound by the rule above; its normal follows from it.
    MeshBuilder& Quad(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, uint32_t rgba = 0xFFFFFFFFu);
    // A triangle; the normal is computed from the winding rule above.
    MeshBuilder& Triangle(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, uint32_t rgba = 0xFFFFFFFFu);
    // Appends another mesh moved by a matrix (for composing props).
    MeshBuilder& Append(const Mesh& m, const eng::Mat4& xf, uint32_t tint = 0xFFFFFFFFu);

    Mesh& mesh() { return mesh_; }
    Mesh Build();  // computes the bounds and hands the mesh over

private:
    uint32_t Add(const Vertex& v);
    Mesh mesh_;
};

// The process-wide library of named meshes. Meshes live until exit; pointers stay valid, and
// replacing a mesh by name keeps its address (the renderer re-uploads it by version).
class Meshes {
public:
    // nullptr for an unknown name (callers log what asked for it).
    static const Mesh* Get(std::string_view name);
    // Adds or replaces a mesh under `m.name`; returns its stable address.
    static const Mesh* Add(Mesh m);
    static std::vector<std::string> Names();  // sorted
};

}  // namespace render
