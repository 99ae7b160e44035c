// A dead soldier's ragdoll from the content prefab: it falls, comes to rest and sleeps within its
// life, and a blast wakes it again.
#include "game_fixture.h"
#include "enemy/ragdoll_settings.h"
#include "platform/physics/physics.h"
#include "platform/physics/ragdoll.h"

namespace {

using testing_support::GameTest;

int SleepingLimbs(const phys::Ragdoll* rd) {
    int n = 0;
    for (const auto& r : rd->bodies)
        if (const phys::Rigidbody* b = r.get(); b && b->IsSleeping()) ++n;
    return n;
}

TEST_F(GameTest, ARagdollSleepsOnceAtRestAndABlastWakesIt) {
    Ground();
    phys::Physics::IgnoreLayerCollision(13, 13, true);
    eng::GameObject* rag = Spawn("EnemyRagdoll", {0, 0, 0});
    ASSERT_NE(rag, nullptr);
    auto* rd = rag->GetComponent<phys::Ragdoll>();
    auto* rs = rag->GetComponent<Corventa::AI::RagdollSettings>();
    ASSERT_TRUE(rd && rs);
    rs->lifeTime = 10.f;
    Step(1);
    rs->UpdateTransform(nullptr, nullptr, nullptr, false);
    rd->Push({0, 0, 30}, rag->transform()->Find("Hips/Spine")->position() + eng::Vec3{0, 0.4f, 0});
    const int limbs = int(rd->bodies.size());
    ASSERT_GT(limbs, 5);

    // Still falling in the first moments: nothing sleeps mid-air or at the first touch.
    StepSeconds(rs->settleAfter * 0.9f);
    EXPECT_EQ(SleepingLimbs(rd), 0);
    const float hipsEarly = rag->transform()->Find("Hips")->position().y;

    StepSeconds(2.5f);
    EXPECT_EQ(SleepingLimbs(rd), limbs) << "at rest on the ground by now";
    const eng::Vec3 restHips = rag->transform()->Find("Hips")->position();
    EXPECT_LT(restHips.y, hipsEarly + 0.05f);
    EXPECT_LT(restHips.y, 0.5f) << "lying down, not standing";
    StepSeconds(0.5f);
    EXPECT_EQ(rag->transform()->Find("Hips")->position(), restHips) << "asleep means still";

    rd->AddExplosionForce(400.f, restHips + eng::Vec3{0.5f, -0.5f, 0}, 5.f);
    Step(3);
    EXPECT_EQ(SleepingLimbs(rd), 0) << "a blast wakes every limb";
    EXPECT_NE(rag->transform()->Find("Hips")->position(), restHips);
}

}  // namespace
