/*
 * Runs a whole sky dive on simulated time, so that a test can stop at a chosen state and inspect
 * it. SetUp prepares the systems, the hub and the log; the test then calls Build with its options,
 * adjusts fields such as the opening height, starts the diver and steps the world through
 * RunUntil. Two small components act from inside the simulation: one opens the canopy, the other
 * counts how often the on-foot object is enabled. Messages are captured from SetUp to TearDown, so
 * Logged can search them at any point between.
 */
#pragma once
// A sky dive built in code: the hub with a stand-in HUD (its fade switches at once), a ground
// slab, a plane flying north at a height, the diver aboard with six camera anchors and a canopy,
// the follow camera and two on-foot objects hidden until the hand-over.
#include <gtest/gtest.h>

#include <string>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "skydiving/airplane_controller.h"
#include "skydiving/follow_camera.h"
#include "skydiving/sky_diver.h"
#include "skydiving/sky_diver_ui.h"
#include "tests/missions/mission_fixture.h"

namespace divetest {

using namespace Corventa::SkyDiver;

// Opens the canopy in the physics step once the diver is below `height` (the same step at every
// frame rate), and records the on-foot object's position when it is shown.
class CanopyOpener : public eng::Component {
public:
    float height = 30.f;
    void FixedUpdate() override {
        SkyDiver* d = SkyDiver::Instance();
        // The state check limits the button to free fall: nothing is pressed aboard the plane, nor
        // again once the canopy has changed the state. A height above the plane opens it in the
        // first physics step of the fall.
        if (d && d->currentState == DiverState::FreeFall && d->transform()->position().y < height) d->ParachuteButton();
    }
};

class ShownProbe : public eng::Component {
public:
    int shows = 0;
    // The object is already inactive when Build adds this, so the count starts at 0 and the
    // hand-over makes it 1.
    void OnEnable() override { ++shows; }
};

class DiveFixture : public ::testing::Test {
protected:
    // Tests name only the fields they change, as in Build({.flight = 0.f}). Designated
    // initialisers must follow the declaration order, so keep it when adding a field.
    struct Options {
        bool ground = true;
        bool rigidbody = true;
        int anchors = SkyDiver::kAnchorCount;
        float height = 60.f;
        float flight = 60.f;  // metres from start to target
    };

    // A test may also call this by hand after TearDown and a rebuilt world, to run several dives.
    // The pointers into the old world are then replaced here and in Build.
    void SetUp() override {
        app::RegisterAllTypes();
        app::InstallAllSystems(world);
        eng::Time::Reset();
        // A fixed seed makes each run draw the same random numbers.
        eng::Random::Seed(5);
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        input::Input::Reset();
        hub = world.CreateObject("Hub")->AddComponent<Corventa::GameController>();
        hud = world.CreateObject("HUD")->AddComponent<missiontest::FakeHud>();
        hub->hudServices = hud;
    }
    void TearDown() override {
        eng::Log::SetCapture(false);
        input::Input::Reset();
        // The time scale is global and would carry over into the next test.
        eng::Time::setTimeScale(1.f);
    }

    void Build(const Options& o) {
        if (o.ground) {
            eng::GameObject* g = world.CreateObject("Ground");
            g->transform()->setPosition({0, -5, 0});
            // Centre y -5 and thickness 10 put the top of the slab at y 0, the height a landing is
            // measured against.
            g->transform()->setLocalScale({600, 10, 600});
            g->AddComponent<phys::BoxCollider>();
        }
        onFoot = world.CreateObject("OnFoot");
        onFoot->SetActive(false);
        probe = onFoot->AddComponent<ShownProbe>();
        eng::GameObject* camRoot = world.CreateObject("DiveCamera");
        cam = world.CreateObject("Camera", camRoot->transform())->AddComponent<SkyFollowCamera>();
        eng::GameObject* flight = world.CreateObject("Flight");
        start = world.CreateObject("Start", flight->transform())->transform();
        start->setPosition({0, o.height, 0});
        target = world.CreateObject("Target", flight->transform())->transform();
        // A flight of 0 puts the target on the start, which is how a test gets a plane with no
        // distance to cover.
        target->setPosition({0, o.height, o.flight});
        eng::GameObject* planeGo = world.CreateObject("Plane");
        planeGo->transform()->setPosition(start->position());
        eng::GameObject* d = world.CreateObject("Diver", planeGo->transform());
        d->transform()->setLocalPosition({0, -1.5f, 0});
        d->SetActive(false);  // its parts first, then it wakes
        if (o.rigidbody) {
            auto* rb = d->AddComponent<phys::Rigidbody>();
            rb->mass = 80;
            rb->isKinematic = true;
        }
        auto* cap = d->AddComponent<phys::CapsuleCollider>();
        cap->radius = 0.35f;
        cap->height = 1.8f;
        // Half the height of 1.8, so the capsule runs from 0 to 1.8 and the diver's origin is at
        // the feet.
        cap->center = {0, 0.9f, 0};
        diver = d->AddComponent<SkyDiver>();
        diver->verticalSpeed = 9;
        diver->verticalSpeedMax = 15;
        diver->freeFallDrag = 1.2f;
        diver->parachuteDrag = 3.f;
        diver->includeHubPlayer = false;
        // The same object is in all three lists, so the hand-over shows, places and turns it.
        diver->ActiveOrDeactiveObjs.push_back(onFoot);
        diver->PostionObjects.push_back(onFoot->transform());
        diver->RotationObjects.push_back(onFoot->transform());
        for (int i = 0; i < o.anchors; ++i) {
            eng::GameObject* a = world.CreateObject("Anchor " + std::to_string(i), d->transform());
            a->transform()->setLocalPosition({0, 3, -8});
            diver->cameraFollowTransform.push_back(a->transform());
        }
        eng::GameObject* canopy = world.CreateObject("Canopy", d->transform());
        canopy->transform()->setLocalScale({5, 0.5f, 3});
        diver->parachuteTransform = canopy->transform();
        d->SetActive(true);
        plane = planeGo->AddComponent<AirplaneController>();
        plane->speed = 14;
        plane->startPoint = start;
        plane->targetPoint = target;
        opener = world.CreateObject("Opener")->AddComponent<CanopyOpener>();
        opener->height = -1e9f;  // never, unless a test says
    }

    // Frames of `dt` until `done` or `seconds` of game clock.
    template <class F>
    bool RunUntil(F done, float seconds, float dt = 1.f / 60) {
        // The extra frame makes up for the fraction cut off by int: 1 second at 0.3 gives 3 + 1 =
        // 4 frames. The condition is tested before each step, so one that already holds costs no
        // step, and once more after the last. A condition that is always false simply runs the
        // time out.
        int frames = int(seconds / dt) + 1;
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            world.Step(dt);
        }
        return done();
    }
    bool Logged(const std::string& s) const {
        for (auto& l : eng::Log::Captured())
            if (l.find(s) != std::string::npos) return true;
        return false;
    }

    // Held by value, so it exists before SetUp and outlives TearDown. The pointers below refer to
    // objects created in it and are not deleted here.
    eng::World world;
    Corventa::GameController* hub = nullptr;
    missiontest::FakeHud* hud = nullptr;
    eng::GameObject* onFoot = nullptr;
    ShownProbe* probe = nullptr;
    SkyFollowCamera* cam = nullptr;
    eng::Transform *start = nullptr, *target = nullptr;
    SkyDiver* diver = nullptr;
    AirplaneController* plane = nullptr;
    CanopyOpener* opener = nullptr;
};

}  // namespace divetest
