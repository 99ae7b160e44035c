// The player's four folders: which environment gives which folders, and the one-time move of the
// files an earlier version kept in the data folder.
#include "platform/engine/user_dirs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/engine/settings.h"

namespace fs = std::filesystem;
using eng::UserDir;
using eng::UserDirs;
using eng::UserFolders;

namespace {

// A missing file reads as an empty string, just like an empty one, so a comparison with non-empty
// text also proves that the file is there.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An ofstream does not create folders, so the parents are made first. The stream closes on return,
// so the bytes are written out before a later Age sets the file's time.
void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The shift is relative to the file's present time, so the file must exist: this form of
// last_write_time throws otherwise. Two files written in the same instant become clearly older and
// newer this way.
void Age(const fs::path& p, std::chrono::seconds by) { fs::last_write_time(p, fs::last_write_time(p) - by); }

// A uniquely named folder that lives as long as the object. dir stays empty if it could not be
// made, so users check that before building paths from it.
struct TempRoot {
    fs::path dir;
    TempRoot() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and tmpl
        // then holds the real name.
        std::string tmpl = (fs::temp_directory_path() / "corventa-dirs-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir = tmpl;
    }
    ~TempRoot() {
        // With an error_code a failed cleanup is ignored; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The rule takes its lookup as a function, so these cases run on plain maps and leave the process
// environment alone.
TEST(UserFoldersRule, EachEnvironmentGivesItsFolders) {
    using Env = std::map<std::string, std::string>;
    // The values of want are listed in the order config, data, state, cache, single.
    struct Case {
        const char* what;
        Env env;
        std::string flag;
        UserFolders want;
    };
    const std::string h = "/home/ann";
    const UserFolders defaults{h + "/.config/corventa", h + "/.local/share/corventa", h + "/.local/state/corventa",
                               h + "/.cache/corventa", false};
    // An XDG folder gets "corventa" appended, with a trailing slash absorbed: "/d/" gives
    // "/d/corventa". "~/s" counts as relative because it does not begin with a slash. A folder
    // named by CORVENTA_DATA_DIR or the flag is used as it is, so "/games/cv/" gives "/games/cv"
    // with its caches in "/games/cv/cache".
    const std::vector<Case> cases = {
        {"nothing set: the defaults under HOME", {{"HOME", h}}, "", defaults},
        {"HOME with a trailing slash", {{"HOME", h + "/"}}, "", defaults},
        {"every XDG folder set",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d/"}, {"XDG_STATE_HOME", "/s"}, {"XDG_CACHE_HOME", "/k"}},
         "",
         {"/c/corventa", "/d/corventa", "/s/corventa", "/k/corventa", false}},
        {"empty XDG values are ignored",
         {{"HOME", h}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", ""}, {"XDG_CACHE_HOME", ""}},
         "",
         defaults},
        {"relative XDG values are ignored",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "./d"}, {"XDG_STATE_HOME", "~/s"}, {"XDG_CACHE_HOME", "k/"}},
         "",
         defaults},
        {"one XDG folder set, the others default",
         {{"HOME", h}, {"XDG_STATE_HOME", "/var/st"}},
         "",
         {h + "/.config/corventa", h + "/.local/share/corventa", "/var/st/corventa", h + "/.cache/corventa", false}},
        {"CORVENTA_DATA_DIR: one folder, caches in its cache folder",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "/c"}, {"CORVENTA_DATA_DIR", "/games/cv/"}},
         "",
         {"/games/cv", "/games/cv", "/games/cv", "/games/cv/cache", true}},
        {"an empty CORVENTA_DATA_DIR counts as unset", {{"HOME", h}, {"CORVENTA_DATA_DIR", ""}}, "", defaults},
        {"--data-dir wins over everything",
         {{"HOME", h}, {"CORVENTA_DATA_DIR", "/env"}, {"XDG_DATA_HOME", "/d"}},
         "/flag",
         {"/flag", "/flag", "/flag", "/flag/cache", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserFolders f = eng::ResolveUserFolders(
                [&](const char* n) -> const char* {
                    // An absent name gives null, as getenv does, which keeps unset apart from set
                    // but empty. The returned pointer belongs to the case's map, so it outlives
                    // the call.
                    auto it = c.env.find(n);
                    return it == c.env.end() ? nullptr : it->second.c_str();
                },
                c.flag);
        EXPECT_EQ(f.config, c.want.config);
        EXPECT_EQ(f.data, c.want.data);
        EXPECT_EQ(f.state, c.want.state);
        EXPECT_EQ(f.cache, c.want.cache);
        EXPECT_EQ(f.single, c.want.single);
    }
}

// An earlier version's data folder, and the four folders it moves into.
class OldFilesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees files that another one
    // moved.
    TempRoot root;
    UserFolders folders;
    fs::path old;
    void SetUp() override {
        // With an empty dir the paths below would be relative, and the files would land in the
        // working directory.
        ASSERT_FALSE(root.dir.empty());
        folders = {(root.dir / "config").string(), (root.dir / "data").string(), (root.dir / "state").string(),
                   (root.dir / "cache").string(), false};
        // The old folder and the new data folder are the same place, which is why the settings
        // store has nowhere to go while the other files leave.
        old = folders.data;
        WriteFile(old / "settings.db", "store");
        WriteFile(old / "settings.db.backup", "backup");
        WriteFile(old / "bindings.json", "old bindings");
        WriteFile(old / "corventa.log", "log");
        WriteFile(old / "corventa.log.1", "log1");
        WriteFile(old / "navcache" / "Gameplay-1.nav", "mesh");
        WriteFile(old / "cache" / "ui-icons.bin", "icons");
        WriteFile(old / "cache" / "web" / "entries" / "a.bin", "page");
    }
};

TEST_F(OldFilesTest, EachFileMovesToItsFolderOnceAndTheStoreStays) {
    eng::OldFilesReport r = eng::MoveOldFiles(folders);
    EXPECT_EQ(r.failed, 0);
    // Files are counted, not folders: eight were written, the two settings files stay, and the two
    // logs, the bindings, the mesh, the icons and the page make six.
    EXPECT_EQ(r.moved, 6);
    EXPECT_EQ(ReadFile(root.dir / "config" / "bindings.json"), "old bindings");
    EXPECT_EQ(ReadFile(root.dir / "state" / "corventa.log"), "log");
    EXPECT_EQ(ReadFile(root.dir / "state" / "corventa.log.1"), "log1");
    EXPECT_EQ(ReadFile(root.dir / "cache" / "navcache" / "Gameplay-1.nav"), "mesh");
    EXPECT_EQ(ReadFile(root.dir / "cache" / "ui-icons.bin"), "icons");
    EXPECT_EQ(ReadFile(root.dir / "cache" / "web" / "entries" / "a.bin"), "page");
    EXPECT_EQ(ReadFile(old / "settings.db"), "store");
    EXPECT_EQ(ReadFile(old / "settings.db.backup"), "backup");
    // The folders navcache and cache must go as well once they have been emptied.
    for (const char* gone : {"bindings.json", "corventa.log", "corventa.log.1", "navcache", "cache"})
        EXPECT_FALSE(fs::exists(old / gone)) << gone;

    // The settings files still lie in the old folder, yet a repeated call must not count them as
    // moved, kept or failed, nor report a line about them.
    eng::OldFilesReport again = eng::MoveOldFiles(folders);
    EXPECT_EQ(again.moved + again.kept + again.failed, 0) << "the second start moves nothing";
    EXPECT_TRUE(again.lines.empty());
}

TEST_F(OldFilesTest, ANewerFileInTheNewPlaceIsNeverOverwritten) {
    WriteFile(root.dir / "config" / "bindings.json", "new bindings");
    // Both copies were written moments apart, so the 60 seconds decide which is newer: here the
    // new place wins, and for the log below the old one does.
    Age(old / "bindings.json", std::chrono::seconds(60));
    // An older file in the new place gives way to the newer old one.
    WriteFile(root.dir / "state" / "corventa.log", "stale log");
    Age(root.dir / "state" / "corventa.log", std::chrono::seconds(60));

    eng::OldFilesReport r = eng::MoveOldFiles(folders);
    // The one kept file is the bindings; the log replaces its stale copy and so does not count
    // here.
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(ReadFile(root.dir / "config" / "bindings.json"), "new bindings");
    EXPECT_EQ(ReadFile(old / "bindings.json"), "old bindings") << "the old file is left, not lost";
    EXPECT_EQ(ReadFile(root.dir / "state" / "corventa.log"), "log");
    EXPECT_TRUE(r.leftBehind.empty()) << "the newer file is the one used";
}

// A file that cannot move is named in an error, stays, and is what the game goes on using.
TEST_F(OldFilesTest, AFileThatCannotMoveStaysAndIsStillUsed) {
    // A file cannot be renamed over a folder, so this blocks the move whatever rights the test
    // runs with.
    fs::create_directories(root.dir / "config" / "bindings.json");  // a folder in the way
    // The same obstacle deeper down: a single file inside a moved folder fails, which makes two
    // failures with the bindings.
    fs::create_directories(root.dir / "cache" / "navcache" / "Gameplay-1.nav");
    eng::OldFilesReport r = eng::MoveOldFiles(folders);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(ReadFile(old / "bindings.json"), "old bindings");
    EXPECT_EQ(ReadFile(old / "navcache" / "Gameplay-1.nav"), "mesh");
    // Other lines may be reported too, so the search wants one that is both an error and holds the
    // full old path.
    bool named = false;
    for (auto& l : r.lines)
        named = named || (l.level == eng::LogLevel::Error && l.text.find((old / "bindings.json").string()) != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_EQ(ReadFile(root.dir / "state" / "corventa.log"), "log") << "the others still move";

    // Through the game's own folders: the old places stay in use, the moved ones are new.
    const char* names[] = {"CORVENTA_DATA_DIR", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
    // The optional keeps an unset variable apart from an empty one, so the end of the test can
    // restore either. The text is copied, since a pointer from getenv may not survive a later
    // setenv.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* n : names) saved[n] = std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt;
    // This variable would override the XDG folders and put everything into one, so it has to go
    // first.
    unsetenv("CORVENTA_DATA_DIR");
    setenv("XDG_CONFIG_HOME", (root.dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root.dir / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (root.dir / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root.dir / "cache").c_str(), 1);
    // Set the old layout up again under <root>/data/corventa, as the environment names it.
    const fs::path envOld = root.dir / "data" / "corventa";
    WriteFile(envOld / "bindings.json", "old bindings");
    WriteFile(envOld / "corventa.log", "log");
    // Only the bindings are blocked this time and the log's way is clear, hence one failure below.
    fs::create_directories(root.dir / "config" / "corventa" / "bindings.json");
    eng::StoredSettings::SetDataDir("");
    // Unlike the call above, this one is given no folders and works from the environment just set.
    eng::OldFilesReport live = UserDirs::MoveOldFiles();
    EXPECT_EQ(live.failed, 1);
    // The place is decided for each file: the blocked bindings resolve to the old folder, while
    // the log, which did move, resolves to the new one.
    EXPECT_EQ(UserDirs::Path(UserDir::Config, "bindings.json"), (envOld / "bindings.json").string());
    EXPECT_EQ(UserDirs::Path(UserDir::State, "corventa.log"), (root.dir / "state" / "corventa" / "corventa.log").string());
    EXPECT_EQ(eng::StoredSettings::DataDir(), envOld.string());
    // The next start, with the way cleared, moves it.
    fs::remove(root.dir / "config" / "corventa" / "bindings.json");
    eng::StoredSettings::SetDataDir("");
    // The log went over in the first round, so the bindings are the one file left to move.
    EXPECT_EQ(UserDirs::MoveOldFiles().moved, 1);
    EXPECT_EQ(UserDirs::Path(UserDir::Config, "bindings.json"), (root.dir / "config" / "corventa" / "bindings.json").string());

    // The checks above are EXPECT, not ASSERT, so a failed one does not return early and skip
    // this; later tests in the process would otherwise inherit the changed variables.
    for (auto& [n, v] : saved) {
        if (v) setenv(n.c_str(), v->c_str(), 1);
        else unsetenv(n.c_str());
    }
    eng::StoredSettings::SetDataDir("");
}

// Both paths lie under one temporary root, where a plain rename would do, so the copying routine
// is called directly.
TEST(OldFilesCopy, ACopyAcrossFileSystemsKeepsBytesAndTimeThenRemovesTheOld) {
    TempRoot root;
    ASSERT_FALSE(root.dir.empty());
    const fs::path from = root.dir / "a" / "bindings.json", to = root.dir / "b" / "bindings.json";
    // The text is 200003 bytes long, and the different tail shows up a copy that stops short.
    WriteFile(from, std::string(200000, 'x') + "end");
    // An hour's age makes a carried-over time distinct from the moment of copying.
    Age(from, std::chrono::seconds(3600));
    // Read back from the file rather than calculated, so the value already has the precision the
    // file system stores.
    const auto when = fs::last_write_time(from);
    fs::create_directories(to.parent_path());
    std::string why;
    ASSERT_TRUE(eng::CopyThenRemove(from.string(), to.string(), why)) << why;
    EXPECT_EQ(ReadFile(to), std::string(200000, 'x') + "end");
    EXPECT_EQ(fs::last_write_time(to), when);
    EXPECT_FALSE(fs::exists(from));
    // The ".moving" name beside the target must not be left behind after a success.
    EXPECT_FALSE(fs::exists(to.string() + ".moving"));

    // No folder to copy into: the old file is untouched and the reason names the place.
    WriteFile(from, "keep me");
    EXPECT_FALSE(eng::CopyThenRemove(from.string(), (root.dir / "missing" / "x.json").string(), why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    EXPECT_EQ(ReadFile(from), "keep me");
}

}  // namespace
