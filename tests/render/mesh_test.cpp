/*
 * Checks the meshes that are looked up by name, from the raw triangles up to the sizes and pivots
 * that placement relies on. One test walks every registered name and tests its geometry, others
 * pin the extents of chosen shapes, and another adds a mesh twice under one name to show that the
 * entry is updated in place. The library is shared by the whole process, so a mesh added by one
 * test stays registered for those that run after it. The last test covers the packed vertex colour
 * by itself.
 */
#include <gtest/gtest.h>

#include "platform/render/mesh.h"

namespace {
using eng::Vec3;
using render::Mesh;
using render::Meshes;

// Every library mesh: indices in range, unit normals, no degenerate triangles, and each
// triangle wound so its face looks along its vertex normals (else back-face culling hides it).
TEST(MeshLibrary, EveryMeshIsWellFormed) {
    auto names = Meshes::Names();
    ASSERT_GE(names.size(), 30u);
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const Mesh* m = Meshes::Get(n);
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->indices.empty());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        // This has to pass before the triangle loop below, which uses the indices unchecked; a
        // failed ASSERT leaves the test at once.
        for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
        for (const auto& v : m->vertices) {
            ASSERT_NEAR(v.normal.Magnitude(), 1.f, 1e-3f);
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(v.position[k], m->boundsMin[k] - 1e-5f);
                ASSERT_LE(v.position[k], m->boundsMax[k] + 1e-5f);
            }
        }
        int wrong = 0;
        for (size_t t = 0; t < m->indices.size(); t += 3) {
            const auto& a = m->vertices[m->indices[t]];
            const auto& b = m->vertices[m->indices[t + 1]];
            const auto& c = m->vertices[m->indices[t + 2]];
            Vec3 face = Vec3::Cross(b.position - a.position, c.position - a.position);
            // The cross product's length is twice the triangle's area, so this rejects areas of
            // 5e-10 or less.
            ASSERT_GT(face.Magnitude(), 1e-9f) << "degenerate triangle " << t / 3;
            Vec3 avg = a.normal + b.normal + c.normal;
            // Only the sign matters, so neither vector is normalised. Zero counts as wrong too, as
            // when the three normals cancel out.
            if (Vec3::Dot(face, avg) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "triangles wound against their normals";
    }
}

TEST(MeshLibrary, PrimitiveSizesAndPivots) {
    struct Case { const char* name; Vec3 min, max; };
    const Case cases[] = {
        {"box", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
        {"sphere", {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
        {"capsule", {-.5f, -1, -.5f}, {.5f, 1, .5f}},
        {"cylinder", {-.5f, -1, -.5f}, {.5f, 1, .5f}},
        {"plane", {-.5f, 0, -.5f}, {.5f, 0, .5f}},
        {"quad", {-.5f, -.5f, 0}, {.5f, .5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh* m = Meshes::Get(c.name);
        ASSERT_NE(m, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->boundsMin[k], c.min[k], 0.02f);
            EXPECT_NEAR(m->boundsMax[k], c.max[k], 0.02f);
        }
    }
    // Props stand on the ground at their pivot.
    for (const char* n : {"wall", "building", "tree", "tower", "humanoid", "barrier"}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(Meshes::Get(n)->boundsMin.y, 0.f, 0.02f);
    }
    EXPECT_NEAR(Meshes::Get("humanoid")->boundsMax.y, 1.8f, 0.05f);
    // Weapons point their barrel along +z from the grip.
    for (const char* n : {"pistol", "rifle", "shotgun", "sniper", "rocketlauncher", "knife"}) {
        SCOPED_TRACE(n);
        const Mesh* m = Meshes::Get(n);
        // Extents are measured from the grip at the origin: a weapon reaching 0.03 to the side
        // must reach beyond 0.06 forward.
        EXPECT_GT(m->boundsMax.z, 2.f * std::fabs(m->boundsMax.x));
    }
}

TEST(MeshLibrary, UnknownNameAndReplacementKeepAddress) {
    EXPECT_EQ(Meshes::Get("no-such-mesh"), nullptr);
    render::MeshBuilder b("test.custom");
    b.Box({}, {1, 2, 3});
    const Mesh* first = Meshes::Add(b.Build());
    ASSERT_NE(first, nullptr);
    // Box takes a centre and full sizes, so a height of 2 around the origin tops out at 1. This
    // must be read before the second Add, which overwrites the same mesh.
    EXPECT_NEAR(first->boundsMax.y, 1.f, 1e-5f);
    render::MeshBuilder b2("test.custom");
    b2.Box({}, {4, 4, 4});
    const Mesh* second = Meshes::Add(b2.Build());
    EXPECT_EQ(first, second);
    // The address stays the same, so a higher version is what tells a holder of the pointer that
    // the contents changed.
    EXPECT_GT(second->version, 1u);
    EXPECT_NEAR(second->boundsMax.y, 2.f, 1e-5f);
}

TEST(MeshColor, PackRoundTrip) {
    EXPECT_EQ(render::PackColor({1, 0, 0, 1}), 0xFF0000FFu);
    // Half alpha is 127.5 of 255 and rounds up to 128, or 0x80; truncating would give 0x7F.
    EXPECT_EQ(render::PackColor({0, 0, 1, 0.5f}), 0x80FF0000u);
    EXPECT_EQ(render::PackColor({2, -1, 0, 1}), 0xFF0000FFu);  // clamped
    eng::Color c = render::UnpackColor(0x80FF0000u);
    EXPECT_NEAR(c.b, 1.f, 1e-3f);
    EXPECT_NEAR(c.a, 128.f / 255.f, 1e-3f);
}

}  // namespace
