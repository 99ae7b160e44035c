#pragma once
// The desktop's own keys in a window: F3 shows or hides a small frame-rate counter (kept in the
// player's options, GameOptions::showFps, and shown whenever the option is set elsewhere), and
// F12 saves a screenshot into the player's pictures folder with a short note on screen.
//
// Pictures folder: what `xdg-user-dir PICTURES` prints (run directly, no shell, nothing of the
// player's in its command line), when that is an existing folder other than the home folder
// (the tool answers $HOME when no pictures folder is set up); else the data folder. Files are
// named corventa-YYYYMMDD-HHMMSS.png in local time, with -2, -3 ... for more in the same
// second. A shot that cannot be written is reported on screen and in the log; play goes on.
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/world.h"

namespace ui { class Text; }

namespace app {

// Frames per second and milliseconds per frame, each the average over a window of at least
// kWindowSeconds of frames (so the figures are readable, not a flicker of single frames).
class FpsMeter {
public:
    static constexpr double kWindowSeconds = 0.5;
    // Adds a frame that took `seconds` (negative or non-finite counts as 0); true when it closed
    // a window and new figures are out.
    bool AddFrame(double seconds);
    bool ready() const { return ready_; }
    double fps() const { return fps_; }
    double msPerFrame() const { return ms_; }
    // "60 fps  16.7 ms", or "-- fps" before the first window closed.
    std::string Text() const;

private:
    double seconds_ = 0;
    int frames_ = 0;
    bool ready_ = false;
    double fps_ = 0, ms_ = 0;
};

// corventa-YYYYMMDD-HHMMSS.png for `local`; `n` > 1 adds "-n" before the extension.
std::string ScreenshotFileName(const std::tm& local, int n = 1);
// The first of those names (n = 1, 2, ...) not taken in `folder`.
std::string FreeScreenshotPath(const std::string& folder, const std::tm& local);

// Runs a program found on PATH with these arguments (argv[0] is the program), without a shell,
// standard input and error closed; its standard output (first 4 KiB) when it exited with 0
// within `timeoutSeconds`, else nothing.
using CommandRunner = std::function<std::optional<std::string>(const std::vector<std::string>& argv)>;
std::optional<std::string> RunCommand(const std::vector<std::string>& argv, double timeoutSeconds = 2.0);

// The folder screenshots go to (see the top of this file); `home` is $HOME ("" when unset).
std::string PicturesFolder(const CommandRunner& run, const std::string& home, const std::string& dataDir);

// The frame hook of the keys and of the overlay they show. Installed for windowed runs only.
class DesktopKeys : public eng::System {
public:
    // `run` runs the pictures-folder tool (tests give their own).
    explicit DesktopKeys(CommandRunner run = nullptr);
    ~DesktopKeys() override;
    const char* Name() const override { return "desktop keys"; }
    void BeginFrame() override;
    void Render() override;
    static void Install(eng::World& world);

    // Saves a screenshot now into the pictures folder; the path, or "" with `problem` set.
    std::string SaveShot(std::string& problem);
    // Shows or hides the counter (what GameOptions::showFps says).
    void ShowFps(bool on);
    bool fpsShown() const { return showFps_; }

private:
    void Note(const std::string& text);
    ui::Text* MakeText(const char* name, float anchorX, float anchorY, float pivotX, float pivotY);
    void EnsureOverlay();

    CommandRunner run_;
    FpsMeter meter_;
    bool loaded_ = false;
    bool showFps_ = false;
    bool shotPending_ = false;
    float noteLeft_ = 0;  // seconds the note stays
    std::string folder_;  // found on the first shot
    eng::Ref<eng::GameObject> overlay_;
    eng::Ref<ui::Text> fpsText_, noteText_;
};

}  // namespace app
