// The scripted shooters and commandos: health from the authored full health, head hits and a
// second hit in the killing frame, clips that run on after the first, a commando's fall across
// long frames and over nothing.
#include <gtest/gtest.h>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/interfaces.h"
#include "core/level_events.h"
#include "enemy/ai_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/collider.h"

namespace {

using Corventa::Controller::AIController;
using Corventa::Controller::BodyParts;
using Corventa::Controller::CommandoState;
using Corventa::Controller::State;

// Stands in for the player. It adds up damage and counts hits instead of losing health, and it
// reports itself alive however much it takes, so a long run of shots is never cut short by the
// target's death.
class TargetPlayer : public eng::Component, public Corventa::IPlayerDamage {
public:
    float taken = 0.f;
    int hits = 0;
    void ApplyDamage(float d, eng::Transform*, bool) override {
        taken += d;
        ++hits;
    }
    bool PlayerIsDead() const override { return false; }
};

// Kept at file scope because the event handler is a plain function with no fixture to write to.
// SetUp zeroes it before each test.
int kills = 0;
void Killed(const Corventa::EnemyKilled&) { ++kills; }

class ScriptedShooterTest : public ::testing::Test {
protected:
    // Types and systems are set up before the first object is created. The fixed seed makes random
    // choices repeat from run to run, and clearing the capture keeps another test's messages out
    // of the log checks.
    void SetUp() override {
        app::RegisterAllTypes();
        app::InstallAllSystems(world);
        eng::Time::Reset();
        eng::Random::Seed(2);
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        hub = world.CreateObject("Hub")->AddComponent<Corventa::GameController>();
        kills = 0;
        // The event list is static and outlives this fixture's world. TearDown must remove the
        // same pointer, or the next test would count each kill twice.
        Corventa::LevelEvents::enemyKilled.Add(&Killed);
    }
    void TearDown() override {
        nav::NavMesh::Clear();
        Corventa::LevelEvents::enemyKilled.Remove(&Killed);
        eng::Log::SetCapture(false);
    }
    void Ground() {
        eng::GameObject* g = world.CreateObject("Ground");
        // A box 1 high centred at -0.5 has its top face at y = 0, the level the landing heights
        // are measured from.
        g->transform()->setPosition({0, -0.5f, 0});
        g->transform()->setLocalScale({100, 1, 100});
        g->AddComponent<phys::BoxCollider>();
    }
    // A shooter at the origin facing +z; no agent, so its post is where it stands.
    AIController* Shooter(State start, AIController::Type type = AIController::Type::Soldier, float y = 0.f) {
        eng::GameObject* s = world.CreateObject("Shooter");
        // Held inactive while the fields are filled in, so activation finds the state, type,
        // muzzle and reload time already set.
        s->SetActive(false);
        s->transform()->setPosition({0, y, 0});
        eng::GameObject* muzzle = world.CreateObject("Muzzle", s->transform());
        muzzle->transform()->setLocalPosition({0, 1.4f, 0.5f});
        auto* ai = s->AddComponent<AIController>();
        ai->state = start;
        ai->enemyType = type;
        ai->spawnPoint = muzzle->transform();
        ai->reloadTime = 0.5f;
        s->SetActive(true);
        return ai;
    }
    TargetPlayer* Player(float z) {
        eng::GameObject* p = world.CreateObject("Player");
        p->tag = "Player";
        p->transform()->setPosition({0, 0, z});
        auto* c = p->AddComponent<phys::CapsuleCollider>();
        c->center = {0, 0.9f, 0};
        eng::GameObject* head = world.CreateObject("Head", p->transform());
        head->transform()->setLocalPosition({0, 1.4f, 0});
        hub->playerHead = head->transform();
        return p->AddComponent<TargetPlayer>();
    }
    void Run(float seconds, float dt = 1.f / 60) {
        // The added half rounds to the nearest step count. Three seconds at 1/60 may divide to
        // just under 180, which plain truncation would turn into 179.
        for (int i = 0, n = int(seconds / dt + 0.5f); i < n; ++i) world.Step(dt);
    }
    eng::World world;
    Corventa::GameController* hub = nullptr;
};

TEST_F(ScriptedShooterTest, AnUnauthoredShooterStartsAtFullHealthAndSurvivesABodyHit) {
    AIController* ai = Shooter(State::NONE);
    // The test never sets currentHealth itself. One step lets the controller start up and fill it
    // from health.
    world.Step(1.f / 60);
    EXPECT_EQ(ai->life.currentHealth, ai->life.health);
    ai->OnHit(10.f, BodyParts::Body);
    EXPECT_FALSE(ai->life.isDead);
    EXPECT_EQ(ai->life.currentHealth, ai->life.health - 10.f);
    EXPECT_TRUE(ai->isAlert);
}

TEST_F(ScriptedShooterTest, AHeadHitKillsOnceEvenWithASecondHitInTheSameFrame) {
    AIController* ai = Shooter(State::NONE);
    world.Step(1.f / 60);
    // The handle is taken while the object lives. After the last step ai points at a destroyed
    // object, so only a table lookup can show that it is gone.
    eng::Handle h = ai->gameObject()->handle();
    ai->OnHit(1.f, BodyParts::Head);
    EXPECT_TRUE(ai->life.isDead);
    float after = ai->life.currentHealth;
    ai->OnWeaponHit(5.f, nullptr, false, 0);  // the player's weapon, same frame
    // A dead shooter still loses health to a later hit in the same frame, but the kill event is
    // not raised again.
    EXPECT_EQ(ai->life.currentHealth, after - 5.f);
    EXPECT_EQ(kills, 1);
    world.Step(1.f / 60);
    EXPECT_EQ(eng::ObjectTable::Get(h), nullptr);
}

TEST_F(ScriptedShooterTest, FiresOncePerSecondAndKeepsFiringAfterTheFirstClip) {
    TargetPlayer* p = Player(8.f);
    AIController* ai = Shooter(State::RELOAD);
    ai->ammoSize = 3;
    ai->clipSize = 3;
    int reloads = 0;
    State last = ai->state;
    for (int i = 0; i < 60 * 30; ++i) {
        world.Step(1.f / 60);
        // Counts entries into RELOAD, not frames spent there. Because last begins as RELOAD, the
        // opening reload is left out.
        if (ai->state == State::RELOAD && last != State::RELOAD) ++reloads;
        last = ai->state;
    }
    // Each clip is three hits and one reload; a counter never reset would reload after every hit.
    EXPECT_GE(p->hits, 12);
    // Integer division: 12 hits allow at most 5 reloads, the extra one covering a reload at either
    // end of the run.
    EXPECT_LE(reloads, p->hits / 3 + 1);
    // An exact float comparison, which holds while damage is a value that can be summed without
    // rounding, such as a small whole number.
    EXPECT_EQ(p->taken, p->hits * ai->damage);
}

TEST_F(ScriptedShooterTest, ACommandoLandsOnTheGroundEvenAcrossLongFrames) {
    Ground();
    struct Case { float dt; };
    // At 3 units per second these steps cover 0.05, 0.75 and 6 units. From y = 10 the longest
    // would go to 4 and then to -2, straight through the ground, unless the step looks ahead for
    // it.
    for (Case c : {Case{1.f / 60}, Case{0.25f}, Case{2.f}}) {
        AIController* ai = Shooter(State::IDLE, AIController::Type::Commando, 10.f);
        ai->fallingSpeed = 3.f;
        // Far longer than the fall needs, so only the ground can end it.
        ai->maxFallTime = 100.f;
        ai->StopAllRoutines();  // driven by hand below, at this frame length
        ai->commandoState = CommandoState::Start;
        // The cap turns a fall that never lands into a failed check instead of an endless loop. At
        // 1/60 it allows over 16 seconds.
        for (int i = 0; i < 1000 && ai->commandoState != CommandoState::Land; ++i) ai->CommandoStep(c.dt);
        EXPECT_EQ(ai->commandoState, CommandoState::Land) << c.dt;
        EXPECT_NEAR(ai->transform()->position().y, 0.5f, 0.06f) << c.dt;
        if (c.dt < 0.02f) {
            // From 10 down to 0.5 is 9.5 units, which take 3.17 s at 3 units per second. Longer
            // frames are too coarse for this tolerance.
            EXPECT_NEAR(ai->fallTime(), 3.17f, 0.05f);
        }
        eng::Destroy(ai->gameObject());
        world.Step(1.f / 60);
    }
}

TEST_F(ScriptedShooterTest, ACommandoOverNothingStopsFallingAtItsTimeLimit) {
    AIController* ai = Shooter(State::IDLE, AIController::Type::Commando, 10.f);
    ai->maxFallTime = 2.f;
    Run(3.f);
    EXPECT_TRUE(ai->hasLanded());
    // The bound is 3.4. At 3 units per second a fall stopped after 2 s ends near 4, while one
    // lasting the whole 3 s would reach 1.
    EXPECT_GT(ai->transform()->position().y, 10.f - 3.f * 2.2f);
    bool warned = false;
    for (auto& l : eng::Log::Captured()) warned |= l.find("found no ground") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(ScriptedShooterTest, APostBeyondTheMeshCountsAsReachedAtThePathsEnd) {
    // Two slabs with a gap no agent can cross; the post is on the far one.
    for (float x : {0.f, 30.f}) {
        // Each slab is 20 wide, so they span x from -10 to 10 and from 20 to 40, leaving a gap of
        // 10.
        eng::GameObject* g = world.CreateObject("Slab");
        g->transform()->setPosition({x, -0.5f, 0});
        g->transform()->setLocalScale({20, 1, 20});
        g->AddComponent<phys::BoxCollider>();
    }
    nav::BuildSettings bs;
    bs.agentRadius = 0.4f;
    bs.agentHeight = 1.8f;
    std::string err;
    // The slabs must exist by now, since the mesh is built from the scene's geometry. Without a
    // mesh the rest would prove nothing, so a failed build ends the test.
    ASSERT_TRUE(nav::NavMesh::Build(nav::NavMesh::CollectSceneGeometry(1), bs, &err)) << err;
    eng::GameObject* post = world.CreateObject("Post");
    post->transform()->setPosition({30, 0, 0});
    eng::GameObject* s = world.CreateObject("Soldier");
    s->SetActive(false);
    s->AddComponent<nav::NavMeshAgent>()->speed = 6.f;
    auto* ai = s->AddComponent<AIController>();
    ai->state = State::IDLE;
    ai->post = post->transform();
    s->SetActive(true);
    bool fired = false;
    int idles = 0;
    State last = ai->state;
    for (int i = 0; i < 60 * 20 && !fired; ++i) {
        world.Step(1.f / 60);
        // Counts returns to IDLE, not the starting state. Any return before firing would mean the
        // soldier gave up on the post instead of accepting the path's end.
        if (ai->state == State::IDLE && last != State::IDLE) ++idles;
        fired = ai->state == State::FIRE;
        last = ai->state;
    }
    EXPECT_TRUE(fired);
    EXPECT_EQ(idles, 0);
    EXPECT_LT(ai->transform()->position().x, 11.f);  // it stopped at its slab's edge
}

}  // namespace
