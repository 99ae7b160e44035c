/*
 * Gives each test a new world that starts from the same known state and is advanced by hand.
 * Settings, clock, random source, input, layer collisions, log and assets are process-wide, so the
 * setup resets them before the world is created, and the teardown destroys the world before it
 * closes the settings and deletes their folder. In between, a test spawns prefabs or plain objects
 * and moves time in steps of 1/60 s, so its timing does not depend on how fast the machine runs.
 */
#pragma once
// A world with every module registered, a fresh stored-settings folder, a reset clock and a
// seeded random source.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/register_all.h"
#include "core/register.h"
#include "hud/register.h"
#include "platform/animation/register.h"
#include "platform/audio/register.h"
#include "platform/character/register.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/input/register.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"
#include "platform/render/register.h"
#include "platform/ui/register.h"
#include "player/register.h"

namespace testing_support {

// Runs in the setup of each test, so every registration has to bear being repeated within one
// process.
inline void RegisterEverything() {
    app::RegisterAllTypes();
    phys::RegisterPhysicsTypes();
    render::RegisterRenderTypes();
    anim::RegisterAnimationTypes();
    audio::RegisterAudioTypes();
    input::RegisterInputTypes();
    ui::RegisterUiTypes();
    character::RegisterCharacterTypes();
    RegisterCoreTypes();
    RegisterPlayerTypes();
    RegisterHudTypes();
}

// A folder of its own for each test's stored settings.
inline std::string FreshDataDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() /
               ("corventa-h6-" + tag + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(&tag) & 0xffff));
    // A process id can come round again, so a folder left by an earlier run is emptied before use.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Content::SetDir(CORVENTA_CONTENT_DIR);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir = FreshDataDir(std::string(info->test_suite_name()) + "-" + info->name());
        eng::StoredSettings::SetDataDir(dataDir);
        eng::Time::Reset();
        eng::Random::Seed(1234);
        input::Input::Reset();
        phys::Physics::ResetLayerCollisions();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        RegisterEverything();
        eng::Assets::Clear();
        world = std::make_unique<eng::World>();
        world->AddSystem(std::make_unique<phys::PhysicsSystem>());
    }
    void TearDown() override {
        world.reset();
        eng::StoredSettings::Close();
        std::filesystem::remove_all(dataDir);
        eng::Log::SetCapture(false);
        // The time scale is global; a test that slowed or paused time would otherwise pass that
        // on.
        eng::Time::setTimeScale(1.f);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(1.f / 60);
    }
    // Adding a half rounds to the nearest frame where a bare cast would cut off: 0.52 s is 31.2
    // frames and runs 31, 0.53 s is 31.8 and runs 32.
    void StepSeconds(float s) { Step(int(s * 60.f + 0.5f)); }

    // A copy of a content prefab at the top level.
    eng::GameObject* Spawn(const std::string& prefab, eng::Vec3 at = {}) {
        auto* p = eng::Assets::Get<eng::Prefab>(prefab);
        // This check records a failure but does not stop the test, hence the null result for an
        // unknown prefab.
        EXPECT_NE(p, nullptr) << prefab;
        return p ? world->Instantiate(*p, at, eng::Quat{}) : nullptr;
    }
    eng::GameObject* Ground() {
        eng::GameObject* g = world->CreateObject("Ground");
        g->transform()->setPosition({0, -0.5f, 0});
        g->transform()->setLocalScale({80, 1, 80});
        g->AddComponent<phys::BoxCollider>();
        return g;
    }

    std::string dataDir;
    std::unique_ptr<eng::World> world;
};

}  // namespace testing_support
