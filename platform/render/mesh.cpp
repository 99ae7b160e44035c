/*
 * Generates mesh geometry from shape parameters and keeps the finished meshes in a library by
 * name. Boxes, cylinders, spheres and capsules go through one helper that drops degenerate
 * triangles, fixes the winding against an interior point and stores three fresh vertices per
 * triangle; quads and lone triangles go by the caller's corner order. A builder gathers its parts
 * in one mesh until Build computes the bounds and moves it out. The library fills itself with the
 * stock shapes on first use, and replacing an entry overwrites it in place under a higher version.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <memory>

namespace render {

using eng::Mat4;
using eng::Quat;
using eng::Vec2;
using eng::Vec3;

// Channels are clamped, then rounded to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Without the
// clamp a value above 1 would spill into the next channel.
uint32_t PackColor(eng::Color c) {
    auto b = [](float v) { return uint32_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

eng::Color UnpackColor(uint32_t p) {
    return {float(p & 255) / 255.f, float((p >> 8) & 255) / 255.f, float((p >> 16) & 255) / 255.f,
            float((p >> 24) & 255) / 255.f};
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3{};
        return;
    }
    // Starting from a real vertex keeps the origin out of the box when the mesh lies wholly to one
    // side of it.
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        for (int i = 0; i < 3; ++i) {
            boundsMin[i] = std::min(boundsMin[i], v.position[i]);
            boundsMax[i] = std::max(boundsMax[i], v.position[i]);
        }
    }
}

uint32_t MeshBuilder::Add(const Vertex& v) {
    mesh_.vertices.push_back(v);
    return uint32_t(mesh_.vertices.size() - 1);
}

namespace {

// Adds a triangle of a convex part, wound so its face looks away from `inside`.
void OrientedTri(Mesh& m, Vertex a, Vertex b, Vertex c, Vec3 inside, bool flatNormal) {
    Vec3 n = Vec3::Cross(b.position - a.position, c.position - a.position);
    if (n.SqrMagnitude() < 1e-16f) return;  // degenerate: nothing to see
    Vec3 centroid = (a.position + b.position + c.position) / 3.f;
    // `inside` must lie within the part, or good faces would be flipped. Swapping two corners
    // reverses the winding, so n is negated with them to keep a flat normal in agreement.
    if (Vec3::Dot(n, centroid - inside) < 0) {
        std::swap(b, c);
        n = -n;
    }
    if (flatNormal) a.normal = b.normal = c.normal = n.Normalized();
    uint32_t base = uint32_t(m.vertices.size());
    m.vertices.push_back(a);
    m.vertices.push_back(b);
    m.vertices.push_back(c);
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

Vertex V(Vec3 p, Vec3 n, Vec2 uv, uint32_t rgba) {
    Vertex v;
    v.position = p;
    v.normal = n;
    v.uv = uv;
    v.rgba = rgba;
    return v;
}

}  // namespace

MeshBuilder& MeshBuilder::Box(Vec3 c, Vec3 size, uint32_t rgba, Quat rot) {
    Vec3 h = size * 0.5f;
    static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes across the face with Cross(u, v) == n.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        // The first u is a helper that is not parallel to n (z for the top and bottom faces, y for
        // the others), so neither cross product vanishes.
        Vec3 v = Vec3::Cross(n, u);
        u = Vec3::Cross(v, n);
        Vec3 fc = Vec3::Scale(n, h);
        Vec3 su = Vec3::Scale(u, h), sv = Vec3::Scale(v, h);
        Vec3 corners[4] = {fc - su - sv, fc + su - sv, fc + su + sv, fc - su + sv};
        Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Vertex q[4];
        for (int i = 0; i < 4; ++i) q[i] = V(c + rot * corners[i], rot * n, uvs[i], rgba);
        OrientedTri(mesh_, q[0], q[1], q[2], c, true);
        OrientedTri(mesh_, q[0], q[2], q[3], c, true);
    }
    return *this;
}

MeshBuilder& MeshBuilder::Cylinder(Vec3 c, float rb, float rt, float height, int seg, uint32_t rgba,
                                   Quat rot, bool smooth, bool caps) {
    assert(seg >= 3);
    float hh = height * 0.5f;
    // Side normals lean by the cone's slope.
    float slope = (rb - rt) / std::max(height, 1e-6f);
    auto ring = [&](int i, float r, float y) {
        float a = 2.f * eng::kPi * float(i) / float(seg);
        return Vec3{r * std::cos(a), y, r * std::sin(a)};
    };
    // With bottom radius 0.5, top 0 and height 1 the slope is 0.5 and the normals tilt upwards;
    // equal radii give level normals.
    auto sideNormal = [&](float a) { return Vec3{std::cos(a), slope, std::sin(a)}.Normalized(); };
    for (int i = 0; i < seg; ++i) {
        float a0 = 2.f * eng::kPi * float(i) / float(seg), a1 = 2.f * eng::kPi * float(i + 1) / float(seg);
        Vec3 p0 = ring(i, rb, -hh), p1 = ring(i + 1, rb, -hh), p2 = ring(i + 1, rt, hh), p3 = ring(i, rt, hh);
        // The last segment ends at u = 1 rather than returning to 0, which would squeeze the whole
        // texture backwards into it.
        float u0 = float(i) / float(seg), u1 = float(i + 1) / float(seg);
        Vec3 n0 = rot * sideNormal(a0), n1 = rot * sideNormal(a1);
        Vertex v0 = V(c + rot * p0, n0, {u0, 1}, rgba), v1 = V(c + rot * p1, n1, {u1, 1}, rgba);
        Vertex v2 = V(c + rot * p2, n1, {u1, 0}, rgba), v3 = V(c + rot * p3, n0, {u0, 0}, rgba);
        OrientedTri(mesh_, v0, v1, v2, c, !smooth);
        // With a top radius of 0, v2 and v3 coincide and this triangle is dropped as degenerate;
        // the one before it makes the side.
        OrientedTri(mesh_, v0, v2, v3, c, !smooth);
        if (caps) {
            if (rb > 0) {
                Vec3 n = rot * Vec3{0, -1, 0};
                OrientedTri(mesh_, V(c + rot * Vec3{0, -hh, 0}, n, {0.5f, 0.5f}, rgba), v0, v1, c, true);
            }
            if (rt > 0) {
                Vec3 n = rot * Vec3{0, 1, 0};
                OrientedTri(mesh_, V(c + rot * Vec3{0, hh, 0}, n, {0.5f, 0.5f}, rgba), v3, v2, c, true);
            }
        }
    }
    return *this;
}

MeshBuilder& MeshBuilder::Sphere(Vec3 c, Vec3 r, int rings, int seg, uint32_t rgba, bool smooth) {
    assert(rings >= 2 && seg >= 3);
    auto point = [&](int ri, int si) {
        float th = eng::kPi * float(ri) / float(rings);  // 0 at the top
        float ph = 2.f * eng::kPi * float(si) / float(seg);
        Vec3 unit{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
        Vec3 p = Vec3::Scale(unit, r);
        // An ellipsoid's normal is the unit direction divided by the radii, not multiplied by
        // them, so no radius may be 0.
        Vec3 n = Vec3{unit.x / r.x, unit.y / r.y, unit.z / r.z}.Normalized();
        return V(c + p, n, {float(si) / float(seg), float(ri) / float(rings)}, rgba);
    };
    for (int ri = 0; ri < rings; ++ri)
        for (int si = 0; si < seg; ++si) {
            Vertex a = point(ri, si), b = point(ri, si + 1), d = point(ri + 1, si), e = point(ri + 1, si + 1);
            // At the top a and b are both the pole, at the bottom d and e are, so those rows need
            // one triangle per segment: 10 rings of 16 segments give 2 * 16 * 9 = 288.
            if (ri != 0) OrientedTri(mesh_, a, b, e, c, !smooth);
            if (ri != rings - 1) OrientedTri(mesh_, a, e, d, c, !smooth);
        }
    return *this;
}

MeshBuilder& MeshBuilder::Capsule(Vec3 c, float radius, float height, int rings, int seg, uint32_t rgba,
                                  Quat rot) {
    assert(rings >= 2 && seg >= 3);
    // A height below twice the radius leaves no straight part and gives a sphere. Radius 0.5 and
    // height 2 give half = 0.5, so 1 m is straight.
    float half = std::max(0.f, height * 0.5f - radius);  // half the straight part
    int hr = std::max(1, rings / 2);                    // rings per cap
    // Latitude rows from the top pole to the bottom pole; the straight part joins the equators.
    struct Row { float y, r, ny, nr; };
    std::vector<Row> rows;
    for (int i = 0; i <= hr; ++i) {
        float th = 0.5f * eng::kPi * float(i) / float(hr);
        rows.push_back({half + radius * std::cos(th), radius * std::sin(th), std::cos(th), std::sin(th)});
    }
    // The equator is pushed a second time at -half, and the band between the two equal rows forms
    // the straight side. With rings = 8 there are 5 + 5 = 10 rows.
    for (int i = 0; i <= hr; ++i) {
        float th = 0.5f * eng::kPi + 0.5f * eng::kPi * float(i) / float(hr);
        rows.push_back({-half + radius * std::cos(th), radius * std::sin(th), std::cos(th), std::sin(th)});
    }
    auto vert = [&](size_t row, int si) {
        float ph = 2.f * eng::kPi * float(si) / float(seg);
        const Row& R = rows[row];
        Vec3 p{R.r * std::cos(ph), R.y, R.r * std::sin(ph)};
        Vec3 n{R.nr * std::cos(ph), R.ny, R.nr * std::sin(ph)};
        return V(c + rot * p, rot * n, {float(si) / float(seg), float(row) / float(rows.size() - 1)}, rgba);
    };
    for (size_t ri = 0; ri + 1 < rows.size(); ++ri)
        for (int si = 0; si < seg; ++si) {
            Vertex a = vert(ri, si), b = vert(ri, si + 1), d = vert(ri + 1, si), e = vert(ri + 1, si + 1);
            // sin(pi) is not exactly 0 in floats, so the bottom pole is recognised by a tolerance.
            if (rows[ri].r > 1e-6f) OrientedTri(mesh_, a, b, e, c, false);
            if (rows[ri + 1].r > 1e-6f) OrientedTri(mesh_, a, e, d, c, false);
        }
    return *this;
}

MeshBuilder& MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, uint32_t rgba) {
    Vec3 n = Vec3::Cross(b - a, c - a);
    if (n.SqrMagnitude() < 1e-16f) return *this;
    n = n.Normalized();
    uint32_t i0 = Add(V(a, n, {0, 1}, rgba));
    uint32_t i1 = Add(V(b, n, {1, 1}, rgba));
    uint32_t i2 = Add(V(c, n, {1, 0}, rgba));
    mesh_.indices.insert(mesh_.indices.end(), {i0, i1, i2});
    return *this;
}

MeshBuilder& MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, uint32_t rgba) {
    // The first three corners set the normal for all four, so d must lie in their plane. If a, b
    // and c are in line, nothing is added.
    Vec3 n = Vec3::Cross(b - a, c - a);
    if (n.SqrMagnitude() < 1e-16f) return *this;
    n = n.Normalized();
    uint32_t i0 = Add(V(a, n, {0, 1}, rgba));
    uint32_t i1 = Add(V(b, n, {1, 1}, rgba));
    uint32_t i2 = Add(V(c, n, {1, 0}, rgba));
    uint32_t i3 = Add(V(d, n, {0, 0}, rgba));
    mesh_.indices.insert(mesh_.indices.end(), {i0, i1, i2, i0, i2, i3});
    return *this;
}

MeshBuilder& MeshBuilder::Append(const Mesh& m, const Mat4& xf, uint32_t tint) {
    eng::Color t = UnpackColor(tint);
    // Taken before the copy, because the appended indices count from 0 in their own mesh.
    uint32_t base = uint32_t(mesh_.vertices.size());
    for (Vertex v : m.vertices) {
        v.position = xf.MultiplyPoint(v.position);
        v.normal = xf.MultiplyVector(v.normal).Normalized();
        if (tint != 0xFFFFFFFFu) {
            eng::Color c = UnpackColor(v.rgba);
            v.rgba = PackColor({c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a});
        }
        mesh_.vertices.push_back(v);
    }
    for (uint32_t i : m.indices) mesh_.indices.push_back(base + i);
    return *this;
}

Mesh MeshBuilder::Build() {
    mesh_.RecalculateBounds();
    // A member is not moved implicitly on return; without std::move this would copy. The builder's
    // data is gone afterwards, so call this last.
    return std::move(mesh_);
}

// ---- library ----

namespace detail {
void BuildStandardMeshes();  // meshes_library.cpp
}

namespace {
struct Library {
    // The transparent comparator finds a string_view without making a std::string; the unique_ptr
    // gives each mesh an address of its own, which callers may hold.
    std::map<std::string, std::unique_ptr<Mesh>, std::less<>> meshes;
    bool built = false;
};
Library& Lib() {
    static Library lib;
    return lib;
}
void EnsureBuilt() {
    Library& l = Lib();
    if (l.built) return;
    // Set before building, because the stock shapes are stored through Meshes::Add, which would
    // otherwise come back here and recurse without end.
    l.built = true;
    detail::BuildStandardMeshes();
}
}  // namespace

const Mesh* Meshes::Get(std::string_view name) {
    EnsureBuilt();
    auto& m = Lib().meshes;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}

const Mesh* Meshes::Add(Mesh mesh) {
    assert(!mesh.name.empty());
    Library& l = Lib();
    // The stock goes in first, so a mesh under a stock name replaces that shape instead of being
    // overwritten by a later build.
    if (!l.built) EnsureBuilt();
    mesh.RecalculateBounds();
    auto it = l.meshes.find(mesh.name);
    if (it != l.meshes.end()) {
        // Read before the assignment, which overwrites the entry's version with the incoming
        // mesh's own.
        uint32_t v = it->second->version + 1;
        *it->second = std::move(mesh);
        it->second->version = v;
        return it->second.get();
    }
    auto p = std::make_unique<Mesh>(std::move(mesh));
    Mesh* raw = p.get();
    l.meshes.emplace(raw->name, std::move(p));
    return raw;
}

std::vector<std::string> Meshes::Names() {
    EnsureBuilt();
    std::vector<std::string> out;
    for (auto& [k, v] : Lib().meshes) out.push_back(k);
    return out;
}

}  // namespace render
