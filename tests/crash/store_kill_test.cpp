// A child playing and buying is killed with SIGKILL at random moments, hundreds of times, while it
// writes, folds the log at scene changes and makes its backup at clean exits. After every kill the
// store must pass SQLite's integrity check, keep every purchase and reward the child had been told
// were saved, and no counter may go down.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace fs = std::filesystem;
using eng::StoredSettings;

namespace {

// At least 200 in the default run; the nightly run sets CORVENTA_KILLS higher.
int Kills() {
    const char* e = std::getenv("CORVENTA_KILLS");
    int n = e ? std::atoi(e) : 0;
    return n > 0 ? n : 220;
}

// What the child has been told is on disk.
struct Ack {
    int purchases = 0;
    int rewards = 0;
};

[[noreturn]] void Play(const std::string& dir, unsigned seed, int out) {
    StoredSettings::SetDataDir(dir);
    std::mt19937 rng(seed);
    int purchases = StoredSettings::GetInt("purchases");
    int rewards = StoredSettings::GetInt("rewards");
    for (int step = 0;; ++step) {
        switch (rng() % 8) {
            case 0: case 1: case 2: {
                // A purchase: the item first, then the counter that says it was bought.
                StoredSettings::SetInt("item" + std::to_string(purchases % 16), purchases + 1);
                StoredSettings::SetInt("purchases", ++purchases);
                break;
            }
            case 3: case 4: {
                StoredSettings::SetString("lastReward", "reward " + std::to_string(rewards + 1));
                StoredSettings::SetInt("rewards", ++rewards);
                break;
            }
            case 5: StoredSettings::SetFloat("volume", float(rng() % 100) / 100.f); break;
            case 6: StoredSettings::Checkpoint(); break;  // a scene change
            default:
                if (rng() % 8 == 0) StoredSettings::Shutdown();  // a clean exit; the next call reopens
                break;
        }
        Ack a{purchases, rewards};
        if (write(out, &a, sizeof a) != sizeof a) _exit(3);
    }
}

std::string Integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string r = "cannot open";
    // Read-write (never create): a store killed right after it was made may have a -wal and no
    // -shm yet, which a read-only connection cannot open; the game would open it this way too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            r = sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return r;
}

TEST(StoreUnderKills, EveryAcknowledgedPurchaseAndRewardSurvivesAndNoCounterGoesDown) {
    std::string tmpl = (fs::temp_directory_path() / "corventa-kills-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    StoredSettings::SetDataDir(dir);
    StoredSettings::Close();
    std::mt19937 rng(15);
    std::uniform_int_distribution<int> delayUs(200, 20000);
    Ack acked;
    int lastPurchases = 0, lastRewards = 0, midRun = 0;
    const int kKills = Kills();
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Play(dir, unsigned(round), fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status)) ++midRun;
        Ack a;
        while (read(fds[0], &a, sizeof a) == sizeof a) acked = a;
        close(fds[0]);

        if (fs::exists(dir + "/settings.db")) {
            ASSERT_EQ(Integrity(dir + "/settings.db"), "ok");
        } else {
            ASSERT_EQ(acked.purchases + acked.rewards, 0) << "acknowledged writes with no store on disk";
        }
        if (fs::exists(dir + "/settings.db.backup")) {
            ASSERT_EQ(Integrity(dir + "/settings.db.backup"), "ok");
        }
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        const int errors = eng::Log::Errors(), warnings = eng::Log::Warnings();
        int purchases = StoredSettings::GetInt("purchases");
        int rewards = StoredSettings::GetInt("rewards");
        ASSERT_GE(purchases, acked.purchases) << "an acknowledged purchase was lost";
        ASSERT_GE(rewards, acked.rewards) << "an acknowledged reward was lost";
        ASSERT_GE(purchases, lastPurchases) << "a counter went down";
        ASSERT_GE(rewards, lastRewards) << "a counter went down";
        if (purchases > 0) {
            ASSERT_EQ(StoredSettings::GetInt("item" + std::to_string((purchases - 1) % 16)), purchases)
                << "a purchase counted without its item";
        }
        ASSERT_EQ(eng::Log::Errors(), errors) << (eng::Log::Captured().empty() ? "" : eng::Log::Captured()[0]);
        ASSERT_EQ(eng::Log::Warnings(), warnings) << (eng::Log::Captured().empty() ? "" : eng::Log::Captured()[0]);
        eng::Log::SetCapture(false);
        lastPurchases = purchases;
        lastRewards = rewards;
        StoredSettings::Close();
    }
    RecordProperty("purchases", std::to_string(lastPurchases));
    EXPECT_EQ(midRun, kKills) << "every kill hit a child at work";
    EXPECT_GT(lastPurchases + lastRewards, kKills / 4) << "the children got little done";
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("broken"), std::string::npos) << "a store was moved aside";
    StoredSettings::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
