// Kills a writer at random moments and checks the store it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace fs = std::filesystem;
using eng::StoredSettings;

namespace {

constexpr int kKeys = 40;
constexpr int kRounds = 60;
// With 60 rounds counters stay below 6,000,000, which a float holds exactly. IntValue then reaches
// at most 239,999,999, within an int.
constexpr long long kPerRound = 100000;  // counters: round * kPerRound + write number

// Packs key and counter into one int, so a reader can take them apart: key 3 with counter 100003
// gives 4000123, where % 40 is 3 and / 40 is 100003.
int IntValue(int key, long long c) { return int(c * kKeys + key); }

// Lengths vary with the counter so some values span several pages.
std::string StringValue(int key, long long c) {
    std::string s = "k=" + std::to_string(key) + ";c=" + std::to_string(c) + ";";
    // Gives 50 to 6049 filler letters. They depend on key and counter, so a mix of two values does
    // not match either.
    size_t len = 50 + size_t(c * 7919 % 6000);
    for (size_t i = 0; i < len; ++i) s += char('a' + (size_t(key) * 31 + size_t(c) + i) % 26);
    return s + ";end";
}

// The counter of a whole value written for `key`, or -1 when the text is not one.
long long ParseString(const std::string& s, int key) {
    int k = -1;
    long long c = -1;
    // Only the header is parsed here. The whole value is then rebuilt from it and compared, which
    // catches a cut or mixed tail.
    if (std::sscanf(s.c_str(), "k=%d;c=%lld;", &k, &c) != 2 || k != key || c < 0) return -1;
    return s == StringValue(key, c) ? c : -1;
}

// Sent as raw bytes through the pipe between two copies of one process. It is small enough that
// POSIX writes it whole or not at all.
struct Record {
    int key;
    long long counter;
};

// Runs in the forked child and leaves only through _exit, so the test framework's exit handlers
// and buffers copied from the parent are not run twice.
[[noreturn]] void Writer(const std::string& dir, int round, int out) {
    StoredSettings::SetDataDir(dir);
    for (long long n = 0; n < kPerRound; ++n) {
        int k = int(n % kKeys);
        long long c = round * kPerRound + n;
        StoredSettings::SetInt("i" + std::to_string(k), IntValue(k, c));
        StoredSettings::SetString("s" + std::to_string(k), StringValue(k, c));
        StoredSettings::SetFloat("f" + std::to_string(k), float(c));
        Record r{k, c};  // all three returned: they must be on disk
        if (write(out, &r, sizeof r) != sizeof r) _exit(3);
    }
    _exit(0);
}

std::vector<std::string> BrokenFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find("broken") != std::string::npos) out.push_back(e.path().string());
    return out;
}

TEST(StoredSettingsCrash, KilledWriterLeavesOnlyWholeCommittedValues) {
    // mkdtemp fills in the X's within the string itself, so the template must be a writable copy.
    std::string tmpl = (fs::temp_directory_path() / "corventa-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    StoredSettings::SetDataDir(dir);
    StoredSettings::Close();  // never share an open connection across fork

    // The seed is fixed, so the delays repeat from run to run, though the exact point of each kill
    // still varies.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 60000);
    std::vector<long long> reported(kKeys, -1);
    long long totalWrites = 0;
    int killedMidRun = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Writer(dir, round, fds[1]);
        }
        // The parent must drop its copy of the write end, or the read loop below would never see
        // the end of the pipe.
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killedMidRun;
        Record r;
        // Records already in the pipe outlive the writer, so everything it reported before the
        // kill is still read here.
        while (read(fds[0], &r, sizeof r) == sizeof r) {
            reported[size_t(r.key)] = std::max(reported[size_t(r.key)], r.counter);
            ++totalWrites;
        }
        close(fds[0]);

        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        const int errorsBefore = eng::Log::Errors();
        for (int k = 0; k < kKeys; ++k) {
            const std::string ks = std::to_string(k);
            // Checks ask for at least the reported counter, not exactly it, because the kill can
            // fall after a write was stored but before it was reported. A key may be absent only
            // if no round reported it.
            if (StoredSettings::HasKey("i" + ks)) {
                int v = StoredSettings::GetInt("i" + ks, -1);
                ASSERT_GE(v, 0);
                ASSERT_EQ(v % kKeys, k) << "int of another key";
                ASSERT_GE(v / kKeys, reported[size_t(k)]) << "a reported int write was lost";
            } else {
                ASSERT_EQ(reported[size_t(k)], -1) << "a reported key vanished";
            }
            if (StoredSettings::HasKey("s" + ks)) {
                long long c = ParseString(StoredSettings::GetString("s" + ks), k);
                ASSERT_GE(c, 0) << "a string that is not a whole written value";
                ASSERT_GE(c, reported[size_t(k)]) << "a reported string write was lost";
            } else {
                ASSERT_EQ(reported[size_t(k)], -1);
            }
            if (StoredSettings::HasKey("f" + ks)) {
                float f = StoredSettings::GetFloat("f" + ks, -1.f);
                ASSERT_EQ(f, float(static_cast<long long>(f))) << "a float that was never written";
                ASSERT_EQ(static_cast<long long>(f) % kKeys, k);  // kPerRound is a multiple of kKeys
                ASSERT_GE(static_cast<long long>(f), reported[size_t(k)]);
            } else {
                ASSERT_EQ(reported[size_t(k)], -1);
            }
        }
        ASSERT_EQ(eng::Log::Errors(), errorsBefore) << (eng::Log::Captured().empty() ? "" : eng::Log::Captured()[0]);
        ASSERT_TRUE(BrokenFiles(dir).empty()) << "the store was moved aside";
        eng::Log::SetCapture(false);
        // Closed again before the next round forks.
        StoredSettings::Close();
    }
    // The kills must have hit a writer at work, not one that had finished or not yet begun.
    RecordProperty("writes", std::to_string(totalWrites));
    // More records than rounds means that writers got through more than one write each on average.
    EXPECT_GT(totalWrites, kRounds);
    EXPECT_EQ(killedMidRun, kRounds);
    StoredSettings::SetDataDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
