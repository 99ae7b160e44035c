#pragma once
// Application services: quitting, the graphics quality level, opening an address in the system
// browser, the application identifier and the target frame rate.
#include <string>
#include <string_view>

namespace eng {

class Application {
public:
    static void Quit() { quit_ = true; }
    static bool quitRequested() { return quit_; }
    static void ResetQuit() { quit_ = false; }
    static const std::string& identifier() { return id_; }
    static int qualityLevel() { return quality_; }
    static void SetQualityLevel(int level);  // 0 (low) .. 2 (high), clamped
    static int targetFrameRate() { return targetFps_; }
    static void SetTargetFrameRate(int fps) { targetFps_ = fps; }
    // Opens an address in the system browser: only a well-formed https address of at most
    // eng::kMaxUrlLength bytes with no spaces or control characters (IsWellFormedHttpsUrl);
    // file:, javascript:, custom schemes and plain http are refused and logged. The opener is
    // SDL's (installed with the window; no shell). Headless runs only log the address.
    static bool OpenURL(std::string_view url);
    // The system opener; returns whether it started. The window installs SDL_OpenURL.
    using UrlOpener = bool (*)(const char* url);
    static void SetUrlOpener(UrlOpener opener) { opener_ = opener; }
    // The last address OpenURL accepted ("" when none), for tests and the log.
    static const std::string& lastOpenedUrl() { return lastOpened_; }
    // The product name shown to the player (the store's title of this game).
    static const std::string& productName() { return productName_; }
    static void SetProductName(std::string name) { productName_ = std::move(name); }
    static void SetHeadless(bool h) { headless_ = h; }
    static bool headless() { return headless_; }

private:
    static inline bool quit_ = false;
    static inline bool headless_ = true;
    static inline int quality_ = 2;
    static inline int targetFps_ = 0;
    static inline std::string id_ = "com.corventa.shooter";
    static inline std::string productName_ = "Corventa: Hold the Line";
    static inline UrlOpener opener_ = nullptr;
    static inline std::string lastOpened_;
};

}  // namespace eng
