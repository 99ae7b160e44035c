// Remapping: a rebind takes the input from whichever action had it and gives that action the
// replaced input; bad names change nothing; the file is written whole or not at all.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/input/rebind.h"

namespace {

std::vector<std::string> Of(const input::Bindings& b, const std::string& action) {
    for (const auto& [name, inputs] : b.actions)
        if (name == action) return inputs;
    return {};
}

}  // namespace

TEST(Rebind, ConflictsAreSwappedAndBadNamesChangeNothing) {
    struct Case {
        const char* what;
        const char* action;
        const char* input;
        bool ok;
        std::vector<std::string> action_after;  // of `action`
        const char* other;                      // the action that had the input ("" none)
        std::vector<std::string> other_after;
    };
    const Case cases[] = {
        {"a free key", "fire", "key:F", true, {"key:F", "pad:RightTrigger"}, "", {}},
        {"reload's key swaps with fire's mouse button", "fire", "key:R", true, {"key:R", "pad:RightTrigger"},
         "reload", {"mouse:Left", "pad:X"}},
        {"gamepad: jump's A swaps with reload's X", "reload", "pad:A", true, {"key:R", "pad:A"}, "jump",
         {"key:Space", "pad:X"}},
        {"the input it already has", "jump", "key:Space", true, {"key:Space", "pad:A"}, "", {}},
        {"an unknown key name", "fire", "key:NoSuchKey", false, {"mouse:Left", "pad:RightTrigger"}, "", {}},
        {"an unknown action", "teleport", "key:T", false, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input::Bindings b = input::Bindings::Defaults();
        const input::Bindings before = b;
        input::RebindResult r = input::Rebind(b, c.action, c.input);
        EXPECT_EQ(r.ok, c.ok) << r.problem;
        EXPECT_EQ(Of(b, c.action), c.action_after);
        EXPECT_EQ(r.swappedAction, c.other);
        if (*c.other) {
            EXPECT_EQ(Of(b, c.other), c.other_after);
        }
        if (!c.ok) {
            EXPECT_FALSE(r.problem.empty());
            EXPECT_EQ(b.ToJson(), before.ToJson()) << "nothing changed";
        }
    }
}

TEST(Rebind, ResetGivesBackTheDefaultsAndSavesThem) {
    const std::string dir = ::testing::TempDir() + "/rebind_reset-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/bindings.json";
    ASSERT_TRUE(input::Input::LoadBindingsFrom(path, true));
    input::Bindings b = input::Input::bindings();
    ASSERT_TRUE(input::Rebind(b, "fire", "key:F").ok);
    input::Input::SetBindings(b);
    std::string problem;
    ASSERT_TRUE(input::SaveBindingsAtomically(b, path, problem)) << problem;
    ASSERT_TRUE(input::Input::LoadBindingsFrom(path, false));
    EXPECT_EQ(input::FirstInput(input::Input::bindings(), "fire", input::Device::KeyboardMouse), "key:F");

    input::Input::SetBindings(input::Bindings::Defaults());
    ASSERT_TRUE(input::SaveBindingsAtomically(input::Bindings::Defaults(), path, problem)) << problem;
    ASSERT_TRUE(input::Input::LoadBindingsFrom(path, false));
    EXPECT_EQ(input::FirstInput(input::Input::bindings(), "fire", input::Device::KeyboardMouse), "mouse:Left");
    input::Input::Reset();
}

TEST(Rebind, TheFileIsReplacedWholeOrLeftAsItWas) {
    // Its own folder per process: suites of other build folders may run beside this one.
    const std::string dir = ::testing::TempDir() + "/rebind_atomic-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/bindings.json";
    std::string problem;
    input::Bindings b = input::Bindings::Defaults();
    ASSERT_TRUE(input::SaveBindingsAtomically(b, path, problem)) << problem;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "no temporary file left behind";
    auto read = [&] {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    const std::string first = read();
    EXPECT_EQ(nlohmann::json::parse(first), b.ToJson());

    // A temporary that cannot be made (a folder in its place): the old file stays as it was.
    std::filesystem::create_directory(path + ".tmp");
    ASSERT_TRUE(input::Rebind(b, "fire", "key:F").ok);
    EXPECT_FALSE(input::SaveBindingsAtomically(b, path, problem));
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_EQ(read(), first);
    std::filesystem::remove(path + ".tmp");

    // A file that cannot be replaced (a folder of that name): nothing is left half written.
    const std::string blocked = dir + "/blocked.json";
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_FALSE(input::SaveBindingsAtomically(b, blocked, problem));
    EXPECT_FALSE(std::filesystem::exists(blocked + ".tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}
