// Pooled objects: deactivating and activating an object with colliders keeps its physics state,
// so toggling costs no heap allocation and behaves like a fresh enable.
#include "fixture.h"
#include "platform/engine/alloc_counter.h"

using namespace phystest;

namespace {

// Counts trigger callbacks without allocating (the string log of Probe would).
class TriggerCount : public Component {
public:
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider*) override { ++enters; }
    void OnTriggerExit(Collider*) override { ++exits; }
};

TEST_F(PhysicsTest, PooledTriggerTogglesWithoutAllocatingAndStillTriggersAndQueries) {
    Physics::setGravity({0, 0, 0});
    auto* target = Box("Target", {0, 0, 0}, {2, 2, 2});
    auto* heard = target->gameObject()->AddComponent<TriggerCount>();
    // Like the enemy tracer: a small trigger sphere on a body without gravity.
    SphereCollider* bullet = Sphere("Bullet", {0, 0, 0}, 0.1f, 8, true);
    GameObject* go = bullet->gameObject();
    go->AddComponent<Rigidbody>()->useGravity = false;
    std::vector<Collider*> found;
    found.reserve(8);
    auto sees = [&](int mask) {
        Physics::OverlapSphere({0, 5, 0}, 0.3f, found, mask, QueryTriggerInteraction::Collide);
        return std::find(found.begin(), found.end(), bullet) != found.end();
    };

    Frames(3);
    ASSERT_EQ(heard->enters, 1);
    int enters = 1, exits = 0;
    uint64_t allocs = 0;
    for (int i = 0; i < 60; ++i) {
        bool warm = i >= 10;
        uint64_t before = AllocCounter::Allocations();
        go->SetActive(false);
        if (warm) allocs += AllocCounter::Allocations() - before;
        ++exits;
        ASSERT_EQ(heard->exits, exits) << "the pair ends at once on deactivation, toggle " << i;
        go->transform()->setPosition({0, 5, 0});
        EXPECT_FALSE(sees(~0)) << "queries skip a deactivated collider, toggle " << i;
        // Alternate layers while inactive; the new one counts from the next enable.
        go->layer = i % 2 ? 8 : 9;

        before = AllocCounter::Allocations();
        go->SetActive(true);
        if (warm) allocs += AllocCounter::Allocations() - before;
        EXPECT_TRUE(sees(1 << go->layer)) << "toggle " << i;
        EXPECT_FALSE(sees(1 << (go->layer == 8 ? 9 : 8))) << "toggle " << i;

        go->transform()->setPosition({0, 0, 0});
        Frames(3);  // at least one physics step
        ++enters;
        ASSERT_EQ(heard->enters, enters) << "re-enabled inside the target, toggle " << i;
        EXPECT_EQ(heard->exits, exits);
    }
    EXPECT_EQ(allocs, 0u) << "heap allocations over 50 warm deactivate/activate cycles";

    // A radius changed while inactive is the one used after the next enable.
    go->SetActive(false);
    ++exits;
    bullet->radius = 1.f;
    go->transform()->setPosition({0, 5, 0});
    go->SetActive(true);
    EXPECT_EQ(Physics::OverlapSphere({0, 5.9f, 0}, 0.05f, found, ~0, QueryTriggerInteraction::Collide), 1);
    go->transform()->setPosition({0, 0, 0});
    Frames(3);
    EXPECT_EQ(heard->enters, ++enters);

    // Destroying it while inactive frees it cleanly and reports nothing more.
    go->SetActive(false);
    ++exits;
    world->Destroy(go);
    Frames(3);
    EXPECT_EQ(heard->enters, enters);
    EXPECT_EQ(heard->exits, exits);
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 3.f).size() == 1u);
}

}  // namespace
