// Rigid bodies, trigger and collision reports, and the layer collision matrix.
#include "fixture.h"

using namespace phystest;

namespace {

class ContactTest : public PhysicsTest {
protected:
    // A kinematic body on its own object that game code moves by its transform.
    GameObject* Mover(const std::string& name, Vec3 pos, int layer = 0) {
        GameObject* go = Obj(name, pos, layer);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        go->AddComponent<SphereCollider>()->radius = 0.5f;
        return go;
    }
};

TEST_F(ContactTest, DynamicBodyFallsRestsOnTheGroundAndReportsOneCollision) {
    Ground();
    GameObject* crate = Obj("Crate", {0, 3, 0});
    crate->AddComponent<BoxCollider>();
    auto* rb = crate->AddComponent<Rigidbody>();
    auto* probe = crate->AddComponent<Probe>();
    auto* groundProbe = world->Find("Ground")->AddComponent<Probe>();
    Frames(180);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    EXPECT_LT(rb->velocity.Magnitude(), 0.05f);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"hit Ground"}));
    EXPECT_EQ(groundProbe->log, (std::vector<std::string>{"hit Crate"}));
}

TEST_F(ContactTest, ForcesImpulsesAndConstraints) {
    Physics::setGravity({0, 0, 0});
    GameObject* a = Obj("A", {0, 0, 0});
    a->AddComponent<SphereCollider>();
    auto* rb = a->AddComponent<Rigidbody>();
    rb->mass = 2;
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    EXPECT_EQ(rb->velocity, Vec3(2, 0, 0)) << "an impulse changes velocity at once";
    rb->AddForce({0, 0, 3}, ForceMode::VelocityChange);
    EXPECT_EQ(rb->velocity, Vec3(2, 0, 3));
    rb->velocity = {};
    rb->AddForce({0, 100, 0});  // newtons, over one 0.02 s step: 1 m/s for 2 kg
    Frames(2);                  // two frames hold exactly one physics step
    EXPECT_NEAR(rb->velocity.y, 1.f, 1e-3);
    rb->velocity = {};
    rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    rb->velocity = {5, 0, 0};
    rb->AddTorque({0, 10, 0}, ForceMode::Impulse);
    Frames(6);
    EXPECT_NEAR(a->transform()->position().x, 0, 1e-4) << "frozen axis";
    EXPECT_EQ(a->transform()->rotation(), Quat::Identity());
    // Off-centre impulses spin the body.
    rb->constraints = RigidbodyConstraints::None;
    rb->AddForceAtPosition({0, 0, 1}, a->transform()->position() + Vec3{0.5f, 0, 0}, ForceMode::Impulse);
    EXPECT_GT(rb->angularVelocity.Magnitude(), 0.1f);
}

TEST_F(ContactTest, GravitySwitchAndKinematicBodiesFollowTheirTransform) {
    GameObject* a = Obj("A", {0, 10, 0});
    a->AddComponent<SphereCollider>();
    auto* rb = a->AddComponent<Rigidbody>();
    rb->useGravity = false;
    Frames(30);
    EXPECT_NEAR(a->transform()->position().y, 10, 1e-4);
    rb->useGravity = true;
    Frames(30);
    EXPECT_LT(a->transform()->position().y, 9);
    rb->isKinematic = true;
    a->transform()->setPosition({3, 20, 0});
    Frames(10);
    EXPECT_EQ(a->transform()->position(), Vec3(3, 20, 0));
    rb->MovePosition({4, 20, 0});
    Frames(2);
    EXPECT_EQ(a->transform()->position(), Vec3(4, 20, 0));
}

TEST_F(ContactTest, KinematicBodyPushesADynamicOne) {
    Physics::setGravity({0, 0, 0});
    GameObject* pusher = Mover("Pusher", {-2, 0, 0});
    GameObject* ball = Obj("Ball", {0, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    ball->AddComponent<Rigidbody>();
    for (int i = 0; i < 60; ++i) {
        pusher->transform()->setPosition(pusher->transform()->position() + Vec3{0.05f, 0, 0});
        Frames(1);
    }
    EXPECT_GT(ball->transform()->position().x, 0.5f);
}

TEST_F(ContactTest, TriggerEnterAndExitOncePerPairAsABodyPassesThrough) {
    Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true)->gameObject()->AddComponent<Probe>();
    GameObject* m = Mover("Mover", {-5, 0, 0});
    auto* mp = m->AddComponent<Probe>();
    for (int i = 0; i <= 100; ++i) {
        m->transform()->setPosition({-5 + 0.1f * i, 0, 0});
        Frames(1);
    }
    auto* zp = world->Find("Zone")->GetComponent<Probe>();
    EXPECT_EQ(zp->log, (std::vector<std::string>{"enter Mover", "exit Mover"}));
    EXPECT_EQ(mp->log, (std::vector<std::string>{"enter Zone", "exit Zone"}));
}

// A kinematic body or its trigger put down far away in one frame (a pooled soldier spawning)
// meets what is there at the next step: its broadphase bounds follow it although Bullet only
// refreshes the bounds of what was moved.
TEST_F(ContactTest, AKinematicBodyOrItsTriggerTeleportedMeetsWhatIsThereAtTheNextStep) {
    struct Case {
        const char* name;
        bool trigger;  // the mover's collider is a trigger (the static one is solid), else solid (and the static one a trigger)
    } cases[] = {{"solid into a trigger", false}, {"trigger into a solid", true}};
    for (const Case& c : cases) {
        GameObject* zone = Box("Zone", {30, 0, 0}, {2, 2, 2}, 0, !c.trigger)->gameObject();
        auto* zp = zone->AddComponent<Probe>();
        GameObject* m = Mover("Mover", {-30, 0, 0});
        m->GetComponent<SphereCollider>()->isTrigger = c.trigger;
        Frames(3);  // standing still: nothing to refresh
        m->transform()->setPosition({30, 0, 0});
        Frames(1);
        EXPECT_EQ(zp->Count("enter Mover"), 1) << c.name;
        m->transform()->setPosition({-30, 0, 0});
        Frames(1);
        EXPECT_EQ(zp->Count("exit Mover"), 1) << c.name;
        eng::Destroy(zone);
        eng::Destroy(m);
        Frames(1);
    }
}

// A dynamic body whose only collider is a trigger (a tracer) is simulated apart from Bullet's
// world: it must still fly, fall, report its trigger, and join the world once it has
// something solid.
TEST_F(ContactTest, BodyWithOnlyATriggerFliesFallsAndReportsItsTrigger) {
    Ground();
    Box("Wall", {10, 1, 0}, {1, 2, 2});
    GameObject* t = Obj("Tracer", {0, 1, 0});
    auto* rb = t->AddComponent<Rigidbody>();
    rb->useGravity = false;
    t->AddComponent<SphereCollider>()->isTrigger = true;
    auto* probe = t->AddComponent<Probe>();
    rb->velocity = {10, 0, 0};
    Frames(3);  // about two steps of 0.02 s: 0.3..0.5 m
    EXPECT_NEAR(t->transform()->position().x, 0.4f, 0.11f);
    Frames(60);
    EXPECT_EQ(probe->Count("enter Wall"), 1) << "its trigger still meets what it flies into";
    // Gravity as for any body.
    GameObject* f = Obj("Falling", {-15, 20, 5});
    auto* frb = f->AddComponent<Rigidbody>();
    f->AddComponent<SphereCollider>()->isTrigger = true;
    Frames(60);  // one second
    EXPECT_NEAR(frb->velocity.y, -9.81f, 0.3f);
    EXPECT_NEAR(f->transform()->position().y, 20 - 0.5f * 9.81f, 0.2f);
    // Something solid on it: it lands on the ground like any body.
    f->AddComponent<SphereCollider>()->radius = 0.5f;
    Frames(240);
    EXPECT_NEAR(f->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(ContactTest, StaticCollidersTouchingStaticTriggersReportNothing) {
    auto* zp = Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true)->gameObject()->AddComponent<Probe>();
    Box("Crate", {0, 0, 0}, {1, 1, 1});
    Frames(5);
    EXPECT_TRUE(zp->log.empty());
}

// The pair ends once whichever way one side leaves.
TEST_F(ContactTest, TriggerExitWhenOneSideIsDeactivatedDisabledOrDestroyed) {
    enum How { DeactivateMover, DisableMoverCollider, DestroyMover, DeactivateZone, DestroyZone };
    for (How how : {DeactivateMover, DisableMoverCollider, DestroyMover, DeactivateZone, DestroyZone}) {
        SCOPED_TRACE(int(how));
        GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true)->gameObject();
        auto* zp = zone->AddComponent<Probe>();
        GameObject* m = Mover("Mover", {0, 0, 0});
        auto* mp = m->AddComponent<Probe>();
        Ref<GameObject> zoneRef(zone), moverRef(m);
        Frames(2);
        ASSERT_EQ(zp->log, (std::vector<std::string>{"enter Mover"}));
        switch (how) {
            case DeactivateMover: m->SetActive(false); break;
            case DisableMoverCollider: m->GetComponent<SphereCollider>()->setEnabled(false); break;
            case DestroyMover: Destroy(m); break;
            case DeactivateZone: zone->SetActive(false); break;
            case DestroyZone: Destroy(zone); break;
        }
        Frames(3);
        bool zoneGone = how == DeactivateZone || how == DestroyZone;
        bool moverGone = how == DeactivateMover || how == DestroyMover;
        if (!zoneGone) {
            EXPECT_EQ(zp->log, (std::vector<std::string>{"enter Mover", "exit Mover"}));
        }
        if (!moverGone) {
            EXPECT_EQ(mp->log, (std::vector<std::string>{"enter Zone", "exit Zone"}));
        }
        // Re-enabling starts a new pair with a new enter.
        if (how == DisableMoverCollider) {
            m->GetComponent<SphereCollider>()->setEnabled(true);
            Frames(2);
            EXPECT_EQ(zp->Count("enter Mover"), 2);
        }
        if (GameObject* z = zoneRef.get()) Destroy(z);
        if (GameObject* g = moverRef.get()) Destroy(g);
        Frames(1);
    }
}

// A trigger pair nobody on either side hears is never tested (a soldier's capsule standing on
// the ground); whoever hears it, on the trigger's object, the other collider's or its
// rigidbody's, gets the report, also when the listener arrives after the two already overlap.
TEST_F(ContactTest, TriggerReportsReachWhoeverHearsThemEvenWhenTheyStartListeningLate) {
    struct Case {
        const char* hearer;  // object that gets the listener
        bool late;           // added once the two already overlap
    } cases[] = {{"Zone", false}, {"Hand", false}, {"Body", false}, {"Zone", true}, {"Hand", true}, {"Body", true}};
    for (const Case& c : cases) {
        BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
        GameObject* body = Obj("Body", {0, -1, 0});
        body->AddComponent<Rigidbody>()->isKinematic = true;
        GameObject* hand = Obj("Hand", {0, 0, 0}, 0, body->transform());
        hand->AddComponent<SphereCollider>()->radius = 0.2f;
        const std::string h = c.hearer;
        GameObject* hearer = h == "Zone" ? zone->gameObject() : h == "Hand" ? hand : body;
        Probe* p = c.late ? nullptr : hearer->AddComponent<Probe>();
        Frames(2);
        if (c.late) {
            p = hearer->AddComponent<Probe>();
            Frames(2);
        }
        const std::string other = hearer == zone->gameObject() ? "Hand" : "Zone";
        EXPECT_EQ(p->log, (std::vector<std::string>{"enter " + other})) << c.hearer << (c.late ? ", late" : "");
        body->transform()->setPosition({0, 10, 0});
        Frames(2);  // a physics step comes within two frames
        EXPECT_EQ(p->Count("exit " + other), 1) << c.hearer << (c.late ? ", late" : "");
        eng::Destroy(zone->gameObject());
        eng::Destroy(body);
        Frames(1);
    }
}

TEST_F(ContactTest, ChildColliderReportsToItsObjectAndItsRigidbodysObject) {
    Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true)->gameObject()->AddComponent<Probe>();
    GameObject* body = Obj("Body", {0, 5, 0});
    auto* rb = body->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* bp = body->AddComponent<Probe>();
    GameObject* hand = Obj("Hand", {0, 6, 0}, 0, body->transform());
    hand->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* hp = hand->AddComponent<Probe>();
    Frames(1);
    EXPECT_EQ(hand->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
    body->transform()->setPosition({0, -1, 0});  // the hand is now at the zone's centre
    Frames(2);
    EXPECT_EQ(bp->log, (std::vector<std::string>{"enter Zone"}));
    EXPECT_EQ(hp->log, (std::vector<std::string>{"enter Zone"}));
    EXPECT_EQ(world->Find("Zone")->GetComponent<Probe>()->log, (std::vector<std::string>{"enter Hand"}));
}

TEST_F(ContactTest, LayerMatrixStopsCollisionsAndTriggerReports) {
    Ground(0);
    GameObject* ghost = Obj("Ghost", {0, 2, 0}, 9);
    ghost->AddComponent<SphereCollider>()->radius = 0.5f;
    ghost->AddComponent<Rigidbody>();
    GameObject* solid = Obj("Solid", {3, 2, 0}, 10);
    solid->AddComponent<SphereCollider>()->radius = 0.5f;
    solid->AddComponent<Rigidbody>();
    auto* zp = Box("Zone", {0, 5, 0}, {2, 2, 2}, 0, true)->gameObject()->AddComponent<Probe>();
    GameObject* m = Mover("Mover", {0, 5, 0}, 9);
    Physics::IgnoreLayerCollision(9, 0);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 9)) << "symmetric";
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(10, 0));
    Frames(60);
    EXPECT_LT(ghost->transform()->position().y, -1) << "fell through the ignored ground";
    EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.05f);
    EXPECT_TRUE(zp->log.empty());
    // Switching the pair back on lets the trigger see the mover again.
    Physics::IgnoreLayerCollision(9, 0, false);
    Frames(2);
    EXPECT_EQ(zp->log, (std::vector<std::string>{"enter Mover"}));
    Physics::IgnoreLayerCollision(9, 0, true);
    Frames(2);
    EXPECT_EQ(zp->log, (std::vector<std::string>{"enter Mover", "exit Mover"}));
    (void)m;
}

// A floor moved onto a layer the ball ignores in the same frame it is resized (its Bullet body
// is made again) must take the new layer, not keep holding the ball on the old one.
TEST_F(ContactTest, AStaticColliderResizedAndMovedToAnIgnoredLayerTogetherLetsBodiesThrough) {
    BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, 6);
    GameObject* ball = Sphere("Ball", {0, 2, 0}, 0.3f, 5)->gameObject();
    ball->AddComponent<Rigidbody>();
    Physics::IgnoreLayerCollision(5, 7, true);
    Frames(1);
    floor->gameObject()->layer = 7;
    floor->size = {12, 1, 12};
    Frames(90);
    EXPECT_LT(ball->transform()->position().y, -1.f);
}

TEST_F(ContactTest, JointsHoldBodiesAndBreakAboveTheirForce) {
    GameObject* anchor = Obj("Anchor", {0, 5, 0});
    anchor->AddComponent<Rigidbody>()->isKinematic = true;
    anchor->AddComponent<SphereCollider>()->radius = 0.1f;
    GameObject* bob = Obj("Bob", {1, 5, 0});
    bob->AddComponent<SphereCollider>()->radius = 0.1f;
    bob->AddComponent<Rigidbody>();
    auto* hinge = bob->AddComponent<HingeJoint>();
    hinge->connectedBody = anchor->GetComponent<Rigidbody>();
    hinge->anchor = {-1, 0, 0};  // at the anchor
    hinge->axis = {0, 0, 1};
    Frames(120);
    EXPECT_NEAR(Vec3::Distance(bob->transform()->position(), {0, 5, 0}), 1, 0.05f) << "swings on a 1 m arm";
    EXPECT_LT(bob->transform()->position().y, 4.5f);
    hinge->breakForce = 1;  // rebuilt below with the new limit
    hinge->connectedBody = nullptr;
    hinge->connectedBody = anchor->GetComponent<Rigidbody>();
    auto* fixed = bob->AddComponent<FixedJoint>();
    fixed->breakForce = 0.5f;
    Ref<FixedJoint> fixedRef(fixed);
    Frames(30);
    EXPECT_FALSE(fixedRef) << "a broken joint is destroyed";
}

}  // namespace

namespace {

TEST_F(ContactTest, BodiesAsleepOnAMovedOrRemovedSupportFallAgain) {
    GameObject* shelf = Box("Shelf", {0, 2, 0}, {4, 0.2f, 4})->gameObject();
    Ground();
    GameObject* crate = Obj("Crate", {0, 2.6f, 0});
    crate->AddComponent<BoxCollider>();
    auto* rb = crate->AddComponent<Rigidbody>();
    Frames(60 * 5);
    ASSERT_TRUE(rb->IsSleeping());
    EXPECT_NEAR(crate->transform()->position().y, 2.6f, 0.05f);
    Destroy(shelf);
    Frames(60 * 2);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
}

TEST_F(ContactTest, IgnoreCollisionBetweenTwoColliders) {
    BoxCollider* ground = Ground();
    GameObject* ball = Obj("Ball", {0, 1, 0});
    auto* sc = ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    Physics::IgnoreCollision(sc, ground);
    Frames(60);
    EXPECT_LT(ball->transform()->position().y, -1);
}

}  // namespace
