// The stored settings as files on disk: closed into one file a player can copy, backed up at a
// clean exit and restored from the backup, loud when it comes back emptier, one copy of the game
// per data folder. And the log beside it: rotated, each line whole on disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace fs = std::filesystem;
using eng::StoredSettings;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class StoreFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("corventa_store_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        StoredSettings::SetDataDir(dir.string());
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        StoredSettings::SetDataDir("");
        eng::Log::SetCapture(false);
        fs::remove_all(dir);
    }
    fs::path Db() const { return dir / "settings.db"; }
    void Fill(int n) {
        for (int i = 0; i < n; ++i) StoredSettings::SetInt("coins" + std::to_string(i), 100 + i);
    }
    void ExpectFilled(int n) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(StoredSettings::GetInt("coins" + std::to_string(i), -1), 100 + i) << i;
    }
};

TEST_F(StoreFiles, AClosedStoreIsOneFileThatCanBeCopiedAlone) {
    Fill(50);
    StoredSettings::Close();
    // The log is folded in: a copy of settings.db without its -wal is the whole store.
    std::error_code ec;
    EXPECT_EQ(fs::exists(dir / "settings.db-wal") ? fs::file_size(dir / "settings.db-wal", ec) : 0u, 0u);
    fs::path copy = dir / "copy";
    fs::create_directories(copy);
    fs::copy_file(Db(), copy / "settings.db");
    const int errors = eng::Log::Errors();
    StoredSettings::SetDataDir(copy.string());
    ExpectFilled(50);
    EXPECT_EQ(eng::Log::Errors(), errors);
}

TEST_F(StoreFiles, ASceneChangeCheckpointFoldsTheLogIntoTheMainFile) {
    Fill(20);
    ASSERT_GT(fs::file_size(dir / "settings.db-wal"), 0u);
    StoredSettings::Checkpoint();
    EXPECT_EQ(fs::file_size(dir / "settings.db-wal"), 0u);
    EXPECT_GT(fs::file_size(Db()), 4096u);
    StoredSettings::SetInt("after", 1);  // still writable
    StoredSettings::Close();
    StoredSettings::SetDataDir(dir.string());
    EXPECT_EQ(StoredSettings::GetInt("after"), 1);
}

TEST_F(StoreFiles, ABrokenStoreIsRestoredFromTheBackupOfTheLastCleanExit) {
    Fill(30);
    StoredSettings::Shutdown();
    ASSERT_TRUE(fs::exists(StoredSettings::BackupPath()));
    const std::string backup = Read(StoredSettings::BackupPath());
    {
        std::ofstream f(Db(), std::ios::binary | std::ios::trunc);
        f << "this is not a database, it is a broken disk";
    }
    eng::Log::ClearCaptured();
    ExpectFilled(30);
    EXPECT_TRUE(eng::Log::Seen("restored 30 key(s) from the backup"));
    EXPECT_EQ(Read(StoredSettings::BackupPath()), backup) << "the backup stays as it was";
    int broken = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.db.broken-", 0) == 0) ++broken;
    EXPECT_EQ(broken, 1) << "the broken file is kept";
}

TEST_F(StoreFiles, AStoreEmptierThanItsBackupSaysSoInTheLog) {
    Fill(10);
    StoredSettings::Shutdown();
    // The player copied in an old, empty store (or a flipped byte in the log dropped commits).
    StoredSettings::SetDataDir(dir.string());
    for (int i = 0; i < 10; ++i) StoredSettings::DeleteKey("coins" + std::to_string(i));
    StoredSettings::SetInt("other", 1);
    StoredSettings::Close();
    eng::Log::ClearCaptured();
    EXPECT_EQ(StoredSettings::GetInt("other"), 1);
    EXPECT_TRUE(eng::Log::Seen("holds 1 key(s) but its backup")) << "no warning";
}

TEST_F(StoreFiles, ASecondCopyOnTheSameDataFolderIsRefused) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    (void)StoredSettings::DataDir();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string why;
        char ok = StoredSettings::LockDataDir(why) ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        char c;
        if (read(done[0], &c, 1) < 0) _exit(2);
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    std::string why;
    EXPECT_FALSE(StoredSettings::LockDataDir(why));
    EXPECT_NE(why.find("already running"), std::string::npos) << why;
    char c = 'x';
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    // The lock goes with the process that held it.
    EXPECT_TRUE(StoredSettings::LockDataDir(why)) << why;
}

TEST(LogFile, RotatesAtItsSizeKeepingTheLastFewAndEveryLineWhole) {
    fs::path dir = fs::temp_directory_path() / ("corventa_log_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "corventa.log").string();
    eng::Log::SetRotation(1000, 2);
    eng::Log::OpenFile(path);
    for (int i = 0; i < 200; ++i) eng::Log::Infof("line %03d of the rotation check, forty-odd bytes", i);
    // Flushed per line: the open file ends on a whole line while the game still runs.
    const std::string live = Read(path);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.back(), '\n');
    EXPECT_NE(live.find("line 199"), std::string::npos);
    eng::Log::OpenFile("");
    eng::Log::SetRotation(4l << 20, 3);
    EXPECT_TRUE(fs::exists(path + ".1"));
    EXPECT_TRUE(fs::exists(path + ".2"));
    EXPECT_FALSE(fs::exists(path + ".3"));
    for (const std::string& p : {path, path + ".1", path + ".2"}) EXPECT_LE(fs::file_size(p), 1100u) << p;
    fs::remove_all(dir);
}

}  // namespace
