/*
 * Creates the one SDL window with its OpenGL context, feeds SDL events to the rest of the program
 * and paces the frames. Open sets things up step by step, releasing what SDL already gave if a
 * step fails, and publishes the result in gWindow. The static size queries read gWindow and fall
 * back on the headless size while it is null. In PollEvents the window's own size and quit state
 * are updated before the listeners run; Present swaps, then waits. The listener list belongs to
 * the process, so it outlasts the window.
 */
#include "platform/render/window.h"

#include "platform/engine/application.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/startup_clock.h"

namespace render {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define CORVENTA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The call sits in its own nested #if because a preprocessor
// that lacks __has_feature could not parse it on the #elif line.
#define CORVENTA_ASAN 1
#endif
#endif
#ifdef CORVENTA_ASAN
// Sanitizer builds only: Mesa unloads its driver when the display closes, and LeakSanitizer then
// cannot name the library of the driver's own lifetime allocations, so its suppressions
// (tests/sanitizers/lsan.supp) cannot match them. Loading the software driver that Xvfb uses once
// more, never to be unloaded, keeps its name on those reports.
[[maybe_unused]] const bool gKeepGlDriverLoaded = [] {
    for (const char* so : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(so, RTLD_LAZY | RTLD_NODELETE)) return true;
    return false;
}();
#endif
Window* gWindow = nullptr;
int gHeadlessW = 1280, gHeadlessH = 720;

struct Listener {
    int id;
    std::function<void(const SDL_Event&)> fn;
};
// A function-local static is built on first use, so listeners can be added even from another
// file's static initialisers.
std::vector<Listener>& Listeners() {
    static std::vector<Listener> v;
    return v;
}
int gNextListener = 1;
}  // namespace

int Window::AddEventListener(std::function<void(const SDL_Event&)> fn) {
    int id = gNextListener++;
    Listeners().push_back({id, std::move(fn)});
    return id;
}

// An unknown id does nothing. A listener removed during PollEvents may still receive the current
// event, which is dispatched from a copy of the list.
void Window::RemoveEventListener(int id) {
    auto& v = Listeners();
    v.erase(std::remove_if(v.begin(), v.end(), [id](const Listener& l) { return l.id == id; }), v.end());
}

Window* Window::Get() { return gWindow; }

std::unique_ptr<Window> Window::Open(const WindowOptions& o) {
    if (gWindow) {
        eng::Log::Error("Window: a window is already open");
        return nullptr;
    }
    // Links open through SDL (it starts the desktop's opener directly, no shell).
    eng::Application::SetUrlOpener([](const char* url) { return SDL_OpenURL(url) == 0; });
    // SDL counts subsystem users, so every failure return below this call pairs it with
    // SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::Log::Error(std::string("Window: SDL video init failed: ") + SDL_GetError());
        return nullptr;
    }
    eng::StartupClock::Mark("SDL video init");
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    SDL_Window* sw = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(64, o.width), std::max(64, o.height), flags);
    if (!sw) {
        eng::Log::Error(std::string("Window: cannot create the window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    eng::StartupClock::Mark("window created");
    SDL_GLContext gl = SDL_GL_CreateContext(sw);
    if (!gl) {
        eng::Log::Error(std::string("Window: no OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_DestroyWindow(sw);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(sw, gl);
    eng::StartupClock::Mark("GL context");
    // epoxy gives the version as 10 * major + minor, so 3.3 is 33 and 4.6 is 46. It asks the
    // current context, hence the order after SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33) {
        eng::Log::Error("Window: OpenGL " + std::to_string(epoxy_gl_version()) + " is below 3.3");
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(sw);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. From here on the destructor does
    // the releasing, so no Window object exists on the failure paths above.
    auto w = std::unique_ptr<Window>(new Window());
    w->window_ = sw;
    w->gl_ = gl;
    w->fullscreen_ = o.fullscreen;
    w->maxFps_ = std::max(0, o.maxFps);
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w->glRenderer_ = r ? r : "";
    w->SetVsync(o.vsync);
    w->RefreshSize();
    gWindow = w.get();
    eng::StartupClock::Mark("GL functions");
    eng::Log::Info("Window: " + std::to_string(w->w_) + "x" + std::to_string(w->h_) + " (drawable " +
                   std::to_string(w->dw_) + "x" + std::to_string(w->dh_) + "), GL renderer " + w->glRenderer_);
    return w;
}

Window::~Window() {
    if (gWindow == this) gWindow = nullptr;
    // The context goes before the window it was made for, and the subsystems go last.
    if (gl_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::RefreshSize() {
    SDL_GetWindowSize(window_, &w_, &h_);
    SDL_GL_GetDrawableSize(window_, &dw_, &dh_);
    if (dw_ <= 0 || dh_ <= 0) { dw_ = w_; dh_ = h_; }
}

void Window::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    RefreshSize();
                break;
            case SDL_KEYDOWN:
                // Key repeats are ignored, so holding F11 switches once instead of flickering
                // between modes.
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) SetFullscreen(!fullscreen_);
                break;
            default: break;
        }
        // Copy: a listener may add or remove listeners.
        auto ls = Listeners();
        for (auto& l : ls) l.fn(e);
    }
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
    uint64_t freq = SDL_GetPerformanceFrequency();
    if (maxFps_ > 0) {
        // With a counter of 1,000,000,000 ticks a second and a cap of 60, a frame is 16,666,666
        // ticks. If 10,000,000 have passed, 6 whole milliseconds remain: it sleeps 5, as SDL_Delay
        // may oversleep, and spins through the rest.
        uint64_t frame = freq / uint64_t(maxFps_);
        uint64_t now = SDL_GetPerformanceCounter();
        if (lastPresent_ && now - lastPresent_ < frame) {
            uint64_t wait = frame - (now - lastPresent_);
            uint32_t ms = uint32_t(wait * 1000 / freq);
            if (ms > 1) SDL_Delay(ms - 1);
            while (SDL_GetPerformanceCounter() - lastPresent_ < frame) {}
        }
    }
    // Taken after the wait, so the next frame is measured from here and a late frame is not made
    // up for by shorter ones.
    lastPresent_ = SDL_GetPerformanceCounter();
}

void Window::SetFullscreen(bool on) {
    // fullscreen_ changes only on success, so after a failure the next F11 asks for the same mode
    // again.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        eng::Log::Warning(std::string("Window: fullscreen switch failed: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
    RefreshSize();
}

void Window::SetVsync(bool on) {
    // Adaptive sync first, then plain; some drivers (Xvfb) accept neither, which is fine.
    if (on) {
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

int Window::ScreenWidth() { return gWindow ? gWindow->w_ : gHeadlessW; }
int Window::ScreenHeight() { return gWindow ? gWindow->h_ : gHeadlessH; }
float Window::ScreenDpiScale() { return gWindow ? gWindow->dpiScale() : 1.f; }
void Window::SetHeadlessSize(int w, int h) {
    // At least 1 each way, so layouts can divide by the headless size.
    gHeadlessW = std::max(1, w);
    gHeadlessH = std::max(1, h);
}

}  // namespace render
