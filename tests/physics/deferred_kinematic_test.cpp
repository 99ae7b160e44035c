// A kinematic figure (a soldier's hit boxes on animated bones) that nothing in the simulation
// could meet is left out of Bullet's updates; shots and blasts must still find every part where
// it is now, and a falling body that arrives must meet it where it is now.
#include <initializer_list>

#include "tests/physics/fixture.h"

using namespace phystest;

namespace {

class DeferredKinematicTest : public PhysicsTest {
protected:
    static constexpr int kFigureLayer = 5, kPartLayer = 6;

    // Root with a kinematic rigidbody; a chest box on a bone and a head ball on the bone above.
    void SetUp() override {
        PhysicsTest::SetUp();
        Ground();
        root = Obj("Figure", {0, 0, 0}, kFigureLayer);
        root->AddComponent<Rigidbody>()->isKinematic = true;
        chest = Obj("Chest", {0, 1.2f, 0}, kPartLayer, root->transform());
        chest->AddComponent<BoxCollider>()->size = {0.5f, 0.6f, 0.3f};
        head = Obj("Head", {0, 0.5f, 0}, kPartLayer, chest->transform());
        head->AddComponent<SphereCollider>()->radius = 0.15f;
    }
    uint64_t Deferred() const { return PhysicsSystem::Current()->stats().bodiesDeferred; }
    // Walks the figure along x and swings the head bone sideways, the way animation does.
    void Walk(int frames) {
        for (int i = 0; i < frames; ++i) {
            root->transform()->setPosition(root->transform()->position() + Vec3{0.05f, 0, 0});
            swing += 0.1f;
            head->transform()->setLocalPosition({0.3f * std::sin(swing), 0.5f, 0});
            Frames(1);
        }
    }
    // What a shot along +z at height y and world x hits, by name ("" for nothing).
    std::string ShotAt(float x, float y) {
        RaycastHit hit;
        if (!Physics::Raycast({x, y, -5}, {0, 0, 1}, &hit, 10, (1 << 0) | (1 << kPartLayer))) return "";
        return hit.gameObject()->name;
    }
    struct Shot {
        const char* what;
        float x, y;
        const char* hits;  // "" for nothing
    };
    void ExpectShots(std::initializer_list<Shot> shots) {
        for (const Shot& k : shots) EXPECT_EQ(ShotAt(k.x, k.y), k.hits) << k.what;
    }

    GameObject* root = nullptr;
    GameObject* chest = nullptr;
    GameObject* head = nullptr;
    float swing = 0;
};

TEST_F(DeferredKinematicTest, ShotsAndBlastsFindThePartsWhereTheyAreNow) {
    Walk(70);
    ASSERT_GT(Deferred(), 0u) << "with nothing to meet, Bullet should be spared the figure";
    const Vec3 h = head->transform()->position();
    const Vec3 c = chest->transform()->position();
    ASSERT_GT(h.x, 3.f);
    ExpectShots({
        {"the head where it swung", h.x, h.y, "Head"},
        {"beside the head", h.x + 0.3f, h.y, ""},
        {"the chest", c.x, c.y, "Chest"},
        {"where the figure started", 0.f, 1.2f, ""},
    });
    // A blast between queries measures from the part where it is now.
    std::vector<Collider*> found;
    ASSERT_EQ(Physics::OverlapSphere(h + Vec3{0, 0.4f, 0}, 0.3f, found, 1 << kPartLayer), 1);
    EXPECT_EQ(found[0]->gameObject(), head);
    EXPECT_NEAR(Vec3::Distance(found[0]->ClosestPoint(h + Vec3{0, 0.4f, 0}), h), 0.15f, 1e-3f);
    // Bounds read without a query are the present ones too.
    Walk(3);
    Vec3 mn, mx;
    chest->GetComponent<BoxCollider>()->GetBounds(&mn, &mx);
    EXPECT_NEAR((mn.x + mx.x) * 0.5f, chest->transform()->position().x, 1e-4f);
}

// Rays far from the figure leave its parts as they were; a ray must then neither hit a part where
// it was last brought up nor miss it where it is, and every other query sees it where it is.
TEST_F(DeferredKinematicTest, RaysFarAwayLeaveThePartsBehindWithoutLosingThem) {
    Walk(5);
    const Vec3 oldChest = chest->transform()->position();
    ASSERT_EQ(ShotAt(oldChest.x, oldChest.y), "Chest");
    for (int i = 0; i < 120; ++i) {
        Walk(1);
        ASSERT_EQ(ShotAt(-30.f, 1.2f), "") << "a shot far behind the figure";
    }
    const Vec3 c = chest->transform()->position();
    ASSERT_GT(c.x - oldChest.x, 5.f) << "out of reach of a shot where it was";
    ExpectShots({
        {"where the chest was when last brought up", oldChest.x, oldChest.y, ""},
        {"where the chest is", c.x, c.y, "Chest"},
    });
    // A far ray, then in the same frame a blast and a bounds read: both see the present.
    Walk(2);
    ASSERT_EQ(ShotAt(-30.f, 1.2f), "");
    const Vec3 h = head->transform()->position();
    std::vector<Collider*> found;
    ASSERT_EQ(Physics::OverlapSphere(h + Vec3{0, 0.4f, 0}, 0.3f, found, 1 << kPartLayer), 1);
    EXPECT_EQ(found[0]->gameObject(), head);
    Walk(1);
    ASSERT_EQ(ShotAt(-30.f, 1.2f), "");
    Vec3 mn, mx;
    chest->GetComponent<BoxCollider>()->GetBounds(&mn, &mx);
    EXPECT_NEAR((mn.x + mx.x) * 0.5f, chest->transform()->position().x, 1e-4f);
}

TEST_F(DeferredKinematicTest, ABodyThatArrivesLandsOnTheFigureWhereItIsNow) {
    Walk(70);
    const Vec3 c = chest->transform()->position();
    ASSERT_EQ(ShotAt(c.x, c.y), "Chest");  // the query side is brought up, Bullet's is not yet
    // Dropped over the chest box's top (y 1.5), clear of the head (swung to +0.2) and of where
    // the box was: it must rest on the box, not fall through to the ground.
    ASSERT_GT(head->transform()->position().x, c.x + 0.15f);
    GameObject* ball = Obj("Ball", {c.x - 0.12f, 3, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.1f;
    ball->AddComponent<Rigidbody>();
    Frames(1);
    const uint64_t whileFalling = Deferred();
    Frames(45);
    EXPECT_EQ(Deferred(), whileFalling) << "a dynamic body on a layer the figure meets: no deferral";
    EXPECT_NEAR(ball->transform()->position().y, 1.6f, 0.05f);
    EXPECT_NEAR(ball->transform()->position().x, c.x - 0.12f, 0.05f) << "on the box's top";
    // With the ball gone the figure is spared again.
    Destroy(ball);
    Walk(5);
    EXPECT_GT(Deferred(), whileFalling);
}

TEST_F(DeferredKinematicTest, ATriggerThatHearsSeesTheFigureArrive) {
    Walk(20);
    // A heard trigger zone ahead of the walking figure: it must report the parts entering.
    GameObject* zone = Box("Zone", {3, 1.2f, 0}, {1, 3, 1}, 0, true)->gameObject();
    auto* probe = zone->AddComponent<Probe>();
    Walk(60);
    EXPECT_GE(probe->Count("enter Chest"), 1);
}

}  // namespace
