#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context (functions through libepoxy).
// One window per process. Headless runs make none; everything here is then inert and the static
// queries return the headless defaults (1280x720, scale 1).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace render {

struct WindowOptions {
    std::string title = "Corventa";
    int width = 1280, height = 720;  // window (logical) size
    bool fullscreen = false;         // desktop-sized borderless; F11 toggles
    bool vsync = true;
    int maxFps = 0;                  // frame-rate cap (0 = none); applied in Present
    bool resizable = true;
    bool hidden = false;             // no visible window (offscreen rendering)
};

class Window {
public:
    // Opens the window and its GL context; nullptr (and a log line saying why) on failure.
    static std::unique_ptr<Window> Open(const WindowOptions& opts = {});
    ~Window();
    Window(const Window&) = delete;

    // The open window, or nullptr (headless).
    static Window* Get();

    // Event listeners (input, UI): called for every SDL event polled, in the order added.
    // Returns an id for RemoveEventListener. Listeners may be added before the window opens.
    static int AddEventListener(std::function<void(const SDL_Event&)> fn);
    static void RemoveEventListener(int id);

    // Polls SDL events: handles quit, resize and F11, then hands each event to the listeners.
    // The render system calls this in its BeginFrame.
    void PollEvents();
    // Swaps buffers, then sleeps out the frame-rate cap.
    void Present();

    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }
    void ClearQuit() { quit_ = false; }

    int width() const { return w_; }   // window size, the units of mouse events and the UI
    int height() const { return h_; }
    int drawableWidth() const { return dw_; }  // framebuffer pixels (HiDPI: larger)
    int drawableHeight() const { return dh_; }
    float dpiScale() const { return w_ > 0 ? float(dw_) / float(w_) : 1.f; }
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);
    void SetVsync(bool on);
    void SetMaxFps(int fps) { maxFps_ = fps < 0 ? 0 : fps; }
    int maxFps() const { return maxFps_; }
    void SetTitle(const std::string& title);
    SDL_Window* sdlWindow() const { return window_; }
    const std::string& glRenderer() const { return glRenderer_; }  // e.g. "llvmpipe (...)"

    // Window size for the UI and cameras: the open window's, else the headless size.
    static int ScreenWidth();
    static int ScreenHeight();
    static float ScreenDpiScale();
    static void SetHeadlessSize(int w, int h);  // tests and headless layouts

private:
    Window() = default;
    void RefreshSize();
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;  // SDL_GLContext
    int w_ = 0, h_ = 0, dw_ = 0, dh_ = 0;
    bool fullscreen_ = false;
    bool quit_ = false;
    int maxFps_ = 0;
    uint64_t lastPresent_ = 0;  // SDL performance counter
    std::string glRenderer_;
};

}  // namespace render
