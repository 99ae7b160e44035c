// The trigger sounds, the climb edge and the temporary audio object.
#include "player_range.h"

#include "platform/audio/clips.h"
#include "platform/physics/rigidbody.h"
#include "player/trigger_helpers.h"

using testing_support::PlayerRangeTest;

// Fixture for tests that move a collider into a trigger volume by setting its position, then step
// the world so the overlap is reported before anything is asserted. Sounds are counted through the
// one-shot objects they leave among the world's roots.
class TriggerHelpersTest : public PlayerRangeTest {
protected:
    // The box is 2 units wide with its centre 1 up, so a volume at z 10 covers z 9 to 11 and y 0
    // to 2, and a player placed at y 0.05 is inside it.
    eng::GameObject* Volume(const char* name, eng::Vec3 at) {
        eng::GameObject* o = world->CreateObject(name);
        o->layer = 2;
        o->transform()->setPosition(at);
        auto* b = o->AddComponent<phys::BoxCollider>();
        b->isTrigger = true;
        b->size = {2, 2, 2};
        b->center = {0, 1, 0};
        return o;
    }
    // A walker that is not the player: a kinematic capsule like an enemy's.
    eng::GameObject* Stranger(eng::Vec3 at) {
        eng::GameObject* o = world->CreateObject("Enemy");
        o->layer = 12;
        o->transform()->setPosition(at);
        auto* c = o->AddComponent<phys::CapsuleCollider>();
        c->isTrigger = true;
        c->center = {0, 0.9f, 0};
        auto* rb = o->AddComponent<phys::Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        return o;
    }
    int OneShots() const {
        int n = 0;
        // Objects already being destroyed can still be listed among the roots, so they are
        // skipped.
        for (eng::GameObject* r : world->roots())
            if (r->name == "One shot audio" && !r->isDestroying()) ++n;
        return n;
    }
    void PlacePlayer(eng::Vec3 at) {
        player->transform()->setPosition(at);
        Step(3);
    }
};

TEST_F(TriggerHelpersTest, ATriggerSoundPlaysOnceForThePlayerAndNeverForAnEnemy) {
    eng::GameObject* v = Volume("Siren", {0, 0, 10});
    v->AddComponent<TriggerSound>()->m_Sound = eng::Assets::Get<audio::AudioClip>("siren");
    Step(2);
    // Starts at z 14, outside the box that ends at z 11, so the later move is a real entry.
    eng::GameObject* enemy = Stranger({0, 0, 14});
    Step(2);
    enemy->transform()->setPosition({0, 0, 10});
    Step(3);
    EXPECT_EQ(OneShots(), 0) << "an enemy walked in";
    // Still enabled, so the enemy has not used the trigger up before the player comes.
    EXPECT_TRUE(v->GetComponent<phys::BoxCollider>()->enabled());

    PlacePlayer({0, 0.05f, 10});
    EXPECT_EQ(OneShots(), 1);
    // The sound switches its own collider off, which is what keeps the second entry silent.
    EXPECT_FALSE(v->GetComponent<phys::BoxCollider>()->enabled());
    PlacePlayer({0, 0.05f, 0});
    PlacePlayer({0, 0.05f, 10});  // the second entry
    EXPECT_EQ(OneShots(), 1);
}

TEST_F(TriggerHelpersTest, AnAnimatedTriggerWithoutASoundSaysWhichObject) {
    eng::GameObject* v = Volume("Radio", {0, 0, 10});
    v->AddComponent<TriggerAnimSound>();
    Step(2);
    PlacePlayer({0, 0.05f, 10});
    const auto& lines = eng::Log::Captured();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TriggerAnimSound: Sound not specified for - Radio"), lines.end());
    EXPECT_EQ(OneShots(), 0);
}

TEST_F(TriggerHelpersTest, AClimbApproachArmsItsEdgeForAnyone) {
    eng::GameObject* edge = Volume("Edge", {0, 0, 20});
    auto* edgeBox = edge->GetComponent<phys::BoxCollider>();
    // Disarmed by hand, so finding it enabled at the end can come from the approach volume alone.
    edgeBox->setEnabled(false);
    eng::GameObject* v = Volume("Approach", {0, 0, 10});
    v->AddComponent<EdgeClimbTriggerActivate>()->triggerToActivate = edgeBox;
    Step(2);
    eng::GameObject* enemy = Stranger({0, 0, 14});
    Step(2);
    enemy->transform()->setPosition({0, 0, 10});
    Step(3);
    EXPECT_TRUE(edgeBox->enabled());
}

// Without the player, whose bullet time owns the clock's scale.
class TempAudioTest : public testing_support::GameTest {};

TEST_F(TempAudioTest, ATemporaryAudioObjectSwitchesOffAfterItsClipAndAReplayRestartsTheWait) {
    auto clip = std::make_unique<audio::AudioClip>();
    clip->sampleRate = 1000;
    clip->samples.assign(2500, 0.f);  // 2.5 s
    eng::GameObject* o = world->CreateObject("Temp audio");
    o->AddComponent<audio::AudioSource>()->playOnAwake = false;
    auto* t = o->AddComponent<TempAudioTimer>();
    Step(1);
    t->Play(clip.get(), {1, 0, 1});
    // 2500 samples at 1000 a second last 2.5 s: still on at 2.4 s, off at 2.6 s.
    StepSeconds(2.4f);
    EXPECT_TRUE(o->activeSelf());
    StepSeconds(0.2f);
    EXPECT_FALSE(o->activeSelf()) << "off 2.5 s after the play";

    t->Play(clip.get(), {1, 0, 1});
    StepSeconds(2.f);
    // The replay at 2.0 s moves the end from 2.5 s to 4.5 s, so the object is on at 3.0 s and off
    // at 4.6 s.
    t->Play(clip.get(), {1, 0, 1});  // reused before the first wait ran out
    StepSeconds(1.f);
    EXPECT_TRUE(o->activeSelf()) << "an earlier timer cut the replay off";
    StepSeconds(1.6f);
    EXPECT_FALSE(o->activeSelf());

    eng::Time::setTimeScale(0.5f);  // bullet time: the game clock runs slower
    // At half speed the 2.5 s wait takes 5 s of stepping: on after 4.0 s, off after 5.2 s.
    t->Play(clip.get(), {1, 0, 1});
    StepSeconds(4.f);
    EXPECT_TRUE(o->activeSelf());
    StepSeconds(1.2f);
    EXPECT_FALSE(o->activeSelf());
}
