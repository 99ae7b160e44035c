// Ragdolls built from named limbs, the pose copy and pushes; physics components authored in data.
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "platform/engine/alloc_counter.h"
#include "platform/engine/scene.h"

using namespace phystest;

namespace {

class RagdollTest : public PhysicsTest {
protected:
    // Root / Hips / Spine / Head, each limb 0.5 m above the last.
    GameObject* Skeleton(const std::string& name, Vec3 at) {
        GameObject* root = Obj(name, at);
        GameObject* hips = Obj("Hips", at + Vec3{0, 1, 0}, 0, root->transform());
        GameObject* spine = Obj("Spine", at + Vec3{0, 1.5f, 0}, 0, hips->transform());
        Obj("Head", at + Vec3{0, 2, 0}, 0, spine->transform());
        return root;
    }
    std::vector<LimbSpec> Limbs() {
        LimbSpec hips{"Hips", "", LimbShape::Box, {0, 0.2f, 0}, {0.4f, 0.4f, 0.3f}};
        LimbSpec spine{"Hips/Spine", "Hips", LimbShape::Capsule, {0, 0.25f, 0}, {0.3f, 0.5f, 0.3f}, 0.15f};
        LimbSpec head{"Hips/Spine/Head", "Hips/Spine", LimbShape::Sphere, {0, 0.15f, 0}, {}, 0.15f};
        return {hips, spine, head};
    }
};

TEST_F(RagdollTest, LimbsStayJoinedWhileTheyFall) {
    Ground();
    GameObject* root = Skeleton("Dead", {0, 0, 0});
    Ragdoll* rd = RagdollBuilder::Build(root, Limbs());
    ASSERT_EQ(rd->bodies.size(), 3u);
    EXPECT_EQ(root->transform()->Find("Hips/Spine")->gameObject()->GetComponent<CharacterJoint>()->connectedBody.get(),
              rd->bodies[0].get());
    EXPECT_EQ(root->transform()->Find("Hips")->gameObject()->GetComponent<CharacterJoint>(), nullptr);
    rd->Push({2, 0, 0}, root->transform()->Find("Hips/Spine/Head")->position());
    Frames(240);
    Vec3 hips = root->transform()->Find("Hips")->position();
    Vec3 spine = root->transform()->Find("Hips/Spine")->position();
    Vec3 head = root->transform()->Find("Hips/Spine/Head")->position();
    EXPECT_LT(head.y, 1.f) << "fell over";
    EXPECT_GT(head.y, -0.1f) << "on the ground, not through it";
    EXPECT_NEAR(Vec3::Distance(hips, spine), 0.5f, 0.1f);
    EXPECT_NEAR(Vec3::Distance(spine, head), 0.5f, 0.1f);
}

// A pooled ragdoll: taken out of the fight and back for the next death, its joints are rebuilt
// (in their old storage) and hold the limbs together again, and the toggle takes nothing from
// the heap once warm.
TEST_F(RagdollTest, APooledRagdollComesBackJoinedWithoutTheHeap) {
    Ground();
    GameObject* root = Skeleton("Dead", {0, 0, 0});
    Ragdoll* rd = RagdollBuilder::Build(root, Limbs());
    GameObject* pose = Skeleton("Pose", {0, 0, 0});
    uint64_t warmAllocs = 0;
    for (int life = 0; life < 4; ++life) {
        const uint64_t before = AllocCounter::Allocations();
        root->SetActive(true);
        rd->CopyPose(pose->transform());
        rd->Push({2, 0, 0}, root->transform()->Find("Hips/Spine/Head")->position());
        Frames(1);
        if (life >= 2) warmAllocs += AllocCounter::Allocations() - before;
        Frames(179);
        Vec3 hips = root->transform()->Find("Hips")->position();
        Vec3 spine = root->transform()->Find("Hips/Spine")->position();
        Vec3 head = root->transform()->Find("Hips/Spine/Head")->position();
        EXPECT_LT(head.y, 1.f) << "fell over, life " << life;
        EXPECT_NEAR(Vec3::Distance(hips, spine), 0.5f, 0.1f) << "life " << life;
        EXPECT_NEAR(Vec3::Distance(spine, head), 0.5f, 0.1f) << "life " << life;
        const uint64_t off = AllocCounter::Allocations();
        root->SetActive(false);
        if (life >= 2) warmAllocs += AllocCounter::Allocations() - off;
    }
    EXPECT_EQ(warmAllocs, 0u);
}

// The first time a crowd of ragdolls lands at once, Bullet's solver grows its work lists in the
// middle of the step; with the room reserved at the level's load (the pool's warm-up does it)
// the landing takes nothing from the heap.
TEST_F(RagdollTest, AFirstCrowdOfRagdollsLandsWithoutTheHeapOnceItsRoomIsReserved) {
    constexpr int kRagdolls = 40;  // 120 bodies, 80 joints: lists well past the recycled block sizes
    for (bool reserved : {false, true}) {
        world.reset();
        world = std::make_unique<World>();
        world->AddSystem(std::make_unique<PhysicsSystem>());
        Box("Ground", {0, -0.5f, 0}, {80, 1, 80});
        for (int i = 0; i < kRagdolls; ++i) {
            GameObject* root = Skeleton("Dead" + std::to_string(i), {float(i % 8) * 2.f - 8.f, 0, float(i / 8) * 2.f - 5.f});
            RagdollBuilder::Build(root, Limbs());
        }
        if (reserved) Physics::ReserveSimulation(3 * kRagdolls, 2 * kRagdolls);
        Frames(1);  // bodies and joints enter the world
        const uint64_t before = Physics::LibraryAllocations();
        Frames(90);  // falling, landing, settling
        const uint64_t taken = Physics::LibraryAllocations() - before;
        if (reserved) EXPECT_EQ(taken, 0u) << "the landing grew Bullet's lists";
        else EXPECT_GT(taken, 0u) << "the case without room must show the growth this guards against";
    }
}

// A limb's joint holds it within the limits as authored: the twist range about `axis` with its
// sign (low and high are the child's turn against its parent), swing1 about `swingAxis`, swing2
// about the third axis. A pooled ragdoll's next life starts in another pose (the dying enemy's),
// and the limits stay where they were authored, not around that pose.
TEST_F(RagdollTest, AJointHoldsItsLimbAtTheAuthoredLimitsInEveryLife) {
    struct Case {
        const char* what;
        float low, high;  // twist limits, degrees
        Vec3 torque;      // N m, world (the parent stays unturned)
        Vec3 about;
        float limit;  // degrees the limb should stop at
    };
    constexpr float kSwing1 = 50, kSwing2 = 20;
    const Case cases[] = {
        {"twist up to high", -60, 20, {0.1f, 0, 0}, {1, 0, 0}, 20},
        {"twist down to low", -60, 20, {-0.1f, 0, 0}, {1, 0, 0}, -60},
        {"twist down to a low past the half turn, held at the half turn", -200, 20, {-0.1f, 0, 0}, {1, 0, 0}, -180},
        {"swing1 about the swing axis", -60, 20, {0, 0.1f, 0}, {0, 1, 0}, kSwing1},
        {"swing2 about the third axis", -60, 20, {0, 0, -0.1f}, {0, 0, 1}, -kSwing2},
    };
    for (const Case& c : cases) {
        GameObject* upper = Obj("Upper", {0, 5, 0});
        upper->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        auto* upperBody = upper->AddComponent<Rigidbody>();
        upperBody->isKinematic = true;
        GameObject* lower = Obj("Lower", {0, 4.8f, 0}, 0, upper->transform());
        auto* cap = lower->AddComponent<CapsuleCollider>();
        cap->radius = 0.05f;
        cap->height = 0.4f;
        cap->center = {0, -0.2f, 0};
        auto* body = lower->AddComponent<Rigidbody>();
        body->useGravity = false;
        auto* joint = lower->AddComponent<CharacterJoint>();
        joint->connectedBody = upperBody;
        joint->lowTwistLimit = c.low;
        joint->highTwistLimit = c.high;
        joint->swing1Limit = kSwing1;
        joint->swing2Limit = kSwing2;
        for (int life = 0; life < 2; ++life) {
            if (life == 1) {  // back from the pool, half-way to the limit
                lower->SetActive(false);
                lower->transform()->setLocalPosition({0, -0.2f, 0});
                lower->transform()->setLocalRotation(Quat::AngleAxis(c.limit * 0.5f, c.about));
                lower->SetActive(true);
            }
            for (int f = 0; f < 120; ++f) {
                body->AddTorque(c.torque);
                Frames(1);
            }
            const Quat q = lower->transform()->localRotation();
            const float turned = 2.f * std::atan2(q.x * c.about.x + q.y * c.about.y + q.z * c.about.z, q.w) * eng::kRad2Deg;
            EXPECT_NEAR(std::remainder(turned - c.limit, 360.f), 0.f, 4.f) << c.what << ", life " << life << ": at " << turned;
            EXPECT_LT(Vec3::Distance(lower->transform()->position(), {0, 4.8f, 0}), 0.02f) << c.what << ": stays on its anchor";
        }
        Destroy(upper);
        Frames(1);
    }
}

TEST_F(RagdollTest, CopyPoseMatchesChildrenByName) {
    GameObject* enemy = Skeleton("Enemy", {5, 0, 2});
    enemy->transform()->setRotation(Quat::Euler(0, 90, 0));
    enemy->transform()->Find("Hips/Spine")->setLocalRotation(Quat::Euler(30, 0, 0));
    GameObject* rag = Skeleton("Rag", {0, 0, 0});
    Obj("Extra", {0, 0, 0}, 0, rag->transform());  // no counterpart: left alone
    Ragdoll* rd = RagdollBuilder::Build(rag, Limbs());
    rd->CopyPose(enemy->transform());
    EXPECT_EQ(rag->transform()->position(), Vec3(5, 0, 2));
    EXPECT_EQ(rag->transform()->Find("Hips/Spine/Head")->position(), enemy->transform()->Find("Hips/Spine/Head")->position());
    // Simulation continues from the copied pose.
    Frames(2);
    EXPECT_LT(Vec3::Distance(rag->transform()->Find("Hips")->position(), enemy->transform()->Find("Hips")->position()),
              0.05f);
}

TEST_F(RagdollTest, PhysicsComponentsLoadFromSceneFiles) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("corventa_phys_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "build.json") << R"({"scenes": ["Arena"]})";
    std::ofstream(dir / "scenes/Arena.json") << R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]},
      {"name": "Crate", "layer": 8, "position": [0, 3, 0], "components": [
        {"type": "BoxCollider", "fields": {"center": [0, 0, 0], "size": [1, 1, 1]}},
        {"type": "Rigidbody", "fields": {"mass": 3, "drag": 0.5, "constraints": "FreezeRotation"}}]},
      {"name": "Wall", "components": [{"type": "MeshCollider", "fields": {
        "boxes": [{"center": [5, 1, 0], "size": [1, 2, 4]}]}}]},
      {"name": "Player", "position": [-5, 0, 0], "components": [
        {"type": "CharacterController", "fields": {"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}}]}
    ]})";
    Content::SetDir(dir.string());
    BuildList::Reload();
    ASSERT_TRUE(world->LoadSceneNow("Arena"));
    auto* rb = world->Find("Crate")->GetComponent<Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->mass, 3);
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeRotation);
    Frames(120);
    EXPECT_NEAR(world->Find("Crate")->transform()->position().y, 0.5f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, &hit));
    EXPECT_EQ(hit.gameObject()->name, "Wall");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
    fs::remove_all(dir);
}

}  // namespace
