// A dead soldier's ragdoll from the content prefab: it falls, comes to rest and sleeps within its
// life, and a blast wakes it again.
#include <string>

#include "game_fixture.h"
#include "enemy/ragdoll_settings.h"
#include "platform/animation/animator.h"
#include "platform/animation/clip.h"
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

// A soldier dies in whatever pose its animations hold, and the pooled ragdoll takes that pose.
// Its joints are measured from the ragdoll's authored rest pose, so every pose the soldier's
// controller can play must lie within their limits: a limb outside would be kicked back by the
// solver at the first step and flail for the rest of the corpse's life.
TEST_F(GameTest, EveryPoseASoldierCanDieInLiesWithinItsRagdollsJointLimits) {
    const auto controller = anim::AnimatorController::Load("enemy_soldier");
    ASSERT_TRUE(controller);
    std::vector<std::pair<std::string, const anim::AnimationClip*>> clips;
    for (const anim::Layer& layer : controller->layers)
        for (const anim::State& state : layer.states) {
            if (state.clip) clips.emplace_back(state.name, state.clip);
            for (const anim::BlendClip& b : state.blend) clips.emplace_back(state.name, b.clip);
        }
    ASSERT_GT(clips.size(), 10u);

    phys::Physics::IgnoreLayerCollision(13, 13, true);  // as in the game: limbs meet only the world
    eng::GameObject* rag = Spawn("EnemyRagdoll", {0, 20, 0});
    ASSERT_NE(rag, nullptr);
    auto* rd = rag->GetComponent<phys::Ragdoll>();
    std::vector<eng::Vec3> authored;  // limb positions in their parents, as the soldier has them
    for (const auto& r : rd->bodies) authored.push_back(r->transform()->localPosition());
    Step(2);  // the joints are built in the authored pose
    for (const auto& [state, clip] : clips) {
        (void)state;
        for (float u = 0.f; u <= 1.f; u += 0.125f) {
            anim::Pose pose;
            clip->Sample(u, pose);
            // The pool's cycle: the copy goes out, takes the pose and comes back in the air.
            rag->SetActive(false);
            rag->transform()->setPosition({0, 20, 0});
            for (size_t i = 0; i < rd->bodies.size(); ++i) {
                phys::Rigidbody* b = rd->bodies[i].get();
                b->transform()->setLocalPosition(authored[i]);
                const int bone = anim::BoneIndex(b->gameObject()->name);
                ASSERT_GE(bone, 0) << b->gameObject()->name;
                b->transform()->setLocalRotation(pose.Has(bone) ? pose.rot[size_t(bone)] : eng::Quat{});
                b->velocity = b->angularVelocity = {};
            }
            rag->SetActive(true);
            Step(2);
            // Falling freely, the limbs turn together unless a joint pushes one back.
            for (const auto& r : rd->bodies) {
                const phys::Rigidbody* b = r.get();
                const auto* joint = b->GetComponent<phys::CharacterJoint>();
                if (!joint) continue;
                const eng::Vec3 w = b->angularVelocity - joint->connectedBody->angularVelocity;
                EXPECT_LT(w.Magnitude(), 0.5f) << b->gameObject()->name << " outside its limits in " << clip->name << " at " << u << " w " << w.Magnitude();
            }
        }
    }
}

// The pool hands a corpse out again for the next death: it takes the soldier's pose (aiming,
// running, crouched), is pushed away from the shot, falls and must lie still and asleep on the
// ground within its life, whichever way it falls. Limits measured from the last death's pose
// instead of the authored one kept limbs pressed against them on the ground, twitching until the
// corpse went.
TEST_F(GameTest, APooledCorpseFromAnyDeathPoseSleepsOnTheGroundWithinItsLife) {
    struct Case {
        const char* clip;
        float at;       // normalized time of the pose
        float shotFrom;  // z of the shooter: the push is away from it
    };
    const Case cases[] = {
        {"aim_rifle", 0.f, -5.f}, {"aim_rifle", 0.f, 5.f}, {"run", 0.25f, -5.f},
        {"run", 0.75f, 5.f},      {"crouch_idle", 0.f, 5.f},
    };
    Ground();
    phys::Physics::IgnoreLayerCollision(13, 13, true);
    eng::GameObject* rag = Spawn("EnemyRagdoll", {0, 0, 0});
    eng::GameObject* soldier = Spawn("EnemyRagdoll", {0, 0, 0});  // the same bones, standing in
    ASSERT_TRUE(rag && soldier);
    soldier->SetActive(false);
    auto* rd = rag->GetComponent<phys::Ragdoll>();
    auto* rs = rag->GetComponent<Corventa::AI::RagdollSettings>();
    const float life = rs->lifeTime;  // as authored
    rs->lifeTime = 100.f;             // every case's corpse stays out of the pool
    eng::GameObject* shooter = world->CreateObject("Shooter");
    Step(2);  // the first life: the joints are built in the authored pose
    for (const Case& c : cases) {
        auto* clip = eng::Assets::Get<anim::AnimationClip>(c.clip);
        ASSERT_NE(clip, nullptr) << c.clip;
        anim::Pose pose;
        clip->Sample(c.at, pose);
        for (eng::Transform* t : soldier->GetComponentsInChildren<eng::Transform>(true))
            if (const int bone = anim::BoneIndex(t->gameObject()->name); bone >= 0)
                t->setLocalRotation(pose.Has(bone) ? pose.rot[size_t(bone)] : eng::Quat{});
        shooter->transform()->setPosition({0, 1.2f, c.shotFrom});
        rag->SetActive(false);
        rag->SetActive(true);
        rs->UpdateTransform(soldier->transform(), soldier->transform()->Find("Hips/Spine/Head"), shooter->transform(), false);

        float restedAfter = -1.f;
        for (int f = 1; f <= 4 * 60 && restedAfter < 0.f; ++f) {
            Step(1);
            if (SleepingLimbs(rd) == int(rd->bodies.size())) restedAfter = float(f) / 60.f;
        }
        const std::string what = std::string(c.clip) + " shot from z " + std::to_string(int(c.shotFrom));
        EXPECT_GT(restedAfter, rs->settleAfter) << what;
        EXPECT_LT(restedAfter, life) << what << ": still moving (-1: never rested)";
        for (const auto& r : rd->bodies) {
            EXPECT_GT(r->worldCenterOfMass().y, 0.03f) << what << ": " << r->gameObject()->name << " in the ground";
            EXPECT_LT(r->worldCenterOfMass().y, 0.5f) << what << ": " << r->gameObject()->name << " not lying down";
        }
    }
}

}  // namespace
