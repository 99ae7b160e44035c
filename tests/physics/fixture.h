/*
 * Gives each test a fresh world with one physics system, and short calls that fill it with simple
 * colliders. Gravity, ignored layer pairs and the trigger query switch live outside the world, so
 * SetUp puts them back and a test may change them without restoring them. A test places objects,
 * adjusts the returned colliders, then advances time with Frames, while Probe components log the
 * callbacks that arrive. The world owns the objects: pointers from the helpers must not be used
 * after it is reset.
 */
#pragma once
// A world with the physics system and helpers to build simple scenes in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"

namespace phystest {

using namespace eng;
using namespace phys;

// Records the contact callbacks its object receives, as "enter B", "exit B", "hit B".
class Probe : public Component {
public:
    std::vector<std::string> log;
    // Keeps a copy of the name rather than the collider, so the log stays readable after the other
    // object is destroyed.
    void OnTriggerEnter(Collider* o) override { log.push_back("enter " + o->gameObject()->name); }
    void OnTriggerExit(Collider* o) override { log.push_back("exit " + o->gameObject()->name); }
    void OnCollisionEnter(const Collision& c) override { log.push_back("hit " + c.gameObject()->name); }
    int Count(const std::string& s) const { return int(std::count(log.begin(), log.end(), s)); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        RegisterPhysicsTypes();
        Physics::ResetLayerCollisions();
        Physics::queriesHitTriggers = true;
        Physics::setGravity({0, -9.81f, 0});
        world = std::make_unique<World>();
        world->AddSystem(std::make_unique<PhysicsSystem>());
    }
    void TearDown() override { world.reset(); }

    GameObject* Obj(const std::string& name, Vec3 pos, int layer = 0, Transform* parent = nullptr) {
        GameObject* go = world->CreateObject(name, parent);
        go->transform()->setPosition(pos);
        go->layer = layer;
        return go;
    }
    BoxCollider* Box(const std::string& name, Vec3 pos, Vec3 size, int layer = 0, bool trigger = false) {
        auto* b = Obj(name, pos, layer)->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    SphereCollider* Sphere(const std::string& name, Vec3 pos, float r, int layer = 0, bool trigger = false) {
        auto* s = Obj(name, pos, layer)->AddComponent<SphereCollider>();
        s->radius = r;
        s->isTrigger = trigger;
        return s;
    }
    CapsuleCollider* Capsule(const std::string& name, Vec3 pos, float r, float h, int layer = 0) {
        auto* c = Obj(name, pos, layer)->AddComponent<CapsuleCollider>();
        c->radius = r;
        c->height = h;
        return c;
    }
    // A 40 x 1 x 40 ground whose top is at y = 0.
    BoxCollider* Ground(int layer = 0) { return Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, layer); }
    // Steps are a fixed 1/60 s, independent of real time: Frames(60) is one simulated second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.f / 60.f);
    }

    std::unique_ptr<World> world;
};

}  // namespace phystest
