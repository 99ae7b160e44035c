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
    // Opens http(s) addresses only, through xdg-open without a shell; anything else is refused
    // and logged. Headless runs only log the address.
    static bool OpenURL(std::string_view url);
    static void SetHeadless(bool h) { headless_ = h; }
    static bool headless() { return headless_; }

private:
    static inline bool quit_ = false;
    static inline bool headless_ = true;
    static inline int quality_ = 2;
    static inline int targetFps_ = 0;
    static inline std::string id_ = "com.corventa.shooter";
};

}  // namespace eng
