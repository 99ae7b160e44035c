/*
 * Checks a typed key-value store kept in an SQLite file: defaults, persistence, and recovery when
 * the file is broken, locked or cannot be made. The store is process-wide state, so the fixture
 * points it at a fresh temporary folder and closes it before deleting that folder. Closing takes a
 * test from memory to disk, because the next call opens the file again and can return only what
 * was saved. Broken-store cases spoil the file while it is closed, then let an ordinary read
 * trigger opening and recovery. Captured log lines count as results too.
 */
#include "platform/engine/settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace fs = std::filesystem;
using eng::StoredSettings;

namespace {

// Binary mode keeps the bytes as they are, which the byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Counts only the main files that were moved aside. Their -wal and -shm companions are skipped, so
// one failure gives one entry.
std::vector<fs::path> BrokenFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.rfind("settings.db.broken-", 0) == 0 && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos)
            out.push_back(e.path());
    }
    return out;
}

// Every test starts with an empty folder and an empty log. Derived tests may change the data
// folder or the file's permissions, and TearDown has to cope with both.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "corventa-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        StoredSettings::SetDataDir(dir.string());
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        // The connection must be closed before the files under it are deleted.
        StoredSettings::Close();
        StoredSettings::SetDataDir("");
        eng::Log::SetCapture(false);
        eng::Log::ClearCaptured();
        std::error_code ec;
        // Listing and deleting need owner rights on the folder. Errors go to ec, so a failed
        // cleanup does not throw out of TearDown.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // Only closes. The next call on the store opens the file again, so nothing read afterwards
    // comes from the old session.
    void Reopen() { StoredSettings::Close(); }
    fs::path store() const { return dir / "settings.db"; }

    fs::path dir;
};

TEST_F(StoredSettingsTest, AbsentKeysGiveTheCallersDefault) {
    EXPECT_EQ(StoredSettings::GetInt("missing"), 0);
    EXPECT_EQ(StoredSettings::GetInt("missing", 7), 7);
    EXPECT_EQ(StoredSettings::GetFloat("missing"), 0.f);
    EXPECT_EQ(StoredSettings::GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(StoredSettings::GetString("missing"), "");
    EXPECT_EQ(StoredSettings::GetString("missing", "now"), "now");
    EXPECT_FALSE(StoredSettings::HasKey("missing"));
    EXPECT_TRUE(fs::exists(store()));  // first use creates the store
}

// Every type keeps exact values (extremes, float bits, empty and binary strings) across a reopen.
TEST_F(StoredSettingsTest, ValuesSurviveCloseAndReopenExactly) {
    // The length is given because the text holds a zero byte, where a plain C string would end
    // after "a".
    const std::string binary("a\0b\xff", 4);
    StoredSettings::SetInt("min", INT_MIN);
    StoredSettings::SetInt("max", INT_MAX);
    StoredSettings::SetFloat("tenth", 0.1f);
    StoredSettings::SetFloat("negzero", -0.f);
    StoredSettings::SetFloat("inf", INFINITY);
    StoredSettings::SetFloat("whole", 3.f);  // must come back a float, not an int
    StoredSettings::SetString("empty", "");
    StoredSettings::SetString("binary", binary);
    StoredSettings::SetString("text", "Défusé ✓");
    StoredSettings::SetInt("ZombieLevel", 1);
    StoredSettings::SetInt("ZombieLevel", 2);  // overwrite keeps the last

    // The first pass reads in the session that wrote the values. The Reopen at its end makes the
    // second pass read them from the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "same session" : "after reopen");
        EXPECT_EQ(StoredSettings::GetInt("min", 1), INT_MIN);
        EXPECT_EQ(StoredSettings::GetInt("max"), INT_MAX);
        EXPECT_EQ(StoredSettings::GetFloat("tenth"), 0.1f);
        // Negative zero compares equal to zero, so only the sign bit shows that it was kept. The
        // default of 1 would fail if the key were missing.
        EXPECT_TRUE(std::signbit(StoredSettings::GetFloat("negzero", 1.f)));
        EXPECT_EQ(StoredSettings::GetFloat("inf"), INFINITY);
        EXPECT_EQ(StoredSettings::GetFloat("whole"), 3.f);
        // Reading does not convert: 3.0 was stored as a float, so asking for an int gives the
        // default, even though the value is whole.
        EXPECT_EQ(StoredSettings::GetInt("whole", -1), -1);
        EXPECT_TRUE(StoredSettings::HasKey("empty"));
        EXPECT_EQ(StoredSettings::GetString("empty", "def"), "");
        EXPECT_EQ(StoredSettings::GetString("binary"), binary);
        EXPECT_EQ(StoredSettings::GetString("text"), "Défusé ✓");
        EXPECT_EQ(StoredSettings::GetInt("ZombieLevel"), 2);
        Reopen();
    }
}

TEST_F(StoredSettingsTest, ReadingAsAnotherTypeGivesTheDefault) {
    StoredSettings::SetInt("Sensitivity", 5);
    EXPECT_EQ(StoredSettings::GetFloat("Sensitivity", 1.5f), 1.5f);
    EXPECT_EQ(StoredSettings::GetString("Sensitivity", "d"), "d");
    // A read of the wrong type must not remove the key, which is still there as an int.
    EXPECT_TRUE(StoredSettings::HasKey("Sensitivity"));

    // Writing another type replaces the key's type, also in the file.
    StoredSettings::SetString("Sensitivity", "5");
    Reopen();
    // After the reopen the int is gone for good, so the default 9 comes back, although the text
    // "5" looks like a number.
    EXPECT_EQ(StoredSettings::GetInt("Sensitivity", 9), 9);
    EXPECT_EQ(StoredSettings::GetString("Sensitivity"), "5");
}

TEST_F(StoredSettingsTest, NanIsRefusedAndKeepsTheOldValue) {
    StoredSettings::SetFloat("Sensitivity", 2.f);
    StoredSettings::SetFloat("Sensitivity", NAN);
    // The refusal must be reported with the key's name, since SetFloat gives the caller nothing to
    // check here.
    EXPECT_TRUE(eng::Log::Seen("Sensitivity"));
    Reopen();
    EXPECT_EQ(StoredSettings::GetFloat("Sensitivity"), 2.f);
}

TEST_F(StoredSettingsTest, DeleteKeyAndDeleteAllPersist) {
    StoredSettings::SetInt("a", 1);
    StoredSettings::SetFloat("b", 2.f);
    StoredSettings::SetString("c", "3");
    StoredSettings::DeleteKey("b");
    StoredSettings::DeleteKey("never-set");  // harmless
    Reopen();
    EXPECT_TRUE(StoredSettings::HasKey("a"));
    EXPECT_FALSE(StoredSettings::HasKey("b"));
    EXPECT_EQ(StoredSettings::GetFloat("b", -1.f), -1.f);
    EXPECT_TRUE(StoredSettings::HasKey("c"));

    StoredSettings::DeleteAll();
    // Checked once in the same session and once after a reopen, so clearing only the memory or
    // only the file would fail.
    EXPECT_FALSE(StoredSettings::HasKey("a"));
    Reopen();
    EXPECT_FALSE(StoredSettings::HasKey("a"));
    EXPECT_FALSE(StoredSettings::HasKey("c"));
    StoredSettings::SetInt("a", 4);  // the store still works after a clear
    Reopen();
    EXPECT_EQ(StoredSettings::GetInt("a"), 4);
}

// Keys come from outside (content, key names built from numbers); none of them may act as SQL.
TEST_F(StoredSettingsTest, KeysWithQuotesAndSqlAreJustKeys) {
    const std::vector<std::string> keys = {
        "it's",
        "\"quoted\"",
        "'; DROP TABLE settings; --",
        "Robert'); DELETE FROM settings WHERE ('1'='1",
        "key = ?1",
        "%s%n%d",
        "",
        "with space",
        "ключ",
        std::string("a\0b", 3),
        "a",  // must stay apart from "a\0b"
        "DailyLoginDay3isClaimed",
    };
    // Each key gets its own number, index plus 100, and a partner key holding the key's own text.
    // If "a\0b" were cut at the zero byte, its 109 would be overwritten by the 110 of "a".
    for (size_t i = 0; i < keys.size(); ++i) {
        StoredSettings::SetInt(keys[i], int(i) + 100);
        StoredSettings::SetString(keys[i] + "#s", keys[i]);
    }
    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StoredSettings::GetInt(keys[i], -1), int(i) + 100);
        EXPECT_EQ(StoredSettings::GetString(keys[i] + "#s"), keys[i]);
    }
    // Deleting by a name that looks like SQL must remove that one key. "it's", the first in the
    // list, still has its 100 afterwards.
    StoredSettings::DeleteKey("'; DROP TABLE settings; --");
    Reopen();
    EXPECT_FALSE(StoredSettings::HasKey("'; DROP TABLE settings; --"));
    EXPECT_EQ(StoredSettings::GetInt("it's"), 100);
}

// Writes a real SQLite file with `sql` run in it (another program's database).
void MakeForeignDb(const fs::path& p, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

struct BrokenCase {
    const char* name;
    const char* problem;  // part of the log line
    // Must leave a closed file at the store's path. It is a plain function pointer, so the lambdas
    // below cannot capture anything and get the paths as arguments.
    void (*make)(const fs::path& store, const fs::path& dir);
};

// A store that cannot be read is renamed aside byte for byte, named in an error line, and a fresh
// store takes its place.
class BrokenStoreTest : public StoredSettingsTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenStoreTest, IsMovedAsideIntactAndAFreshStoreIsUsed) {
    const BrokenCase& c = GetParam();
    // The file is prepared with no connection open, so the bytes read next are final and the later
    // read is the one that opens it.
    StoredSettings::Close();
    c.make(store(), dir);
    const std::string original = ReadFile(store());

    // This read triggers the recovery. Two of the cases stored 9 under this key before the damage,
    // so getting 42 shows that nothing is taken from the rejected file.
    EXPECT_EQ(StoredSettings::GetInt("ZombieLevel", 42), 42);
    auto broken = BrokenFiles(dir);
    ASSERT_EQ(broken.size(), 1u);
    // Compared inside EXPECT_TRUE, so a failure prints the message and not the bytes of both
    // files.
    EXPECT_TRUE(ReadFile(broken[0]) == original) << "the broken file was changed";
    bool named = false;
    // The old path, the problem and the new name must stand in one line. Spread over several lines
    // they do not count.
    for (auto& line : eng::Log::Captured())
        if (line.find(store().string()) != std::string::npos && line.find(c.problem) != std::string::npos &&
            line.find(broken[0].filename().string()) != std::string::npos)
            named = true;
    EXPECT_TRUE(named) << "no error line naming the file, the problem and the new name";

    // The replacement has to be a store that opens normally: after a reopen the value is there and
    // no second file has been moved aside.
    StoredSettings::SetInt("ZombieLevel", 3);
    Reopen();
    EXPECT_EQ(StoredSettings::GetInt("ZombieLevel"), 3);
    EXPECT_EQ(BrokenFiles(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStoreTest,
    ::testing::Values(
        BrokenCase{"Garbage", "not a database",
                   [](const fs::path& p, const fs::path&) { WriteFile(p, "this is not a database at all\n"); }},
        BrokenCase{"DamagedPages", "damaged database",
                   [](const fs::path& p, const fs::path&) {
                       // The long value makes the file large enough to have content beyond the
                       // part that is left intact.
                       StoredSettings::SetString("big", std::string(20000, 'x'));
                       StoredSettings::SetInt("ZombieLevel", 9);
                       StoredSettings::Close();
                       std::string bytes = ReadFile(p);
                       ASSERT_GT(bytes.size(), 8192u);
                       // The first 4096 bytes stay, including the SQLite header, so the file still
                       // looks like a database and the damage is found only further in. From there
                       // on, every byte is overwritten.
                       for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = char(i * 7);
                       WriteFile(p, bytes);
                   }},
        BrokenCase{"OtherProgramsDatabase", "not a settings store",
                   [](const fs::path& p, const fs::path&) {
                       // A perfectly valid database that belongs to something else. It must be
                       // turned down for what it holds, not for being unreadable.
                       MakeForeignDb(p, "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('x', 1);");
                   }},
        BrokenCase{"WrongLayout", "wrong layout",
                   [](const fs::path& p, const fs::path&) {
                       MakeForeignDb(p, "CREATE TABLE settings(k TEXT, v TEXT); PRAGMA application_id=1129469524;"
                                        "PRAGMA user_version=1;");
                   }},
        BrokenCase{"NewerVersion", "unknown store version",
                   [](const fs::path& p, const fs::path&) {
                       // Starts from a real store and changes only its version number, so the
                       // version alone is the reason for the refusal.
                       StoredSettings::SetInt("ZombieLevel", 9);
                       StoredSettings::Close();
                       MakeForeignDb(p, "PRAGMA user_version=7;");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredSettingsTest, TwoFailuresInOneSecondKeepBothBrokenFiles) {
    StoredSettings::Close();
    WriteFile(store(), "first broken file");
    // The result does not matter. The call is there to open the store and so move the broken file
    // aside.
    StoredSettings::HasKey("x");
    StoredSettings::Close();
    // Overwrites the fresh store that took the first file's place. Both moves can fall within the
    // same second, so the second name must differ or the first file would be lost.
    WriteFile(store(), "second broken file");
    StoredSettings::HasKey("x");
    auto broken = BrokenFiles(dir);
    ASSERT_EQ(broken.size(), 2u);
    std::vector<std::string> contents = {ReadFile(broken[0]), ReadFile(broken[1])};
    // Folder listings come in no fixed order, so the contents are sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first broken file");
    EXPECT_EQ(contents[1], "second broken file");
}

// Another copy of the game holding the store is no damage: leave the file be, run from memory.
TEST_F(StoredSettingsTest, LockedStoreIsLeftAlone) {
    StoredSettings::SetInt("ZombieLevel", 4);
    StoredSettings::Close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &other), SQLITE_OK);
    // The lock is held by an open transaction whose change to 5 is not committed, so 5 must not
    // show up in any read below.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET value = 5;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(StoredSettings::GetInt("ZombieLevel", -1), -1);  // waits out the busy timeout
    StoredSettings::SetInt("ZombieLevel", 6);
    // The session works on its own values in memory: 6 can be read back although nothing reached
    // the file.
    EXPECT_EQ(StoredSettings::GetInt("ZombieLevel"), 6);
    EXPECT_TRUE(BrokenFiles(dir).empty());
    EXPECT_TRUE(eng::Log::Seen("in memory"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Closing drops the values held in memory, so the next read tries the file again. The other
    // side rolled back, and the 4 from the start is still there, not 5 or 6.
    StoredSettings::Close();
    EXPECT_EQ(StoredSettings::GetInt("ZombieLevel"), 4);
}

TEST_F(StoredSettingsTest, UnwritableStoreIsMovedAside) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    StoredSettings::SetInt("a", 1);
    StoredSettings::Close();
    // Replaces the permissions, leaving the file readable but not writable. Renaming it still
    // works, since that needs rights on the folder and not on the file.
    fs::permissions(store(), fs::perms::owner_read | fs::perms::group_read);
    // The stored 1 could be read, but a store that cannot be written is treated like a broken one,
    // so the caller gets the default.
    EXPECT_EQ(StoredSettings::GetInt("a", 5), 5);
    EXPECT_EQ(BrokenFiles(dir).size(), 1u);
    EXPECT_TRUE(eng::Log::Seen("no permission"));
}

// No folder can be made: the session goes on with values in memory, and says so.
TEST_F(StoredSettingsTest, WithoutAStoreValuesLiveInMemoryForTheSession) {
    // A regular file stands where a parent folder would be needed, so creating "sub" fails
    // whatever rights the user has.
    WriteFile(dir / "file", "x");
    StoredSettings::SetDataDir((dir / "file" / "sub").string());
    StoredSettings::SetInt("a", 3);
    EXPECT_EQ(StoredSettings::GetInt("a"), 3);
    EXPECT_TRUE(eng::Log::Seen("in memory"));
    StoredSettings::Close();
    // With no file behind it, the value ends with the session that Close finishes.
    EXPECT_FALSE(StoredSettings::HasKey("a"));
}

// The data folder comes from the environment in a fixed order and is made with its parents.
TEST_F(StoredSettingsTest, DataDirFollowsTheEnvironment) {
    struct Env {
        // An empty optional means that the variable is not set at all, which is a different case
        // from one set to a text.
        std::optional<std::string> data, xdg, home;
        std::string expect;
    };
    const std::string d = dir.string();
    // The program's own variable wins and is used as it stands. The XDG folder gets a subfolder
    // added, and the home folder comes last with .local/share before it. A relative XDG path is
    // passed over in favour of the home folder.
    const std::vector<Env> cases = {
        {d + "/own/deep", d + "/xdg", d + "/home", d + "/own/deep"},
        {std::nullopt, d + "/xdg", d + "/home", d + "/xdg/corventa"},
        {"", d + "/xdg", d + "/home", d + "/xdg/corventa"},
        {std::nullopt, std::nullopt, d + "/home", d + "/home/.local/share/corventa"},
        {std::nullopt, "relative/xdg", d + "/home", d + "/home/.local/share/corventa"},
    };
    // Copies the text, because the pointer from getenv may no longer be valid once setenv changes
    // the variable.
    auto save = [](const char* n) -> std::optional<std::string> {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* n, const std::optional<std::string>& v) {
        if (v) setenv(n, v->c_str(), 1);
        else unsetenv(n);
    };
    const auto oldData = save("CORVENTA_DATA_DIR"), oldXdg = save("XDG_DATA_HOME"), oldHome = save("HOME");
    // The loop uses EXPECT and not ASSERT, so a failed case does not return early and the
    // variables are put back afterwards.
    for (const Env& e : cases) {
        SCOPED_TRACE(e.expect);
        put("CORVENTA_DATA_DIR", e.data);
        put("XDG_DATA_HOME", e.xdg);
        put("HOME", e.home);
        StoredSettings::SetDataDir("");
        EXPECT_EQ(StoredSettings::DataDir(), e.expect);
        EXPECT_TRUE(fs::is_directory(e.expect));
        EXPECT_EQ(StoredSettings::StorePath(), e.expect + "/settings.db");
    }
    // The environment belongs to the whole process, so the old values must return before other
    // tests run. A variable that was unset before is unset again.
    put("CORVENTA_DATA_DIR", oldData);
    put("XDG_DATA_HOME", oldXdg);
    put("HOME", oldHome);
    StoredSettings::SetDataDir(d + "/flag");  // the --data-dir flag wins over the environment
    EXPECT_EQ(StoredSettings::DataDir(), d + "/flag");
}

}  // namespace
