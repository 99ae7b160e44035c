/*
 * Measures frame times, shows them in an overlay, and turns a key press into a saved picture.
 * BeginFrame reads the keys and ages the note; a shot is only marked there and taken in Render,
 * which then puts the outcome on screen. The overlay is built on first need and its texts are
 * switched on and off afterwards. The picture folder comes from a child process run with a time
 * limit, and the answer is kept for later shots. Option changes arrive through a free function
 * that reaches the live instance by a file-level pointer.
 */
#include "app/desktop_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/game_options.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/render/screenshot.h"
#include "platform/ui/ui.h"

// Passed on to the child, so the tool sees the same HOME and other variables as the game.
extern char** environ;

namespace app {

namespace fs = std::filesystem;

// ---- FpsMeter ----

bool FpsMeter::AddFrame(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    seconds_ += seconds;
    ++frames_;
    // Seventeen frames of 0.03 s close a window at 0.51 s, giving 33.3 fps and 30 ms. Both
    // divisions below are defined, since by here at least one frame and half a second have been
    // counted.
    if (seconds_ < kWindowSeconds) return false;
    fps_ = double(frames_) / seconds_;
    ms_ = 1000.0 * seconds_ / double(frames_);
    ready_ = true;
    // Each window starts from zero, so its figures owe nothing to the one before.
    seconds_ = 0;
    frames_ = 0;
    return true;
}

std::string FpsMeter::Text() const {
    if (!ready_) return "-- fps";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f fps  %.1f ms", fps_, ms_);
    return buf;
}

// ---- file names and folders ----

std::string ScreenshotFileName(const std::tm& local, int n) {
    char stamp[32];
    // strftime returns 0 when the result doesn't fit and leaves the buffer unspecified, hence the
    // fixed stamp.
    if (!std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local)) std::snprintf(stamp, sizeof stamp, "00000000-000000");
    std::string name = std::string("corventa-") + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    return name + ".png";
}

std::string FreeScreenshotPath(const std::string& folder, const std::tm& local) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        fs::path p = fs::path(folder) / ScreenshotFileName(local, n);
        // A name that cannot be tested counts as taken.
        if (!fs::exists(p, ec) && !ec) return p.string();
    }
    return (fs::path(folder) / ScreenshotFileName(local, 1000)).string();
}

std::optional<std::string> RunCommand(const std::vector<std::string>& argv, double timeoutSeconds) {
    if (argv.empty()) return std::nullopt;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 below
    // does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers refer to the strings in `argv`, which outlive the spawn call. The list must end
    // with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Our copy of the write end has to go, or read would never report end of output after the
    // child exits.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return std::nullopt;  // not installed, or cannot run
    }
    std::string text;
    // One deadline covers the whole read, so a child that trickles output cannot extend it; each
    // poll gets only the time that is left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool timedOut = false;
    for (;;) {
        int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (ms <= 0) { timedOut = true; break; }
        pollfd p{out[0], POLLIN, 0};
        int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) { timedOut = r == 0; break; }
        char buf[512];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of output
        // Output beyond 4096 bytes is read and dropped, so the child doesn't block on a full pipe.
        // With 4000 bytes held and 512 read, 96 are appended.
        if (text.size() < 4096) text.append(buf, size_t(std::min<ssize_t>(n, ssize_t(4096 - text.size()))));
    }
    close(out[0]);
    if (timedOut) kill(pid, SIGKILL);  // our own child, by its id
    int status = 0;
    // Reaps the child, also after a kill, so that no zombie process remains; a signal merely
    // restarts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// Every doubtful answer falls back to `dataDir`: no runner, a failed run, an empty line, a
// relative path or something that is not a folder.
std::string PicturesFolder(const CommandRunner& run, const std::string& home, const std::string& dataDir) {
    std::optional<std::string> out = run ? run({"xdg-user-dir", "PICTURES"}) : std::nullopt;
    if (!out) return dataDir;
    // With no newline, find gives npos and substr takes the whole text.
    std::string line = out->substr(0, out->find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) return dataDir;
    fs::path p(line);
    std::error_code ec;
    if (!p.is_absolute() || !fs::is_directory(p, ec)) return dataDir;
    // Without a pictures folder set up the tool answers the home folder: not a place for shots.
    if (!home.empty() && fs::equivalent(p, fs::path(home), ec)) return dataDir;
    return p.string();
}

// ---- the system ----

namespace {
// The option callback is a plain function without an object, so it finds the instance here.
DesktopKeys* gKeys = nullptr;
constexpr float kNoteSeconds = 4.f;
// The option may be set elsewhere (an options screen): show what it says.
void OnOptionsChanged(const Corventa::GameOptions& o) {
    if (gKeys) gKeys->ShowFps(o.showFps);
}
}  // namespace

DesktopKeys::DesktopKeys(CommandRunner run) : run_(std::move(run)) {
    if (!run_) run_ = [](const std::vector<std::string>& argv) { return RunCommand(argv); };
    gKeys = this;
    // Paired with the Remove in the destructor; both must name the same function.
    Corventa::GameOptions::changed.Add(&OnOptionsChanged);
}

DesktopKeys::~DesktopKeys() {
    Corventa::GameOptions::changed.Remove(&OnOptionsChanged);
    // A newer instance may have taken the pointer over, and it must keep it.
    if (gKeys == this) gKeys = nullptr;
}

void DesktopKeys::Install(eng::World& world) {
    if (!world.GetSystem<DesktopKeys>()) world.AddSystem(std::make_unique<DesktopKeys>());
}

ui::Text* DesktopKeys::MakeText(const char* name, float ax, float ay, float px, float py) {
    eng::GameObject* go = eng::World::Get().CreateObject(name, overlay_->transform());
    auto* rt = go->AddComponent<ui::RectTransform>();
    // The horizontal anchor picks one of two layouts: 1 is the counter at the top right, 0.5 the
    // note at the bottom centre. Offset, size and alignment all follow from it.
    const bool corner = ax > 0.75f;
    rt->anchorMin = rt->anchorMax = {ax, ay};
    rt->pivot = {px, py};
    rt->anchoredPosition = corner ? eng::Vec2{-10.f, -8.f} : eng::Vec2{0.f, 40.f};
    rt->sizeDelta = corner ? eng::Vec2{260.f, 26.f} : eng::Vec2{1200.f, 26.f};
    auto* t = go->AddComponent<ui::Text>();
    t->fontSize = 18;
    t->color = {1.f, 1.f, 0.85f, 1.f};
    t->alignment = corner ? ui::TextAnchor::UpperRight : ui::TextAnchor::LowerCenter;
    t->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
    auto* o = go->AddComponent<ui::Outline>();
    o->effectColor = {0, 0, 0, 0.85f};
    // Starts hidden; ShowFps and Note switch their own text on.
    go->SetActive(false);
    return t;
}

void DesktopKeys::EnsureOverlay() {
    if (overlay_ || !eng::World::Exists()) return;
    eng::World& w = eng::World::Get();
    eng::GameObject* root = w.CreateObject("Desktop Overlay");
    w.DontDestroyOnLoad(root);  // one overlay for every scene
    auto* canvas = root->AddComponent<ui::Canvas>();
    canvas->sortingOrder = 32000;  // over every scene's canvases
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 1.f;
    // Must be set before MakeText runs, which parents the new text to it.
    overlay_ = root;
    fpsText_ = MakeText("Fps", 1, 1, 1, 1);
    noteText_ = MakeText("Note", 0.5f, 0, 0.5f, 0);
}

void DesktopKeys::ShowFps(bool on) {
    // Remembered even when no overlay can be built yet; the text is then null and skipped.
    showFps_ = on;
    if (on) EnsureOverlay();
    if (ui::Text* t = fpsText_.get()) {
        t->text = meter_.Text();
        t->gameObject()->SetActive(on);
    }
}

void DesktopKeys::Note(const std::string& text) {
    EnsureOverlay();
    if (ui::Text* t = noteText_.get()) {
        t->text = text;
        t->gameObject()->SetActive(true);
    }
    // A new note restarts the full time, whatever was left of the last one.
    noteLeft_ = kNoteSeconds;
}

void DesktopKeys::BeginFrame() {
    using input::Input;
    // Read on the first frame rather than in the constructor, because showing the counter creates
    // objects in the world.
    if (!loaded_) {
        loaded_ = true;
        ShowFps(Corventa::GameOptions::Load().showFps);
    }
    // Unscaled, so slowing or pausing game time changes neither the counter nor how long a note
    // stays.
    const float dt = eng::Time::unscaledDeltaTime();
    // AddFrame has to stand first in the condition: the meter then keeps running while the counter
    // is hidden.
    if (meter_.AddFrame(dt) && showFps_)
        if (ui::Text* t = fpsText_.get()) t->text = meter_.Text();
    if (Input::GetKeyDown("F3")) {
        Corventa::GameOptions o = Corventa::GameOptions::Load();
        o.showFps = !showFps_;
        o.Save();  // raises `changed`, which shows or hides the counter
        // Covers the case where saving did not lead to the callback, so the key still works.
        if (showFps_ != o.showFps) ShowFps(o.showFps);
    }
    // Counts down inside the test, so the note is hidden once, on the frame that reaches zero;
    // later frames stop at the first half.
    if (noteLeft_ > 0 && (noteLeft_ -= dt) <= 0)
        if (ui::Text* t = noteText_.get()) t->gameObject()->SetActive(false);
    if (Input::GetKeyDown("F12")) {
        // Taken at this frame's render, without an earlier shot's note in it.
        shotPending_ = true;
        if (ui::Text* t = noteText_.get()) t->gameObject()->SetActive(false);
    }
}

void DesktopKeys::Render() {
    if (!shotPending_) return;
    // Cleared before the attempt, so a failed shot is not tried again every frame.
    shotPending_ = false;
    std::string problem;
    std::string path = SaveShot(problem);
    // Comes after SaveShot, which keeps this shot's own message out of the picture.
    Note(path.empty() ? "Screenshot not saved: " + problem : "Screenshot saved: " + path);
}

std::string DesktopKeys::SaveShot(std::string& problem) {
    // The tool runs on the first shot only, and that call waits for it; a fallback folder is kept
    // just the same.
    if (folder_.empty()) {
        const char* home = std::getenv("HOME");
        folder_ = PicturesFolder(run_, home ? home : "", eng::StoredSettings::DataDir());
        eng::Log::Info("Screenshots go to " + folder_);
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = FreeScreenshotPath(folder_, local);
    // Try the file first, so the player is told why it cannot be written.
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fclose(f);
    } else {
        // errno has to be read before another library call can change it.
        problem = "cannot write " + path + ": " + std::strerror(errno);
        eng::Log::Error("Screenshot " + problem);
        return {};
    }
    // The test above left an empty file behind, so a failed save removes it; the error code
    // overload keeps a failing removal from throwing.
    if (!render::SaveScreenshot(path)) {  // logs the reason
        std::error_code ec;
        fs::remove(path, ec);
        problem = "could not write " + path + " (see the log)";
        return {};
    }
    return path;
}

}  // namespace app
