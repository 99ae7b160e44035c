// Scenes, prefabs and data assets as data: fields by name, references, overrides, and the errors
// a broken file gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"

using namespace eng;
namespace fs = std::filesystem;

namespace sample {
// The values have gaps, so an enumerator's number differs from its position: Big is 5 but second
// in the list. A loader that mixed up the two would fail the check on "kind": 5.
enum class Kind { Small = 0, Big = 5, Huge = 100 };
BOOST_DESCRIBE_ENUM(Kind, Small, Big, Huge)

struct Entry {
    std::string label;
    int count = 1;
    Kind kind = Kind::Small;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (label, count, kind))

class Profile : public Asset {
public:
    int cash = 100;
    std::vector<Entry> entries;
    BOOST_DESCRIBE_CLASS(Profile, (), (cash, entries), (), ())
};

// The default health of 50 matters: the tests give other values in files, so 50 after a load means
// the field was left as constructed.
class Target : public Component {
public:
    float health = 50;
    BOOST_DESCRIBE_CLASS(Target, (), (health), (), ())
};

// Holds one field of each shape the loader has to convert: plain values, enum, vectors, colour,
// rotation, nested structs, object and component references, lists of references, assets and
// prefabs. Only members named in the describe macro can be reached by name from a file, so a new
// field must be added there too.
class Holder : public Component {
public:
    int amount = 3;
    bool flag = false;
    std::string text = "x";
    Kind kind = Kind::Small;
    Vec3 offset{};
    Color tint{};
    Quat turn{};
    std::vector<Entry> entries;
    Ref<GameObject> other;
    Ref<Transform> where;
    Ref<Target> target;
    std::vector<Ref<Target>> targets;
    // Not owned here. The asset cache hands out the same pointer to whoever asks for that name,
    // which the load test checks.
    Profile* profile = nullptr;
    Prefab* spawn = nullptr;
    // Left out of the description, unlike Bump, so it only records that the call by name reached
    // this object.
    int bumps = 0;
    void Bump() { ++bumps; }
    BOOST_DESCRIBE_CLASS(Holder, (), (amount, flag, text, kind, offset, tint, turn, entries, other, where,
                                      target, targets, profile, spawn, Bump), (), ())
};
// An asset whose loads are counted, for what a scene load reads and what it leaves alone.
class Clip : public Asset {};
// The list is a function-local static, so it outlives a single world and keeps growing until the
// caller clears it through the returned reference.
std::vector<std::string>& ClipLoads() {
    static std::vector<std::string> loads;
    return loads;
}
// Registered only by the test that uses it, not in SetUp. A scene naming "Shelf" in another test
// must register it first.
class Shelf : public Component {
public:
    std::vector<Clip*> clips;
    int amount = 0;
    BOOST_DESCRIBE_CLASS(Shelf, (), (clips, amount), (), ())
};
}  // namespace sample

namespace {
// Gives each test its own content folder holding a build list, one data asset and one prefab, with
// logging captured. Tests add their scenes with Write before they load them.
class SceneTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        Time::Reset();
        // Process id plus test name keeps test processes that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("corventa_scene_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder under the same name, and its files would
        // count as content.
        fs::remove_all(dir);
        // Write opens files with ofstream, which does not create folders, so these three must
        // exist before the first Write.
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "prefabs");
        fs::create_directories(dir / "assets");
        Content::SetDir(dir.string());
        Assets::Clear();
        // build.json is not written yet at this point, so this can only drop an earlier list. The
        // new one has to be read later, when a scene is asked for.
        BuildList::Reload();
        RegisterEngineTypes();
        Registry::RegisterComponent<sample::Holder>("Holder");
        Registry::RegisterComponent<sample::Target>("Target");
        Registry::RegisterDataAsset<sample::Profile>("Profile");
        // The order sets the build indexes: Start is 0 and Level is 1. The tests check these
        // numbers and load Level as "1".
        Write("build.json", R"({"scenes": ["Start", "Level"]})");
        // Cash 250 and count 2 differ from the constructed 100 and 1, so the checks can tell a
        // loaded value from a default.
        Write("assets/Profile.json", R"({"type": "Profile", "fields": {"cash": 250,
            "entries": [{"label": "a", "count": 2, "kind": "Big"}]}})");
        // "Lid" is a path seen from the prefab's root, so it must resolve within whichever copy is
        // being made.
        Write("prefabs/Crate.json", R"({"name": "Crate", "components": [
            {"type": "Target", "fields": {"health": 10}},
            {"type": "Holder", "fields": {"target": "", "where": "Lid"}}],
            "children": [{"name": "Lid", "position": [0, 1, 0]}]})");
        Log::SetCapture(true);
        Log::ClearCaptured();
    }
    void TearDown() override {
        // Capture is switched off again so that it does not stay on for whatever runs next in this
        // process.
        Log::SetCapture(false);
        fs::remove_all(dir);
    }
    void Write(const std::string& rel, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before the loader opens it. An existing file is replaced.
        std::ofstream(dir / rel) << text;
    }
    // Expects the scene file to be refused with every fragment in the message.
    void ExpectRefused(const std::string& sceneJson, std::vector<std::string> fragments) {
        Write("scenes/Start.json", sceneJson);
        try {
            // Calls the builder directly because it throws the ContentError itself. LoadSceneNow
            // turns the same error into a false result and a log line.
            SceneLoader::BuildScene((dir / "scenes/Start.json").string());
            FAIL() << "accepted: " << sceneJson;
        } catch (const ContentError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("Start.json"), std::string::npos) << m;
            // Fragments may stand anywhere in the message and in any order. Each one is checked,
            // so a single run shows all that are missing.
            for (auto& f : fragments) EXPECT_NE(m.find(f), std::string::npos) << "missing \"" << f << "\" in: " << m;
        }
    }
};
}  // namespace

TEST_F(SceneTest, FieldsOfEveryKindAndReferencesLoad) {
    // A comes before B yet refers to "B" and "B/C", so references can only be resolved once the
    // objects after them exist. The enum is given both ways, by name ("Huge") and by number (5).
    Write("scenes/Start.json", R"({"objects": [
      {"name": "A", "tag": "Player", "layer": 8, "position": [1, 2, 3], "components": [
        {"type": "Holder", "fields": {"amount": 7, "flag": true, "text": "hi", "kind": "Huge",
          "offset": [1, 0, 0], "tint": [1, 0, 0, 0.5], "turn": [0, 90, 0],
          "entries": [{"label": "e", "kind": 5}], "other": "B", "where": "B/C",
          "target": "B/C", "targets": ["B/C", "B"], "profile": "Profile", "spawn": "Crate"}}]},
      {"name": "B", "components": [{"type": "Target"}], "children": [
        {"name": "C", "active": false, "components": [{"type": "Target", "fields": {"health": 5}}]}]}
    ]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    EXPECT_EQ(world.sceneBuildIndex(), 0);
    auto* h = world.Find("A")->GetComponent<sample::Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(world.Find("A")->layer, 8);
    EXPECT_EQ(h->amount, 7);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->kind, sample::Kind::Huge);
    EXPECT_EQ(h->tint, Color(1, 0, 0, 0.5f));
    // The rotation is written as three angles in degrees: 90 about the second axis carries Forward
    // onto (1, 0, 0).
    EXPECT_EQ(h->turn * Vec3::Forward(), Vec3(1, 0, 0));
    // 5 is taken as the enumerator's value, which is Big.
    EXPECT_EQ(h->entries.at(0).kind, sample::Kind::Big);
    EXPECT_EQ(h->other.get(), world.Find("B"));
    // C is inactive in the file. A reference by path must find it all the same.
    EXPECT_EQ(h->where->gameObject()->name, "C");
    EXPECT_EQ(h->target->health, 5);
    ASSERT_EQ(h->targets.size(), 2u);
    // The list keeps the file's order: "B/C" with health 5 comes first, then "B", whose Target has
    // no fields.
    EXPECT_EQ(h->targets[1]->health, 50) << "as constructed when the file does not say";
    EXPECT_EQ(h->profile->cash, 250);
    EXPECT_EQ(h->profile->entries.at(0).count, 2);
    // Data assets are loaded once and shared.
    EXPECT_EQ(Assets::Get<sample::Profile>("Profile"), h->profile);
    // Prefab copies resolve references inside the copy.
    GameObject* crate = world.Instantiate(*h->spawn, {5, 0, 0}, Quat::Identity());
    auto* ch = crate->GetComponent<sample::Holder>();
    // The copy's target must be the copy's own component, not one belonging to the prefab it was
    // made from.
    EXPECT_EQ(ch->target.get(), crate->GetComponent<sample::Target>());
    // Lid sits at (0, 1, 0) under a crate placed at (5, 0, 0), so its world position is the sum,
    // (5, 1, 0).
    EXPECT_EQ(ch->where->position(), Vec3(5, 1, 0));
    // Registered methods are callable by name.
    h->typeInfo()->Method("Bump")->call(h);
    EXPECT_EQ(h->bumps, 1);
}

TEST_F(SceneTest, PrefabInstancesTakeOverrides) {
    // An override key reads as object path, colon, component, dot, field, and nothing before the
    // colon means the instance's root. "Lid:" names no component or field, so the whole scene is
    // refused, including the good key beside it.
    Write("scenes/Level.json", R"({"objects": [
      {"prefab": "Crate", "name": "Crate 1", "position": [0, 0, 4],
       "overrides": {":Target.health": 99, "Lid:": null}}]})");
    World world;
    EXPECT_FALSE(world.LoadSceneNow("Level")) << "a malformed override key is refused";
    // Same file, now with valid keys. Loading it again must read the new text and not remember the
    // earlier refusal.
    Write("scenes/Level.json", R"({"objects": [
      {"prefab": "Crate", "name": "Crate 1", "position": [0, 0, 4],
       "overrides": {":Target.health": 99, ":Holder.amount": 4}}]})");
    // A number in place of a name is a build index, and entry 1 is Level.
    ASSERT_TRUE(world.LoadSceneNow("1"));
    GameObject* c = world.Find("Crate 1");
    ASSERT_TRUE(c);
    // The prefab itself says 10, so 99 shows that the override wins over the prefab's value. The
    // amount is not in the prefab, so there the override replaces the constructed 3.
    EXPECT_EQ(c->GetComponent<sample::Target>()->health, 99);
    EXPECT_EQ(c->GetComponent<sample::Holder>()->amount, 4);
    EXPECT_EQ(c->transform()->position(), Vec3(0, 0, 4));
}

TEST_F(SceneTest, AListOverriddenOnAPrefabsRootIsNotReadFromThePrefab) {
    Registry::RegisterComponent<sample::Shelf>("Shelf");
    // Stands in for reading a clip from disk and notes the name each time it is asked to make one.
    // Ownership of the clip passes to the asset cache through the returned pointer.
    Assets::SetLoader<sample::Clip>([](const std::string& name) -> std::unique_ptr<Asset> {
        sample::ClipLoads().push_back(name);
        auto c = std::make_unique<sample::Clip>();
        c->name = name;
        return c;
    });
    // Root and child both carry a Shelf, so an override aimed at one can be seen to leave the
    // other alone. Amount 1 differs from the constructed 0.
    Write("prefabs/Radio.json", R"({"name": "Radio", "components": [
        {"type": "Shelf", "fields": {"clips": ["a", "b"], "amount": 1}}],
        "children": [{"name": "Speaker", "components": [{"type": "Shelf", "fields": {"clips": ["c"]}}]}]})");
    struct Case {
        const char* overrides;
        // The names in loaded must be written in sorted order, because the observed list is sorted
        // before the comparison.
        std::vector<std::string> rootClips, speakerClips, loaded;
        int amount;
    } cases[] = {
        // The root's list replaced: the prefab's clips are never made.
        {R"({":Shelf.clips": ["z"]})", {"z"}, {"c"}, {"c", "z"}, 1},
        {R"({":Shelf.clips": []})", {}, {"c"}, {"c"}, 1},
        // Other fields of that component still come from the prefab, or from the override.
        {R"({":Shelf.amount": 5})", {"a", "b"}, {"c"}, {"a", "b", "c"}, 5},
        // A child's list is read as written and then replaced.
        {R"({"Speaker:Shelf.clips": ["y"]})", {"a", "b"}, {"y"}, {"a", "b", "c", "y"}, 1},
        {"{}", {"a", "b"}, {"c"}, {"a", "b", "c"}, 1},
    };
    // A null entry becomes "(null)", so a clip that failed to load shows up as a mismatch instead
    // of a crash.
    auto names = [](const std::vector<sample::Clip*>& v) {
        std::vector<std::string> n;
        for (auto* c : v) n.push_back(c ? c->name : "(null)");
        return n;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.overrides);
        // Both resets are needed for every case. With "c" still cached from the first case, the
        // second would record no load for it and fail.
        Assets::Clear();
        sample::ClipLoads().clear();
        Write("scenes/Level.json", std::string(R"({"objects": [{"prefab": "Radio", "overrides": )") + k.overrides + "}]}");
        World world;
        ASSERT_TRUE(world.LoadSceneNow("Level"));
        GameObject* radio = world.Find("Radio");
        ASSERT_TRUE(radio);
        auto* shelf = radio->GetComponent<sample::Shelf>();
        EXPECT_EQ(names(shelf->clips), k.rootClips);
        EXPECT_EQ(shelf->amount, k.amount);
        EXPECT_EQ(names(radio->transform()->Find("Speaker")->gameObject()->GetComponent<sample::Shelf>()->clips),
                  k.speakerClips);
        // Works on a sorted copy since the order of loading is not under test. Repeats stay in, so
        // a clip made twice would still fail.
        std::vector<std::string> loaded = sample::ClipLoads();
        std::sort(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded, k.loaded);
    }
}

// Each call breaks one thing in an otherwise valid scene and names the words the message must
// hold. Unknown names are errors and not skipped, so a typo such as "amout" cannot quietly leave a
// default in place.
TEST_F(SceneTest, BrokenFilesAreRefusedNamingFileObjectAndField) {
    ExpectRefused("{ not json", {"bad JSON"});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", {"\"A\"", "unknown component type \"Nope\""});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"amout": 1}}]}]})", {"\"A\"", "unknown field \"amout\""});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"amount": "x"}}]}]})", {"Holder.amount", "expected a number"});
    // 1.5 is a number, so it passes the type check above, but an int field must refuse it and not
    // cut it to 1.
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"amount": 1.5}}]}]})", {"whole number"});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"kind": "Tiny"}}]}]})", {"Holder.kind", "unknown value \"Tiny\""});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"other": "Ghost"}}]}]})", {"Holder.other", "missing object \"Ghost\""});
    // Object A exists, so the path resolves. It fails because A carries a Holder and no Target.
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"target": "A"}}]}]})", {"no component of the referenced type"});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"profile": "Nobody"}}]}]})", {"Holder.profile", "Nobody"});
    ExpectRefused(R"({"objects": [{"name": "A", "components": [{"type": "Holder", "fields": {"spawn": "NoPrefab"}}]}]})", {"NoPrefab"});
    ExpectRefused(R"({"objects": [{"name": "A", "layer": 40}]})", {"layer must be 0..31"});
    ExpectRefused(R"({"objects": [{"name": "A", "colour": 1}]})", {"unknown key \"colour\""});
    // The message must lead to a nested spot: objects joined by a slash, then the list index and
    // the inner field. It also shows that true is not accepted as a count of 1.
    ExpectRefused(R"({"objects": [{"name": "P", "children": [{"name": "Q", "components": [{"type": "Holder", "fields": {"entries": [{"count": true}]}}]}]}]})",
                  {"\"P/Q\"", "entries[0].count"});
}

TEST_F(SceneTest, FailedLoadLeavesTheCurrentSceneAsItWas) {
    Write("scenes/Start.json", R"({"objects": [{"name": "Keep", "components": [{"type": "Target"}]}]})");
    // "New" is valid and comes before the broken object, so adding objects to the world one by one
    // would leave it behind.
    Write("scenes/Level.json", R"({"objects": [{"name": "New"}, {"name": "Bad", "components": [{"type": "Nope"}]}]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    // The Ref is tested after the failed load to show that this very object survived, not that a
    // new one of the same name was made.
    Ref<GameObject> keep(world.Find("Keep"));
    EXPECT_FALSE(world.LoadSceneNow("Level"));
    EXPECT_TRUE(keep);
    EXPECT_EQ(world.sceneName(), "Start");
    EXPECT_EQ(world.Find("New"), nullptr);
    EXPECT_TRUE(Log::Seen("unknown component type \"Nope\""));
    EXPECT_FALSE(world.LoadSceneNow("NoSuchScene"));
}

TEST_F(SceneTest, SceneSwitchAtEndOfFrameKeepsPersistentObjects) {
    Write("scenes/Start.json", R"({"objects": [{"name": "Old"}, {"name": "Music"}]})");
    Write("scenes/Level.json", R"({"objects": [{"name": "New"}]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    // Has to happen before the step below, which is where the old scene's objects are removed.
    world.DontDestroyOnLoad(world.Find("Music"));
    world.LoadScene("Level");
    EXPECT_NE(world.Find("Old"), nullptr) << "switches at the end of the frame";
    world.Step(1.f / 60);
    EXPECT_EQ(world.Find("Old"), nullptr);
    EXPECT_NE(world.Find("Music"), nullptr);
    EXPECT_NE(world.Find("New"), nullptr);
    EXPECT_EQ(world.sceneBuildIndex(), 1);
}

TEST_F(SceneTest, BackgroundLoadHoldsActivationUntilAllowed) {
    Write("scenes/Start.json", R"({"objects": [{"name": "Old"}]})");
    Write("scenes/Level.json", R"({"objects": [{"name": "New"}]})");
    World world;
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    AsyncOperation* op = world.LoadSceneAsync("Level");
    // Set before the first step, since any later step may otherwise switch the scene as soon as
    // the load is ready.
    op->allowSceneActivation = false;
    // Starts below any real progress, so the first comparison holds even at 0. After that progress
    // may stand still but not go back.
    float last = -1;
    for (int i = 0; i < 30; ++i) {
        world.Step(1.f / 60);
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    // A load that is ready but held back stops at 0.9. The last tenth stands for the activation
    // itself.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(world.Find("Old"), nullptr);
    op->allowSceneActivation = true;
    world.Step(1.f / 60);
    // The operation must still be readable after the switch it caused.
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_NE(world.Find("New"), nullptr);
}

TEST_F(SceneTest, CheckContentReportsEveryBrokenFile) {
    Write("scenes/Start.json", R"({"objects": []})");
    Write("scenes/Level.json", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
    Write("prefabs/Broken.json", "[1, 2");
    Write("assets/Bad.json", R"({"type": "Profile", "fields": {"cash": "lots"}})");
    auto errors = SceneLoader::CheckContent();
    // Three broken files give three entries. The empty Start scene and the Profile and Crate from
    // SetUp are valid and must add none.
    ASSERT_EQ(errors.size(), 3u);
    std::string all;
    // Joined into one text because the order of the reports is not fixed by this test.
    for (auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find("Bad.json"), std::string::npos) << all;
    EXPECT_NE(all.find("Broken.json"), std::string::npos) << all;
    EXPECT_NE(all.find("Level.json"), std::string::npos) << all;
}
