// Every reader of an outside file, fed the files a careless editor, a broken disk or a hostile
// user leaves: each case must end in one error line naming the file and the problem, never a
// crash, an abort or a hang. One table: the file, the mutation, the words the message must hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/content_check.h"
#include "app/register_all.h"
#include "core/player_profile.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Binary mode keeps the bytes exact, since the text is written back later as the original. A file
// that cannot be opened reads as empty.
std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
// The stream closes when the function returns, so the reader under test finds the complete text on
// disk.
void Write(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

// Text helpers for the mutations.
std::string ReplaceFirst(std::string s, const std::string& from, const std::string& to) {
    // If the shipped file no longer holds the text, the mutation would change nothing, so a miss
    // is itself a test failure. The text then comes back as it was.
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << "the fixture lost \"" << from << "\"";
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}
// Nested("[", "]", 3, "1") gives [[[1]]]. Depths of up to 100,000 are built as flat text, because
// dumping a JSON value that deep would recurse once per level in the test itself.
std::string Nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
    std::string s;
    s.reserve((open.size() + close.size()) * size_t(depth) + inner.size());
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}
// No callback, exceptions on, comments ignored: a shipped file may hold comments, which are gone
// once the value is dumped again.
json Parse(const std::string& s) { return json::parse(s, nullptr, true, true); }

// Drops every object holding a component of `type`, anywhere in a scene.
void DropObjectsWith(json& objects, const std::string& type) {
    json kept = json::array();
    for (auto& o : objects) {
        bool has = false;
        for (auto& c : o.value("components", json::array())) has = has || c.value("type", "") == type;
        if (has) continue;
        // The children must be filtered before the push, which stores a copy of the object as it
        // is at that moment.
        if (o.contains("children")) DropObjectsWith(o["children"], type);
        kept.push_back(o);
    }
    objects = kept;
}

// Content runs the check over the whole content folder; Bindings loads the one named file from the
// data folder.
enum class Reader { Content, Bindings };

// One row of the table: which file to break, how to break it, and what the report must say.
struct Case {
    const char* name;
    Reader reader;
    const char* file;  // relative to the content folder, or the bindings file
    // New text for the file from the shipped one; nullptr with `special` for non-text mutations.
    std::function<std::string(const std::string&)> mutate;
    // File name and problem have to stand in the same line; finding them spread over two lines
    // does not count.
    std::vector<std::string> expect;  // all in one error line
    // When set, it is used instead of mutate. It receives the path after the old file has been
    // removed, so it can put a FIFO, a link or nothing there.
    std::function<void(const fs::path&)> special = nullptr;
};

// Works on a copy of the shipped content in a temporary folder that is made once for the suite.
// Every test shares that copy, so each one has to put back what it breaks before the next one
// runs.
class BadInput : public ::testing::Test {
protected:
    static inline fs::path root;
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("corventa_bad_input_" + std::to_string(::getpid()));
        // An id can come round again, so a folder left by an earlier process is cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::copy(CORVENTA_CONTENT_DIR, root / "content", fs::copy_options::recursive);
        // Stored settings go to the temporary folder too, which keeps the tests away from the real
        // ones.
        eng::StoredSettings::SetDataDir((root / "data").string());
        eng::Content::SetDir((root / "content").string());
        app::RegisterAllTypes();
    }
    static void TearDownTestSuite() {
        eng::StoredSettings::SetDataDir("");
        // The content folder and the build list go back to the shipped ones before the copy is
        // deleted, so suites that run later do not look into a missing folder.
        eng::Content::SetDir(CORVENTA_CONTENT_DIR);
        eng::BuildList::Reload();
        fs::remove_all(root);
    }
    void SetUp() override {
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
    }
    void TearDown() override { eng::Log::SetCapture(false); }

    // Runs the reader a case names; returns the error lines it produced.
    std::vector<std::string> RunReader(Reader r, const fs::path& file) {
        // Assets loaded for an earlier case would hide the changed file, so the cache is emptied
        // first.
        eng::Assets::Clear();
        eng::BuildList::Reload();
        // Cleared after the reload, so lines logged by the build list do not count as the bindings
        // reader's own.
        eng::Log::ClearCaptured();
        if (r == Reader::Content) return app::CheckContentProblems();
        EXPECT_FALSE(input::Input::LoadBindingsFrom(file.string(), false));
        return eng::Log::Captured();
    }
};

TEST_F(BadInput, EveryBrokenFileGetsOneMessageNamingFileAndProblem) {
    const Case cases[] = {
        // Numbers the JSON library itself refuses, and values no level can use.
        {"number too large for a double", Reader::Content, "prefabs/LayoutTownWaves.json",
         [](const std::string& t) { return ReplaceFirst(t, "\"maxEnemy\": 12", "\"maxEnemy\": 1e400"); },
         {"LayoutTownWaves.json", "number overflow"}},
        {"int field of 1e10", Reader::Content, "prefabs/LayoutTownWaves.json",
         [](const std::string& t) { return ReplaceFirst(t, "\"maxEnemy\": 12", "\"maxEnemy\": 1e10"); },
         {"LayoutTownWaves.json", "waveEnemy.maxEnemy", "out of range"}},
        {"negative count", Reader::Content, "prefabs/LayoutTownWaves.json",
         [](const std::string& t) { return ReplaceFirst(t, "\"maximumInWave\": 2", "\"maximumInWave\": -3"); },
         {"LayoutTownWaves.json", "waveEnemy.maximumInWave", "out of range (1..10)"}},
        {"enumeration number out of range", Reader::Content, "scenes/WaveTest.json",
         [&](const std::string& t) {
             json j = Parse(t);
             // A lambda cannot call itself by name, so the recursive walk goes through a
             // std::function captured by reference.
             std::function<bool(json&)> set = [&](json& objs) {
                 for (auto& o : objs) {
                     for (auto& c : o["components"])
                         if (c.value("type", "") == "ShadowObject") {
                             c["fields"]["waveType"] = 7;
                             // Stops at the first marker found: one bad value is enough, and the
                             // true result ends the walk on every level above.
                             return true;
                         }
                     if (o.contains("children") && set(o["children"])) return true;
                 }
                 return false;
             };
             // Without any marker in the scene the mutation would do nothing, and this says so.
             EXPECT_TRUE(set(j["objects"]));
             return j.dump(1);
         },
         {"WaveTest.json", "ShadowObject.waveType", "unknown value 7"}},
        {"position that is infinite as a float", Reader::Content, "prefabs/LevelCrate.json",
         [](const std::string& t) {
             json j = Parse(t);
             // 1e39 is a valid double but over the largest float, about 3.4e38, so it turns
             // infinite when it is narrowed.
             j["position"] = {1e39, 0, 0};
             return j.dump();
         },
         {"LevelCrate.json", "position", "finite"}},
        {"waves handler with no markers", Reader::Content, "scenes/WaveTest.json",
         [](const std::string& t) {
             json j = Parse(t);
             // The WavesHandler stays in the scene and loses every marker it needs.
             DropObjectsWith(j["objects"], "ShadowObject");
             return j.dump(1);
         },
         {"WaveTest.json", "WavesHandler needs spawn markers"}},
        // Wrong kinds and sizes of values.
        {"object name that is a number", Reader::Content, "prefabs/Bullet.json",
         [](const std::string& t) {
             json j = Parse(t);
             j["name"] = 5;
             return j.dump();
         },
         {"Bullet.json", "field \"name\"", "expected a string, got 5"}},
        {"5,000-character prefab name", Reader::Content, "scenes/Sample.json",
         [](const std::string& t) {
             json j = Parse(t);
             // The double braces build an object with the single key "prefab", not a list of two
             // strings.
             j["objects"].push_back({{"prefab", std::string(5000, 'P')}});
             return j.dump();
         },
         {"Sample.json", "longer than 256 characters"}},
        {"settings that are not an object", Reader::Content, "scenes/Sample.json",
         [](const std::string& t) { return ReplaceFirst(t, "\"settings\": {}", "\"settings\": [1]"); },
         {"Sample.json", "field \"settings\"", "expected an object"}},
        // Prefab cycles: itself, A -> B -> A, a variant of itself.
        {"prefab containing itself", Reader::Content, "prefabs/LevelRock.json",
         [](const std::string& t) {
             json j = Parse(t);
             j["children"].push_back({{"prefab", "LevelRock"}});
             return j.dump();
         },
         {"LevelRock.json", "prefab cycle: LevelRock -> LevelRock"}},
        {"prefab A -> B -> A", Reader::Content, "prefabs/LevelTree.json",
         [](const std::string& t) {
             json j = Parse(t);
             j["children"].push_back({{"prefab", "LevelTower"}});
             // The cycle needs a second broken file, which is written here as a side effect. The
             // copy at the end of the case restores it.
             json tower = Parse(Read(root / "content/prefabs/LevelTower.json"));
             tower["children"].push_back({{"prefab", "LevelTree"}});
             Write(root / "content/prefabs/LevelTower.json", tower.dump());
             return j.dump();
         },
         {"prefab cycle: LevelTree -> LevelTower -> LevelTree"}},
        {"prefab that is a variant of itself", Reader::Content, "prefabs/LevelWall.json",
         [](const std::string&) { return R"({"prefab": "LevelWall", "name": "Wall"})"; },
         {"LevelWall.json", "prefab cycle: LevelWall -> LevelWall"}},
        // Nesting deep enough to overflow the stack of a recursive reader, copy or dump.
        {"children 20,000 deep", Reader::Content, "scenes/Sample.json",
         [](const std::string&) {
             // Each level is an object whose children list holds the next, so the text is valid
             // JSON and its depth is the one thing wrong with it.
             return "{\"objects\": [" + Nested("{\"name\": \"a\", \"children\": [", "]}", 20000, "") + "]}";
         },
         {"Sample.json", "nested deeper than 64"}},
        {"wrong-typed value 60,000 deep", Reader::Content, "assets/GameData.json",
         [](const std::string& t) {
             json j = Parse(t);
             // Dumping without an indent gives text with no spaces, which is why the search below
             // can rely on "fields":{ being written exactly so.
             std::string s = j.dump();
             return ReplaceFirst(s, "\"fields\":{", "\"fields\":{\"zz\":" + Nested("[", "]", 60000, "1") + ",");
         },
         {"GameData.json", "nested deeper than 64"}},
        {"animator controller 100,000 deep", Reader::Content, "animators/hostage.json",
         [](const std::string&) { return "{\"layers\": " + Nested("[", "]", 100000, "") + "}"; },
         {"hostage.json", "nested deeper than 64"}},
        {"wrong-typed value cut in the message", Reader::Content, "scenes/Sample.json",
         [](const std::string& t) {
             // 50 levels stay under the limit of 64, so the value gets as far as the type check.
             // The 100,000-character string inside would then fill the message if it were not cut.
             return ReplaceFirst(t, "\"position\": [0, -0.5, 0]", "\"position\": " + Nested("[", "]", 50, "\"" + std::string(100000, 'x') + "\""));
         },
         {"Sample.json", "field \"position\"", "expected [x, y, z], got [[[["}},
        {"animator with a wrong-typed list", Reader::Content, "animators/hostage.json",
         [](const std::string&) { return R"({"parameters": 5})"; }, {"hostage.json", "\"parameters\" must be a list"}},
        {"data asset whose type is a number", Reader::Content, "assets/GameData.json",
         [](const std::string&) { return R"({"type": 5})"; }, {"GameData.json", "a data asset needs"}},
        // The build list.
        {"build list missing", Reader::Content, "build.json", nullptr, {"build.json", "cannot open"},
         [](const fs::path& p) { fs::remove(p); }},
        {"build list not JSON", Reader::Content, "build.json", [](const std::string&) { return "{"; },
         {"build.json", "bad JSON"}},
        {"build list wrong-typed", Reader::Content, "build.json", [](const std::string&) { return R"({"scenes": 5})"; },
         {"build.json", "field \"scenes\"", "expected a list"}},
        {"build list naming a number", Reader::Content, "build.json",
         [](const std::string&) { return R"({"scenes": ["Start", 3]})"; }, {"build.json", "scenes[1]", "a scene name"}},
        // The player's key bindings.
        {"bindings with 1e400", Reader::Bindings, "bindings.json",
         [](const std::string&) { return R"({"mouseSensitivity": 1e400})"; }, {"bindings.json", "number overflow"}},
        {"bindings with 1e39", Reader::Bindings, "bindings.json",
         [](const std::string&) { return R"({"mouseSensitivity": 1e39})"; }, {"bindings.json", "mouseSensitivity", "out of range"}},
        {"bindings as a FIFO", Reader::Bindings, "bindings.json", nullptr, {"bindings.json", "not a regular file"},
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"bindings as a device", Reader::Bindings, "bindings.json", nullptr, {"bindings.json", "not a regular file"},
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"200 MB bindings", Reader::Bindings, "bindings.json", nullptr, {"bindings.json", "larger than 1 MiB"},
         [](const fs::path& p) {
             Write(p, "{");
             // Grows the one-byte file to 200 MiB, far over the 1 MiB limit.
             fs::resize_file(p, 200u << 20);  // sparse: costs no disk
         }},
        {"bindings 100,000 deep", Reader::Bindings, "bindings.json",
         [](const std::string&) { return "{\"actions\": " + Nested("[", "]", 100000, "") + "}"; },
         {"bindings.json", "nested deeper than 64"}},
    };
    // Each case goes through the same round: save the file, break it, run the reader, look for the
    // message, restore the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.reader == Reader::Content ? root / "content" / c.file : root / "data" / c.file;
        // The bindings file does not exist beforehand, so its saved text is empty, which also
        // tells the restore step to leave nothing behind.
        const std::string original = fs::exists(file) ? Read(file) : std::string();
        // Removed rather than overwritten, since mkfifo and create_symlink both fail if the path
        // is already taken.
        fs::remove(file);
        if (c.special) c.special(file);
        else Write(file, c.mutate(original));

        auto errors = RunReader(c.reader, file);
        bool found = false;
        for (auto& e : errors) {
            bool all = true;
            // A line counts if it holds every fragment; for "int field of 1e10" that means the
            // file name, the field and "out of range" together.
            for (auto& frag : c.expect) all = all && e.find(frag) != std::string::npos;
            found = found || all;
            // Applies to each line, not just to the matching one, so no report may carry a huge
            // value.
            EXPECT_LT(e.size(), 2000u) << "a message that dumps the value";
        }
        std::string seen;
        // Lines are cut to 300 characters to keep a failure readable.
        for (auto& e : errors) seen += "\n  " + e.substr(0, 300);
        EXPECT_TRUE(found) << "no message with all of the expected words; got:" << seen;

        // Takes away the FIFO or the link itself, not what it points to. Left in place, it would
        // be what the next bindings case opens.
        fs::remove(file);
        if (!original.empty()) Write(file, original);
        // A case may have touched a second file; put the shipped content back.
        fs::copy(CORVENTA_CONTENT_DIR, root / "content",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The untouched copy is clean again.
    EXPECT_EQ(RunReader(Reader::Content, {}), std::vector<std::string>{});
}

TEST_F(BadInput, AContentFolderThatIsNoFolderIsAProblem) {
    eng::Content::SetDir((root / "no-such-folder").string());
    auto errors = RunReader(Reader::Content, {});
    // Put back before the assertions: a failed ASSERT leaves the test at once and would leave
    // later tests with the missing folder.
    eng::Content::SetDir((root / "content").string());
    // Exactly one problem is expected, and the index below needs it to exist.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not a content folder"), std::string::npos) << errors[0];
}

TEST_F(BadInput, ABrokenSceneAtRuntimeLeavesTheCurrentSceneRunning) {
    eng::World world;
    app::InstallAllSystems(world);
    ASSERT_TRUE(world.LoadSceneNow("Sample"));
    // The number of roots before any failed load; a scene that was built halfway would change it.
    const size_t roots = world.roots().size();
    const fs::path file = root / "content/scenes/PlayerTest.json";
    const std::string original = Read(file);
    // The four texts fail for different reasons: a name of the wrong type, a number too large for
    // a double, a layer out of integer range, and nesting over the limit.
    const std::string broken[] = {
        R"({"objects": [{"name": 5}]})",
        R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
        R"({"objects": [{"name": "A", "layer": 1e10}]})",
        "{\"objects\": [" + Nested("{\"children\": [", "]}", 30000, "") + "]}",
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text.substr(0, 60));
        Write(file, text);
        // Cleared in each round, so a message from the previous text cannot satisfy the checks.
        eng::Log::ClearCaptured();
        EXPECT_FALSE(world.LoadSceneNow("PlayerTest"));
        // The world must keep its scene name and its root count, so the new scene has to be
        // refused before the old one is torn down.
        EXPECT_EQ(world.sceneName(), "Sample");
        EXPECT_EQ(world.roots().size(), roots);
        EXPECT_TRUE(eng::Log::Seen("PlayerTest.json"));
        EXPECT_TRUE(eng::Log::Seen("scene \"PlayerTest\" not loaded; \"Sample\" goes on"));
        // One more frame shows that the old scene can still be stepped after the refusal.
        world.Step(1.f / 60.f);
    }
    // The folder is shared by the suite, so the scene file goes back to its shipped text.
    Write(file, original);
}

}  // namespace

namespace {

// The profile is JSON inside the store: a value nested 100,000 deep (a hand-edited or damaged
// store) is refused with a message, kept aside, and the profile keeps its authored values.
TEST_F(BadInput, AStoredProfileNestedTooDeepIsRefusedAndKept) {
    // The manager is created directly, without a scene, since Restore is the one step under test.
    MainMenuManager m;
    const std::string deep = "{\"stats\": " + Nested("[", "]", 100000, "") + "}";
    // The text must be in the store before Restore reads it under the profile's key.
    eng::StoredSettings::SetString(MainMenuManager::kProfileKey, deep);
    eng::Log::ClearCaptured();
    m.Restore();
    EXPECT_TRUE(eng::Log::Seen("nested deeper than 64"));
    // The refused text is kept whole under the same key with ".broken" added, so nothing the
    // player had stored is lost.
    EXPECT_EQ(eng::StoredSettings::GetString(std::string(MainMenuManager::kProfileKey) + ".broken"), deep);
    // Removed so that a later read of the profile does not meet the broken text again.
    eng::StoredSettings::DeleteKey(MainMenuManager::kProfileKey);
}

}  // namespace
