// The scenario runner against a small world of its own: calls with typed arguments checked
// against the registry's signatures (overloads, enumerations, text or null, object paths, static
// methods and events), static fields, member paths, n-th objects and the dump's world poses.
#include <gtest/gtest.h>

#include "app/register_all.h"
#include "app/scenario.h"
#include "platform/engine/event.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace probe {
// Drives a small described component by name and checks both what changed in it and the wording of
// the errors. The ScenarioRunner fixture registers Probe, builds a crate with a lid and three
// copies, and hands the scenario a way to step frames. Tests go in either by CallMethod, GetField
// and SetField with a path such as Probe:Probe.count, or by Run, which loads JSON steps and then
// runs them. Each of these returns an empty string on success and otherwise the problem as text.
enum class Mode { Calm, Alert };
BOOST_DESCRIBE_ENUM(Mode, Calm, Alert)

struct Entry {
    std::string name;
    int value = 0;
};
// Describing the members is what lets a path go on into a list element. The name also serves as a
// key: entries[b] finds the element whose name is b.
BOOST_DESCRIBE_STRUCT(Entry, (), (name, value))

class Probe : public eng::Component {
public:
    int count = 0;
    float total = 0;
    std::string last;
    Mode mode = Mode::Calm;
    eng::Ref<eng::GameObject> seen;
    std::vector<Entry> entries{{"a", 1}, {"b", 2}};
    static inline int created = 0;
    // Static, so listeners and the created count outlive a single test; the fixture resets both.
    static inline eng::Event<> Ping;

    void Add(int n, float f) { count += n; total += f; }
    // Only this overload can receive a null, and it stores a marker so that a test can tell null
    // from empty text.
    void Say(const char* s) { last = s ? s : "<null>"; }
    void Say(const std::string& s, bool loud) { last = loud ? s + "!" : s; }
    void SetMode(Mode m) { mode = m; }
    void Look(eng::GameObject* g) { seen = g; }
    int Get() const { return count; }
    static int Twice(int v) { return 2 * v; }
    void OnPing() { ++count; }

    // The overloaded Say needs its signature spelled out, as the bare name would be ambiguous.
    // OnPing is not listed, so it cannot be called by name; a test binds it to Ping directly in
    // C++.
    BOOST_DESCRIBE_CLASS(Probe, (eng::Component),
                         (count, total, last, mode, seen, entries, Add, (void(const char*)) Say,
                          (void(const std::string&, bool)) Say, SetMode, Look, Get, created, Ping, Twice),
                         (), ())
};
}  // namespace probe

using json = nlohmann::json;

// Each test gets a world of its own, with p pointing at the probe the world owns. Log capture is
// on because the log steps search the captured lines.
class ScenarioRunner : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Time::Reset();
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        app::RegisterAllTypes();
        eng::Registry::RegisterComponent<probe::Probe>("Probe");
        eng::GameObject* crate = world.CreateObject("Crate");
        crate->transform()->setPosition({2, 0.5f, 4});
        // The lid's offset is relative to the crate, so its world height is 0.5 + 0.5 = 1. Being
        // made first, it is the crate's child 0 in the dump.
        world.CreateObject("Lid", crate->transform())->transform()->setLocalPosition({0, 0.5f, 0});
        // Three siblings share one name and are told apart by index. With the crate at x = 2 they
        // stand at x = 2, 3 and 4, so Copy[2] is at 4.
        for (int i = 0; i < 3; ++i) world.CreateObject("Copy", crate->transform())->transform()->setLocalPosition({float(i), 0, 0});
        p = world.CreateObject("Probe")->AddComponent<probe::Probe>();
        probe::Probe::created = 0;
        probe::Probe::Ping.Clear();
        ctx.world = &world;
        ctx.stepFrame = [this] { world.Step(1.f / 60); };
    }
    // Ping lives longer than the world, so a handler bound to p has to go before p does.
    void TearDown() override { probe::Probe::Ping.Clear(); }

    // Loads and runs the steps; "" or the first problem (load or run).
    std::string Run(const json& steps) {
        app::Scenario sc;
        std::string err;
        // The prefix tells steps that could not be read from steps that failed while running.
        if (!sc.LoadSteps(steps, "test", err)) return "load: " + err;
        return sc.Run(ctx);
    }

    eng::World world;
    probe::Probe* p = nullptr;
    app::ScenarioContext ctx;
};

TEST_F(ScenarioRunner, CallsPickTheOverloadThatFitsAndConvertEveryArgument) {
    struct Case {
        const char* args;
        const char* method;
        const char* field;
        const char* want;  // the field's value after the call
    };
    // The cases share one probe, so their order matters: total is 1.5 after the first and 3 after
    // the second, while count goes from 3 to 4. Enumerations take a name or a number and read back
    // as the name; an object reference reads back as its path.
    const Case cases[] = {
        {"[3, 1.5]", "Add", "count", "3"},
        {"[1, 1.5]", "Add", "total", "3"},  // the calls add up
        {"[\"hi\"]", "Say", "last", "\"hi\""},
        {"[null]", "Say", "last", "\"<null>\""},
        {"[\"hi\", true]", "Say", "last", "\"hi!\""},
        {"[\"Alert\"]", "SetMode", "mode", "\"Alert\""},
        {"[1]", "SetMode", "mode", "\"Alert\""},
        {"[\"Crate/Lid\"]", "Look", "seen", "\"Crate/Lid\""},
        {"[null]", "Look", "seen", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + c.args);
        EXPECT_EQ(app::CallMethod(world, std::string("Probe:Probe.") + c.method, json::parse(c.args)), "");
        json got;
        EXPECT_EQ(app::GetField(world, std::string("Probe:Probe.") + c.field, got), "");
        EXPECT_EQ(got, json::parse(c.want));
    }
}

TEST_F(ScenarioRunner, WrongArgumentsAreRefusedBeforeAnythingIsCalled) {
    struct Case {
        const char* method;
        const char* args;
        const char* error;
    };
    // 4294967296 is 2^32, which would become 0 if it were simply cut to 32 bits. 1e10 is a whole
    // number too, so it passes that check and fails on range.
    const Case cases[] = {
        {"Add", "[1]", "takes 2 argument(s), got 1"},
        {"Add", "[\"x\", 1]", "argument 1\": expected a number"},
        {"Add", "[1.5, 1]", "expected a whole number"},
        {"Add", "[1e10, 1]", "out of range"},
        {"Add", "[1, 2, 3]", "takes 2 argument(s)"},
        {"SetMode", "[\"Asleep\"]", "unknown value \"Asleep\""},
        {"SetMode", "[7]", "unknown value 7"},
        {"Add", "[4294967296, 1]", "out of range"},
        {"Look", "[\"No/Such\"]", "reference to missing object \"No/Such\""},
        {"Say", "[5, true]", "expected a string"},
        {"Nope", "[]", "no callable method \"Nope\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + std::string(c.args));
        std::string err = app::CallMethod(world, std::string("Probe:Probe.") + c.method, json::parse(c.args));
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
    // Had the call with three arguments gone through on its first two, count would be 1 here.
    EXPECT_EQ(p->count, 0);
    EXPECT_EQ(p->mode, probe::Mode::Calm);
    EXPECT_EQ(p->last, "");
}

TEST_F(ScenarioRunner, StaticsReadWriteCallAndRaise) {
    // Static members are addressed by type name and a slash, with no object in the path.
    EXPECT_EQ(app::SetField(world, "static:Probe/created", 7), "");
    EXPECT_EQ(probe::Probe::created, 7);
    json got;
    EXPECT_EQ(app::GetField(world, "static:Probe/Ping", got), "");
    // An event reads as the number of its listeners: 0 here, and 1 after the Add below.
    EXPECT_EQ(got, 0);
    probe::Probe::Ping.Add<&probe::Probe::OnPing>(p);
    EXPECT_EQ(app::GetField(world, "static:Probe/Ping", got), "");
    EXPECT_EQ(got, 1);
    // Calling an event raises it, which runs OnPing once and takes count from 0 to 1.
    EXPECT_EQ(app::CallMethod(world, "static:Probe/Ping"), "");
    EXPECT_EQ(p->count, 1);
    EXPECT_EQ(app::CallMethod(world, "static:Probe/Twice", json::array({4})), "");
    // Add and count belong to an instance, so the static path must not find them.
    EXPECT_NE(app::CallMethod(world, "static:Probe/Add", json::array({1, 1})).find("no callable"), std::string::npos);
    EXPECT_NE(app::GetField(world, "static:Probe/count", got).find("no field"), std::string::npos);
}

TEST_F(ScenarioRunner, MemberPathsAndNthObjectsReachInsideListsAndSiblings) {
    EXPECT_EQ(Run(json::parse(R"([
        {"expect": "Probe:Probe.entries[1].value", "equals": 2},
        {"expect": "Probe:Probe.entries[b].value", "equals": 2},
        {"set": "Probe:Probe.entries[0].value", "value": 9},
        {"expect": "Probe:Probe.entries", "length": 2},
        {"expect": "Probe:Probe.entries[a]", "contains": "value"},
        {"expect": "Crate/Copy[2]", "position": [4, 0.5, 4]},
        {"expect": "Crate/Copy[3]", "exists": false},
        {"expect": {"count": "Crate/Copy"}, "equals": 3},
        {"expect": {"count": "Crate/*"}, "equals": 4},
        {"expect": {"count": "**", "component": "Probe"}, "equals": 1},
        {"deactivate": "Crate/Copy[1]"},
        {"expect": {"count": "Crate/Copy", "active": true}, "equals": 2},
        {"expect": "Probe:Probe.count", "equals": {"of": "Probe:Probe.total"}}
    ])")), "");
    // Read from the component itself, which shows that the step wrote into the real list and
    // touched only the element it named.
    EXPECT_EQ(p->entries[0].value, 9);
    EXPECT_EQ(p->entries[1].value, 2);
    // A list index past the end fails (and until would wait for it).
    std::string err = Run(json::parse(R"([{"expect": "Probe:Probe.entries[5].value", "equals": 1}])"));
    EXPECT_NE(err.find("the list has 2 element(s)"), std::string::npos) << err;
}

TEST_F(ScenarioRunner, DumpCarriesWorldPoses) {
    EXPECT_EQ(Run(json::parse(R"([
        {"move": "Crate", "position": [5, 0.5, 10], "rotation": [0, 90, 0]}
    ])")), "");
    json tree = app::DumpTree(world, false);
    const json* crate = nullptr;
    // The loop variable has to be a reference: crate keeps its address, which then points into
    // tree and stays valid as long as tree does.
    for (const json& o : tree)
        if (o["name"] == "Crate") crate = &o;
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR((*crate)["position"][0].get<float>(), 5.f, 1e-4);
    EXPECT_NEAR((*crate)["position"][2].get<float>(), 10.f, 1e-4);
    EXPECT_NEAR((*crate)["rotation"][1].get<float>(), 90.f, 1e-3);
    // The lid, half a metre above the crate, turned with it.
    const json& lid = (*crate)["children"][0];
    EXPECT_EQ(lid["name"], "Lid");
    // The offset lies along the turning axis, so the turn leaves the lid's position alone. Local
    // values would read 0.5 and 0 here, not 1 and 90.
    EXPECT_NEAR(lid["position"][1].get<float>(), 1.f, 1e-4);
    EXPECT_NEAR(lid["rotation"][1].get<float>(), 90.f, 1e-3);
}

TEST_F(ScenarioRunner, LogChecksSeeLevels) {
    eng::Log::Warning("door stuck");
    eng::Log::Info("door open");
    // "door" is in both lines, but only one is a warning. "stuck" exists only as a warning, so at
    // info level it counts as absent. The anchored pattern fits the second line alone.
    EXPECT_EQ(Run(json::parse(R"([
        {"expect": {"log": "door"}, "equals": 2},
        {"expect": {"log": "door", "level": "warning"}, "equals": 1},
        {"expect": {"log": "stuck", "level": "info"}, "absent": true},
        {"expect": {"log": "^door (open|shut)$", "regex": true}}
    ])")), "");
    // The frame step in front makes the failing step number 2, as steps are counted from 1. The
    // timeout of 0.05 s is three frames.
    std::string err = Run(json::parse(R"([{"frames": 1}, {"until": {"log": "never"}, "timeout": 0.05}])"));
    EXPECT_NE(err.find("test: step 2 "), std::string::npos) << err;
    EXPECT_NE(err.find("still not so after 0.05 s"), std::string::npos) << err;
}
