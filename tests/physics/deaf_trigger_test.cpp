// A trigger carried by a kinematic body (a soldier's capsule) that nobody listens to sleeps in
// Bullet and its bounds wait; the moment anybody could hear it, it must report entering from
// where it is now, however far it walked while deaf.
#include "tests/physics/fixture.h"

using namespace phystest;

namespace {

class DeafTriggerTest : public PhysicsTest {
protected:
    static constexpr int kWalkerLayer = 5, kPostLayer = 6, kOtherLayer = 7;

    void SetUp() override {
        PhysicsTest::SetUp();
        walker = Obj("Walker", {-10, 1, 0}, kWalkerLayer);
        walker->AddComponent<Rigidbody>()->isKinematic = true;
        auto* cap = walker->AddComponent<CapsuleCollider>();
        cap->isTrigger = true;
        cap->radius = 0.4f;
        cap->height = 1.8f;
        post = Box("Post", {10, 1, 0}, {1, 2, 1}, kPostLayer);
    }
    // Walks the trigger from x = -10 to `x` in steps of 0.25 m, a frame each.
    void WalkTo(float x) {
        while (walker->transform()->position().x < x) {
            walker->transform()->setPosition(walker->transform()->position() + Vec3{0.25f, 0, 0});
            Frames(1);
        }
    }

    GameObject* walker = nullptr;
    BoxCollider* post = nullptr;
};

TEST_F(DeafTriggerTest, ATriggerHeardLateReportsFromWhereItIsNow) {
    enum class How { OwnObjectListens, PostListens, ListeningPostChangesLayer };
    struct Case {
        const char* what;
        How how;
    } cases[] = {
        {"its own object starts listening", How::OwnObjectListens},
        {"the post starts listening", How::PostListens},
        {"a listening post moves onto a layer the trigger meets", How::ListeningPostChangesLayer},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Physics::ResetLayerCollisions();
        GameObject* postObj = post->gameObject();
        if (c.how == How::ListeningPostChangesLayer) {
            Physics::IgnoreLayerCollision(kWalkerLayer, kOtherLayer, true);
            postObj->layer = kOtherLayer;
            postObj->AddComponent<Probe>();
        }
        // Deaf all the way to just before the post (x 9.5 .. 10.5): the walk must not count
        // as an entry, and the entry that follows must not be missed.
        const uint64_t deafBefore = PhysicsSystem::Current()->stats().triggersDeaf;
        WalkTo(7.5f);
        ASSERT_GT(PhysicsSystem::Current()->stats().triggersDeaf, deafBefore + 30) << c.what << ": nobody listens yet";
        switch (c.how) {
            case How::OwnObjectListens: walker->AddComponent<Probe>(); break;
            case How::PostListens: postObj->AddComponent<Probe>(); break;
            case How::ListeningPostChangesLayer: postObj->layer = kPostLayer; break;
        }
        Frames(2);
        WalkTo(10.f);
        Frames(2);
        GameObject* listener = c.how == How::OwnObjectListens ? walker : postObj;
        const std::string other = c.how == How::OwnObjectListens ? "Post" : "Walker";
        Probe* p = listener->GetComponent<Probe>();
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->Count("enter " + other), 1) << c.what;
        // It goes on following: leaving is heard too.
        walker->transform()->setPosition({-10, 1, 0});
        Frames(2);
        EXPECT_EQ(p->Count("exit " + other), 1) << c.what;
    }
    Physics::ResetLayerCollisions();
}

}  // namespace
