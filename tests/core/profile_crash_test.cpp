// A game killed at random moments while buying and collecting rewards: every purchase or reward
// the game acknowledged is on disk, and a purchase's item and its cash landed together.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/player_profile.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace fs = std::filesystem;
using eng::StoredSettings;

namespace {

constexpr int kStartCash = 1000000;
constexpr int kPrice = 5;
constexpr int kReward = 7;
constexpr int kRounds = 12;

// Operation n: every third one collects a reward, the others buy item n.
bool IsReward(int n) { return n % 3 == 2; }
std::string ItemKey(int n) { return "Owned" + std::to_string(n); }
int CashAfter(int count) {  // cash once operations 0..count-1 have landed
    int cash = kStartCash;
    for (int n = 0; n < count; ++n) cash += IsReward(n) ? kReward : -kPrice;
    return cash;
}

[[noreturn]] void Player(const std::string& dir, int firstOp, int out) {
    StoredSettings::SetDataDir(dir);
    MainMenuManager profile;
    profile.Restore();
    for (int n = firstOp;; ++n) {
        // Kills in between: progress that may wait.
        profile.UpdateStatistics(Corventa::Statistics::Type::EnemyKill, 1);
        if (IsReward(n)) {
            profile.addCash(kReward);
        } else {
            profile.CommitPurchase([&](MainMenuManager& m) {
                m.consumeCash(kPrice);
                StoredSettings::SetInt(ItemKey(n), 1);
            });
        }
        if (write(out, &n, sizeof n) != sizeof n) _exit(3);  // acknowledged to the player
    }
}

TEST(ProfileCrash, NoAcknowledgedPurchaseOrRewardIsLost) {
    std::string tmpl = (fs::temp_directory_path() / "corventa-profile-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    StoredSettings::SetDataDir(dir);
    {
        MainMenuManager start;
        start.mainMenuDetails.totalCash = kStartCash;
        start.Save();
    }
    StoredSettings::Close();  // never share an open connection across fork

    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> delayUs(2000, 40000);
    int landed = 0;  // operations on disk so far
    int acknowledgedTotal = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Player(dir, landed, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        int acknowledged = landed - 1, n = 0;
        while (read(fds[0], &n, sizeof n) == sizeof n) acknowledged = n;
        close(fds[0]);
        acknowledgedTotal += acknowledged - landed + 1;

        MainMenuManager after;
        after.Restore();
        const int cash = after.GetTotalCashCount();
        // Everything acknowledged landed; the one in flight may have landed too, whole.
        int count = -1;
        for (int c : {acknowledged + 1, acknowledged + 2})
            if (CashAfter(c) == cash) count = c;
        ASSERT_NE(count, -1) << "cash " << cash << " matches no prefix after operation " << acknowledged;
        for (int op = 0; op < count + 2; ++op) {
            if (IsReward(op)) continue;
            ASSERT_EQ(StoredSettings::HasKey(ItemKey(op)), op < count)
                << "item " << op << " and its cash did not land together";
        }
        landed = count;
        StoredSettings::Close();
    }
    EXPECT_GT(acknowledgedTotal, kRounds) << "the player got to buy something in most rounds";
    fs::remove_all(dir);
}

}  // namespace
