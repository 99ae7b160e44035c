/*
 * Gives each test a fresh world over an emptied settings store, and takes both down afterwards.
 * SetUp points the store at a folder named after the suite and the test before any system is
 * installed. TearDown destroys the world first, while the store is still open. In between, tests
 * move time on with Step, in fixed frames of a sixtieth of a second.
 */
#pragma once
// A world with every system installed and a stored-settings folder of the test's own (tests run
// in parallel processes and all of them write "ZombieLevel").
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/register_all.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"

class ZombieWorld : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names, which would become extra folders: "A/B"
        // turns into "A_B".
        for (char& c : name)
            if (c == '/') c = '_';
        dataDir = std::string(CORVENTA_BINARY_DIR) + "/testdata/zombie_story/" + name;
        std::filesystem::remove_all(dataDir + "/settings.db");
        eng::StoredSettings::SetDataDir(dataDir);
        eng::StoredSettings::DeleteAll();
        eng::Time::Reset();
        eng::Random::Seed(7);
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        world = std::make_unique<eng::World>();
        app::InstallAllSystems(*world);
    }
    void TearDown() override {
        world.reset();
        nav::NavMesh::Clear();
        eng::Log::SetCapture(false);
        eng::StoredSettings::Close();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(1.f / 60.f);
    }
    std::string dataDir;
    std::unique_ptr<eng::World> world;
};
