// Ray casts, sphere casts and overlaps: shapes, masks, triggers and what a query sees.
#include "fixture.h"

using namespace phystest;

namespace {

struct RayCase {
    const char* name;
    Vec3 origin, dir;
    // The two negative values differ: -1 expects a miss over the full 100 m, -2 a miss because the
    // ray is cut to 8.9 m.
    float distance;  // expected hit distance, < 0 for a miss
    Vec3 normal;
};

// Four shapes stand 10 m from the origin at height 1, one along each horizontal axis direction, so
// a ray from {0, 1, 0} meets one at a time. The mesh stands off the axes. All five are on layer 0,
// and tests here count on both the spacing and the number.
class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Box("Box", {0, 1, 10}, {2, 2, 2});                    // faces at z = 9 and 11
        Sphere("Ball", {10, 1, 0}, 0.5f);
        Capsule("Pill", {-10, 1, 0}, 0.5f, 2.f);              // y from 0 to 2
        auto* turned = Box("Turned", {0, 1, -10}, {2, 2, 2});
        turned->transform()->setRotation(Quat::Euler(0, 45, 0));
        auto* mesh = Obj("Ramp", {20, 0, 20})->AddComponent<MeshCollider>();
        // The box is raised by half its height, so the mesh spans y 0 to 1 and a ray from y = 5
        // meets its top after 4 m.
        mesh->AddBox({0, 0.5f, 0}, {4, 1, 4});
    }
};

TEST_F(QueryTest, RaysHitEachShapeAtItsSurface) {
    // Half the diagonal of the turned box's 2 x 2 footprint. At 45 degrees its nearest edge lies
    // at z = -10 + 1.414, so the ray travels 8.586 m. It lands on the edge shared by two faces,
    // and the expected normal is that of the face towards -x.
    const float s2 = std::sqrt(2.f);
    const RayCase cases[] = {
        {"box front", {0, 1, 0}, {0, 0, 1}, 9, {0, 0, -1}},
        {"box from above", {0, 5, 10}, {0, -1, 0}, 3, {0, 1, 0}},
        {"sphere", {0, 1, 0}, {1, 0, 0}, 9.5f, {-1, 0, 0}},
        {"capsule side", {0, 1, 0}, {-1, 0, 0}, 9.5f, {1, 0, 0}},
        {"capsule cap", {-10, 5, 0}, {0, -1, 0}, 3, {0, 1, 0}},
        {"rotated box corner", {0, 1, 0}, {0, 0, -1}, 10 - s2, {-1 / s2, 0, 1 / s2}},
        {"mesh top", {20, 5, 20}, {0, -1, 0}, 4, {0, 1, 0}},
        {"miss above", {0, 10, 0}, {0, 0, 1}, -1, {}},
        {"short of the box", {0, 1, 0}, {0, 0, 1}, -2, {}},
    };
    for (const RayCase& c : cases) {
        RaycastHit hit;
        // The box front is 9 m away, so 8.9 m stops just short of it.
        float maxD = c.distance == -2 ? 8.9f : 100.f;
        bool got = Physics::Raycast(c.origin, c.dir, &hit, maxD);
        if (c.distance < 0) {
            EXPECT_FALSE(got) << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3) << c.name;
        // The directions in the table have unit length, so distance times direction gives the hit
        // point directly.
        EXPECT_LT((hit.point - (c.origin + c.dir * c.distance)).Magnitude(), 1e-3) << c.name;
        EXPECT_LT((hit.normal - c.normal).Magnitude(), 1e-3) << c.name;
        EXPECT_EQ(hit.transform(), hit.collider->transform()) << c.name;
    }
}

TEST_F(QueryTest, RayStartingInsideAColliderIgnoresItAndHitsTheNext) {
    // The ray starts at the centre of Box. The wall's near face is at 14 - 0.5 = 13.5, hence 3.5 m
    // from z = 10.
    Box("Wall", {0, 1, 14}, {2, 2, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 10}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.gameObject()->name, "Wall");
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3);
}

TEST_F(QueryTest, LayerMasksSelectWhatIsHit) {
    Box("Near", {0, 1, 5}, {1, 1, 1}, 8);
    Box("Ignored", {0, 1, 3}, {1, 1, 1}, Physics::kIgnoreRaycastLayer);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_EQ(hit.gameObject()->name, "Near") << "the default mask skips the Ignore Raycast layer";
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 100, Physics::kAllLayers));
    EXPECT_EQ(hit.gameObject()->name, "Ignored");
    // Bit 0 alone selects layer 0, so the ray passes through both nearer boxes and reaches the one
    // from SetUp.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 100, 1 << 0));
    EXPECT_EQ(hit.gameObject()->name, "Box");
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 100, 1 << 9));
    std::vector<RaycastHit> all;
    EXPECT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, all, 100, 1 << 8), 1);
    std::vector<Collider*> over;
    // The sphere reaches z = 8, short of Box at 9. What it does touch is on other layers, so this
    // mask finds nothing.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 5}, 3, over, 1 << 0), 0);
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 5}, 3, over, 1 << 8), 1);
    EXPECT_FALSE(Physics::SphereCast({0, 1, 0}, 0.2f, {0, 0, 1}, &hit, 100, 1 << 9));
    EXPECT_TRUE(Physics::SphereCast({0, 1, 0}, 0.2f, {0, 0, 1}, &hit, 100, 1 << 8));
}

// Every query, with a trigger in front of a solid box: which one it reports.
TEST_F(QueryTest, TriggerHandlingOfEveryQuery) {
    Box("Zone", {0, 1, 5}, {2, 2, 2}, 0, true);
    struct Mode {
        QueryTriggerInteraction q;
        bool global;
        bool hitsTrigger;
    };
    // The two explicit modes are paired with the opposite global setting, which shows that they
    // override it; UseGlobal is tried with both values.
    const Mode modes[] = {{QueryTriggerInteraction::Collide, false, true},
                          {QueryTriggerInteraction::Ignore, true, false},
                          {QueryTriggerInteraction::UseGlobal, true, true},
                          {QueryTriggerInteraction::UseGlobal, false, false}};
    for (const Mode& m : modes) {
        Physics::queriesHitTriggers = m.global;
        std::string first = m.hitsTrigger ? "Zone" : "Box";
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 100, Physics::kDefaultRaycastLayers, m.q));
        EXPECT_EQ(hit.gameObject()->name, first) << "Raycast";
        std::vector<RaycastHit> all;
        Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, all, 100, Physics::kDefaultRaycastLayers, m.q);
        EXPECT_EQ(all.size(), m.hitsTrigger ? 2u : 1u) << "RaycastAll";
        ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.3f, {0, 0, 1}, &hit, 100, Physics::kDefaultRaycastLayers, m.q));
        EXPECT_EQ(hit.gameObject()->name, first) << "SphereCast";
        std::vector<Collider*> over;
        // The sphere lies wholly inside the zone, far from Box, so the count is the trigger or
        // nothing.
        Physics::OverlapSphere({0, 1, 5}, 0.5f, over, Physics::kAllLayers, m.q);
        EXPECT_EQ(over.size(), m.hitsTrigger ? 1u : 0u) << "OverlapSphere";
        EXPECT_EQ(Physics::CheckSphere({0, 1, 5}, 0.5f, Physics::kDefaultRaycastLayers, m.q), m.hitsTrigger)
            << "CheckSphere";
    }
}

TEST_F(QueryTest, RaycastAllListsEverythingNearestFirst) {
    // Created far before near, and both after Box, so a list in creation order would fail the
    // checks below.
    Box("Far", {0, 1, 30}, {2, 2, 2});
    Box("Near", {0, 1, 4}, {2, 2, 2});
    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, hits, 100), 3);
    EXPECT_EQ(hits[0].gameObject()->name, "Near");
    EXPECT_EQ(hits[1].gameObject()->name, "Box");
    EXPECT_EQ(hits[2].gameObject()->name, "Far");
    EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(QueryTest, SphereCastAndOverlapMeasureFromTheSphere) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, &hit, 100));
    // The distance is how far the centre travels: the face at 9 less the radius 0.5. The hit point
    // is on the face itself.
    EXPECT_NEAR(hit.distance, 8.5f, 0.02f) << "the centre stops half a metre before the face";
    EXPECT_NEAR(hit.point.z, 9, 0.02f);
    EXPECT_NEAR(hit.normal.z, -1, 0.02f);
    // A sphere passing beside the box by less than its radius still hits it.
    EXPECT_TRUE(Physics::SphereCast({1.3f, 1, 0}, 0.5f, {0, 0, 1}, &hit, 100));
    // The box ends at x = 1. From 1.3 the sphere reaches in to 0.8 and clips it; from 1.6 it
    // reaches 1.1 and passes.
    EXPECT_FALSE(Physics::SphereCast({1.6f, 1, 0}, 0.5f, {0, 0, 1}, &hit, 15));
    // Overlapping at the start: that collider is not reported.
    EXPECT_FALSE(Physics::SphereCast({0, 1, 10}, 0.5f, {0, 0, 1}, &hit, 5));

    std::vector<Collider*> over;
    // 8.6 + 0.5 = 9.1 goes just past the face at 9, while 8.4 + 0.5 = 8.9 below falls short.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 8.6f}, 0.5f, over), 1) << "touching the face";
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 8.4f}, 0.5f, over), 0);
    EXPECT_EQ(Physics::OverlapSphere({10, 1, 0}, 0.1f, over), 1) << "inside the ball";
    // The sphere's lowest point is 1.95, just under the cap's top at 2. The mesh check works
    // alike: 0.95 against a top at 1.
    EXPECT_EQ(Physics::OverlapSphere({-10, 2.2f, 0}, 0.25f, over), 1) << "on the capsule's cap";
    EXPECT_EQ(Physics::OverlapSphere({20, 1.2f, 20}, 0.25f, over), 1) << "on the mesh's top";
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 60.f, over), 5);
}

TEST_F(QueryTest, QueriesSeeObjectsMovedSinceTheLastStep) {
    // Lets the physics side take in the starting positions, so the moves below are changes it has
    // not yet stepped over.
    Frames(2);
    GameObject* box = world->Find("Box");
    box->transform()->setPosition({0, 1, 5});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit));
    EXPECT_NEAR(hit.distance, 4, 1e-3);
    // A parent moved with a local setter moves its child collider too.
    GameObject* holder = Obj("Holder", {0, 0, 0});
    auto* child = Obj("Child", {0, 50, 0}, 0, holder->transform())->AddComponent<SphereCollider>();
    child->radius = 1;
    // Carries the child from x = 0 to 20 while it stays at height 50. From y = 60 the ray meets
    // its top after 10 minus the radius, so each radius tried below gives its own distance: 9, 8,
    // 7, 6.
    holder->transform()->setLocalPosition({20, 0, 0});
    ASSERT_TRUE(Physics::Raycast({20, 60, 0}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.gameObject()->name, "Child");
    EXPECT_NEAR(hit.distance, 9, 1e-3);
    // Shape fields edited in code count at once after SyncTransforms, else from the next frame
    // (or the next query after anything moved).
    child->radius = 2;
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({20, 60, 0}, {0, -1, 0}, &hit));
    EXPECT_NEAR(hit.distance, 8, 1e-3);
    child->radius = 3;
    Frames(1);
    ASSERT_TRUE(Physics::Raycast({20, 60, 0}, {0, -1, 0}, &hit));
    EXPECT_NEAR(hit.distance, 7, 1e-3);
    child->radius = 4;
    // The value is the same as before; the act of setting it is enough to make the next query pick
    // up the new radius.
    holder->transform()->setLocalPosition({20, 0, 0});  // something moved: the query looks again
    ASSERT_TRUE(Physics::Raycast({20, 60, 0}, {0, -1, 0}, &hit));
    EXPECT_NEAR(hit.distance, 6, 1e-3);
    // Disabled or deactivated colliders are not hit.
    child->setEnabled(false);
    EXPECT_FALSE(Physics::Raycast({20, 60, 0}, {0, -1, 0}, &hit, 20));
    // Enabled again first, so that the next miss can come only from the inactive parent.
    child->setEnabled(true);
    holder->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({20, 60, 0}, {0, -1, 0}, &hit, 20));
}

TEST_F(QueryTest, StoredHitsGoEmptyWhenTheColliderIsDestroyed) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit));
    Destroy(world->Find("Box"));
    // The frame lets the destruction complete before the stored hit is looked at.
    Frames(1);
    // The stored hit must not keep a dangling pointer: its collider reads as empty, and
    // transform() returns null instead of reaching into the destroyed object.
    EXPECT_FALSE(hit.collider);
    EXPECT_EQ(hit.transform(), nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, 20));
}

// Apart from the one bad value, each call is aimed at Box and would find it, so a miss here comes
// from the argument being refused: zero direction, NaN direction, negative distance, NaN radius.
TEST_F(QueryTest, BadArgumentsReturnNoHit) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 0}, &hit));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {NAN, 0, 1}, &hit));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, &hit, -1));
    std::vector<Collider*> over;
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 10}, NAN, over), 0);
}

}  // namespace
