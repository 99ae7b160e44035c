#pragma once
// The menu's profile and item records on a fresh stored-settings folder, a settable wall clock,
// and a restart: the store is closed and the assets are read again from it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "core/player_profile.h"
#include "inventory/inventory_detail.h"
#include "inventory/register.h"
#include "menu/main_menu_controller.h"
#include "menu/register.h"
#include "platform/clock/wall_clock.h"
#include "platform/engine/settings.h"
#include "store/register.h"
#include "tests/player/game_fixture.h"

namespace storetest {

using Corventa::Generic::InventoryType;
using Corventa::Inventory::Details;
using Corventa::Inventory::InventoryDetail;

// 2026-03-01 12:00 UTC in ticks.
inline constexpr wallclock::Ticks kT0 = wallclock::kUnixEpochTicks + 1772366400LL * wallclock::kTicksPerSecond;

class MenuTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterInventoryTypes();
        RegisterStoreTypes();
        wallclock::Set(kT0, 3600);
        Load();
    }
    void TearDown() override {
        wallclock::Reset();
        MainMenuController::allowClearPlayerPrefs = false;
        GameTest::TearDown();
    }
    void Load() {
        profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        records = eng::Assets::Get<InventoryDetail>("InventoryDetail");
    }
    // What a new run of the game reads: the store reopened, the assets loaded again.
    void Restart() {
        world.reset();
        eng::StoredSettings::Close();
        eng::Assets::Clear();
        world = std::make_unique<eng::World>();
        Load();
    }
    Details& Rec(InventoryType t) { return *records->getCurrentDetail(t); }
    // Runs `body` in a child process that is killed with SIGKILL when the body returns (the
    // game's state then is what a kill at that moment leaves on disk); then reads it back.
    void RunKilled(const std::function<void()>& body) {
        world.reset();
        eng::StoredSettings::Close();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            world = std::make_unique<eng::World>();
            body();
            raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended otherwise: " << status;
        eng::Assets::Clear();
        world = std::make_unique<eng::World>();
        Load();
    }
    MainMenuManager* profile = nullptr;
    InventoryDetail* records = nullptr;
};

}  // namespace storetest
