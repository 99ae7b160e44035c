// The desktop keys: the frame-rate average, the screenshot's file name and folder, the tool run
// without a shell, and F3 / F12 in a world of their own.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/sdl_events.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/desktop_keys.h"
#include "app/register_all.h"
#include "core/game_options.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using app::FpsMeter;

// Tests the desktop helpers from single functions up to a whole world. The frame-rate meter, file
// naming, folder choice and command runner are called directly with fixed input. DesktopKeysTest
// then reuses the temporary folders of PicturesFolderTest, adds the keys to a world as a system
// and drives them by tapped keys and stepped frames, with a lambda in place of the folder tool.
// The settings folder, log capture, input and screen size are shared by the whole process, so its
// SetUp sets them and its TearDown puts them back.
TEST(FpsMeterTest, AveragesFramesOverHalfASecondWindow) {
    // Frame times in exact binary fractions of a second, so the sums are exact.
    struct Case { const char* what; std::vector<std::pair<int, double>> frames; double fps, ms; };
    // Each list adds up to the window or more. In the mixed case 16/128 + 12/32 = 0.125 + 0.375 =
    // 0.5 s, so 28 frames give 56 fps and 500/28 ms each; the mean of the two rates would be 80.
    const Case cases[] = {
        {"steady 64 Hz", {{32, 1.0 / 64}}, 64, 15.625},
        {"mixed: frames per total time, not a mean of rates", {{16, 1.0 / 128}, {12, 1.0 / 32}}, 56, 500.0 / 28},
        {"one long hitch closes a window by itself", {{1, 2.0}}, 0.5, 2000},
    };
    for (const Case& c : cases) {
        FpsMeter m;
        int closed = 0;
        for (auto [n, s] : c.frames)
            for (int i = 0; i < n; ++i) closed += m.AddFrame(s);
        // The true results were added up, so this also fails if a window closes early and a second
        // one follows.
        EXPECT_EQ(closed, 1) << c.what;
        EXPECT_DOUBLE_EQ(m.fps(), c.fps) << c.what;
        EXPECT_DOUBLE_EQ(m.msPerFrame(), c.ms) << c.what;
    }
    // Not before half a second; nothing shown until then; bad times count as nothing.
    FpsMeter m;
    EXPECT_EQ(m.Text(), "-- fps");
    // 31 frames of 1/64 s make 0.484 s, one frame short of the window.
    for (int i = 0; i < 31; ++i) EXPECT_FALSE(m.AddFrame(1.0 / 64));
    EXPECT_FALSE(m.AddFrame(-1.0));
    EXPECT_FALSE(m.AddFrame(std::nan("")));
    EXPECT_TRUE(m.AddFrame(1.0 / 64));
    // The two bad times add no seconds but still count as frames: 31 + 2 + 1 = 34 frames in 0.5 s,
    // so 68 fps and 500/34 = 14.7 ms.
    EXPECT_DOUBLE_EQ(m.fps(), 34 / 0.5);
    EXPECT_EQ(m.Text(), "68 fps  14.7 ms");
}

TEST(ScreenshotNameTest, DateAndTimeThenASuffixForTheSameSecond) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 is printed as 12.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 25;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(app::ScreenshotFileName(t), "corventa-20261225-090507.png");
    EXPECT_EQ(app::ScreenshotFileName(t, 2), "corventa-20261225-090507-2.png");
    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("corventa-shots-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* expect : {"corventa-20261225-090507.png", "corventa-20261225-090507-2.png",
                               "corventa-20261225-090507-3.png"}) {
        std::string p = app::FreeScreenshotPath(dir.string(), t);
        EXPECT_EQ(fs::path(p).filename(), expect);
        // The file must really exist before the next round, since a taken name is what moves
        // FreeScreenshotPath on to the next suffix.
        std::ofstream(p) << "x";
    }
    fs::remove_all(dir);
}

// Gives each test a fresh tree with home/Bilder and data. No home/Pictures is made, so that path
// can serve as the folder that does not exist.
class PicturesFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("corventa-pictures-" + std::to_string(::getpid()));
        fs::create_directories(root / "home" / "Bilder");
        fs::create_directories(root / "data");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(PicturesFolderTest, TheToolsFolderWhenItIsARealOneElseTheDataFolder) {
    const std::string home = (root / "home").string(), data = (root / "data").string();
    const std::string pictures = (root / "home" / "Bilder").string();
    struct Case { const char* what; std::optional<std::string> output; std::string expect; };
    // The answers end in a newline, as a command prints them, and the expected path has none.
    // Every unusable answer must lead to the data folder.
    const Case cases[] = {
        {"the tool's answer", pictures + "\n", pictures},
        {"empty output", std::string("\n"), data},
        {"nothing at all", std::string(""), data},
        {"a folder that does not exist", (root / "home" / "Pictures").string() + "\n", data},
        {"the home folder itself (no pictures folder set up)", home + "\n", data},
        {"the home folder with a slash", home + "/\n", data},
        {"not an absolute path", std::string("Bilder\n"), data},
        {"the tool is absent or failed", std::nullopt, data},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // Records the command line and returns the case's output. It captures by reference, which
        // is fine because it is used only within this round of the loop.
        auto run = [&](const std::vector<std::string>& argv) { asked = argv; return c.output; };
        EXPECT_EQ(app::PicturesFolder(run, home, data), c.expect) << c.what;
        EXPECT_EQ(asked, (std::vector<std::string>{"xdg-user-dir", "PICTURES"})) << "a fixed command line";
    }
}

TEST(RunCommandTest, OutputOfAProgramRunWithoutAShellAndNothingWhenItFails) {
    // A shell would split at the semicolon and expand $HOME. The newline echo adds stays in the
    // result, so callers have to strip it themselves.
    EXPECT_EQ(app::RunCommand({"echo", "a;b $HOME"}), std::optional<std::string>("a;b $HOME\n"))
        << "arguments are passed as they are, never through a shell";
    EXPECT_EQ(app::RunCommand({"corventa-no-such-tool"}), std::nullopt);
    EXPECT_EQ(app::RunCommand({"false"}), std::nullopt) << "a failing exit status";
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(app::RunCommand({"sleep", "5"}, 0.2), std::nullopt) << "a tool that hangs is given up";
    // The limit lies between the 0.2 s timeout and the 5 s sleep: waiting for the child to finish
    // would fail here, while a slow machine has room.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

// F3 and F12 in a headless world: the counter follows the option both ways, and a screenshot
// that cannot be taken says so on screen without leaving a file behind.
class DesktopKeysTest : public PicturesFolderTest {
protected:
    void SetUp() override {
        // Has to come first, because the data folder and the shots folder below are paths under
        // root.
        PicturesFolderTest::SetUp();
        app::RegisterAllTypes();
        eng::Time::Reset();
        input::Input::Reset();
        input::Input::SetBindings(input::Bindings::Defaults());
        ui::Screen::SetSize(1280, 720);
        // A store of its own: the options are written whole, and other tests share the default one.
        eng::StoredSettings::SetDataDir((root / "data").string());
        ui::EventSystem::Install(world);
        std::string shots = (root / "home" / "Bilder").string();
        // The path is captured by value because DesktopKeys keeps the lambda after SetUp has
        // returned.
        auto k = std::make_unique<app::DesktopKeys>([shots](const std::vector<std::string>&) {
            return std::optional<std::string>(shots + "\n");
        });
        // The pointer is taken before the move, which leaves k empty. The world owns the system,
        // so keys is only borrowed.
        keys = k.get();
        world.AddSystem(std::move(k));
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        // The settings are pointed away from the temporary folder before the base TearDown deletes
        // it.
        eng::StoredSettings::SetDataDir("");
        eng::Log::SetCapture(false);
        input::Input::Reset();
        ui::Screen::SetSize(0, 0);
        PicturesFolderTest::TearDown();
    }
    void Press(SDL_Scancode sc) { testing_support::TapKey(sc, [&] { world.Step(1.f / 60); }); }
    ui::Text* Overlay(const char* name) {
        // Has to find inactive objects too: the F3 test uses the result without a null check while
        // the counter is hidden.
        eng::GameObject* go = world.FindAny(std::string("Desktop Overlay/") + name);
        return go ? go->GetComponent<ui::Text>() : nullptr;
    }
    eng::World world;
    app::DesktopKeys* keys = nullptr;
};

TEST_F(DesktopKeysTest, F3TogglesTheCounterAndKeepsItInTheOptions) {
    world.Step(1.f / 60);
    EXPECT_FALSE(keys->fpsShown());
    Press(SDL_SCANCODE_F3);
    EXPECT_TRUE(keys->fpsShown());
    EXPECT_TRUE(Corventa::GameOptions::Load().showFps) << "saved for the next start";
    ASSERT_NE(Overlay("Fps"), nullptr);
    EXPECT_TRUE(Overlay("Fps")->gameObject()->activeInHierarchy());
    for (int i = 0; i < 40; ++i) world.Step(1.f / 60);
    // 40 frames of 1/60 s make 0.67 s, past the first window. The two blanks after "fps" occur
    // only once there is a figure, not in the "-- fps" shown before.
    EXPECT_NE(Overlay("Fps")->text.find(" fps  "), std::string::npos) << Overlay("Fps")->text;
    Press(SDL_SCANCODE_F3);
    EXPECT_FALSE(keys->fpsShown());
    EXPECT_FALSE(Corventa::GameOptions::Load().showFps);
    EXPECT_FALSE(Overlay("Fps")->gameObject()->activeInHierarchy());
    // Set elsewhere (an options screen): shown at once.
    Corventa::GameOptions o = Corventa::GameOptions::Load();
    o.showFps = true;
    o.Save();
    // No frame is stepped after Save, so the overlay must change during Save itself and not at the
    // next update.
    EXPECT_TRUE(keys->fpsShown());
    EXPECT_TRUE(Overlay("Fps")->gameObject()->activeInHierarchy());
}

TEST_F(DesktopKeysTest, AShotThatCannotBeTakenSaysSoAndLeavesNoFile) {
    world.Step(1.f / 60);
    Press(SDL_SCANCODE_F12);
    keys->Render();  // a headless world draws nothing: run the frame's render hook by hand
    ui::Text* note = Overlay("Note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->gameObject()->activeInHierarchy());
    // rfind with start position 0 can only match at the beginning, so this checks a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(note->text.rfind("Screenshot not saved: could not write " + (root / "home" / "Bilder").string(), 0), 0u)
        << note->text;
    EXPECT_TRUE(eng::Log::Seen("Screenshot: no window to read"));
    EXPECT_TRUE(fs::is_empty(root / "home" / "Bilder")) << "the failed shot left a file";
    // The note goes after a few seconds.
    for (int i = 0; i < 5 * 60; ++i) world.Step(1.f / 60);
    // 300 frames make 5 s. The pointer fetched earlier is used again, so the note has to be hidden
    // and not destroyed.
    EXPECT_FALSE(note->gameObject()->activeInHierarchy());
}

}  // namespace
