#pragma once
// The player's options: one home for every value the options screen sets, kept in stored
// settings under the keys below and read where they act (the look, the HUD, the window, the
// renderer). `Load()` reads and clamps them; `Save()` writes them in one transaction and raises
// `GameOptions::changed`, so whoever shows or applies an option updates at once. Main thread only.
#include <string_view>

#include "platform/engine/event.h"

namespace Corventa {

// Colour-blind-safe palettes for the reticle, hit marker, mini-map markers and health colours.
enum class ColourPalette : int { Standard = 0, Deuteranopia = 1, Protanopia = 2, Tritanopia = 3 };

// Where the sky diver's tilt comes from.
enum class TiltSource : int { Mouse = 0, Gamepad = 1 };

struct GameOptions {
    // Stored-settings keys. "Sensitivity" and "PainFlash" keep the names saves already use.
    static constexpr std::string_view kLookSensitivity = "Sensitivity";       // float, mouse look
    static constexpr std::string_view kAimSensitivity = "AimSensitivity";     // float, mouse while aiming
    static constexpr std::string_view kStickLookSensitivity = "StickLookSensitivity";  // float
    static constexpr std::string_view kStickAimSensitivity = "StickAimSensitivity";    // float
    static constexpr std::string_view kInvertY = "InvertY";                   // int 0/1
    static constexpr std::string_view kUiScale = "UiScale";                   // float
    static constexpr std::string_view kPalette = "ColourPalette";             // int, ColourPalette
    static constexpr std::string_view kPainFlash = "PainFlash";               // float 0..1
    static constexpr std::string_view kGraphics = "GraphicsQuality";          // int 0 low, 1 medium, 2 high
    static constexpr std::string_view kVsync = "Vsync";                       // int 0/1
    static constexpr std::string_view kFpsCap = "FpsCap";                     // int frames/s, 0 = none
    static constexpr std::string_view kShowFps = "ShowFps";                   // int 0/1 (F3 toggles)
    static constexpr std::string_view kTiltSource = "SkyDiveTilt";            // int, TiltSource

    // Limits the values are clamped to on load and save.
    static constexpr float kMinSensitivity = 0.1f, kMaxSensitivity = 20.f;
    static constexpr float kMinUiScale = 0.75f, kMaxUiScale = 2.f;
    static constexpr int kMaxFpsCap = 360;

    float lookSensitivity = 4.f;       // degrees per mouse count, scaled by the look
    float aimSensitivity = 2.f;
    float stickLookSensitivity = 4.f;
    float stickAimSensitivity = 2.f;
    bool invertY = false;
    float uiScale = 1.f;
    ColourPalette palette = ColourPalette::Standard;
    float painFlash = 1.f;
    int graphics = 1;
    bool vsync = true;
    int fpsCap = 0;
    bool showFps = false;
    TiltSource tiltSource = TiltSource::Mouse;

    // The stored values, defaults for keys never written, each clamped to its range.
    static GameOptions Load();
    // Writes every field (clamped) in one stored-settings transaction, then raises `changed`.
    void Save() const;

    // Raised after every Save() with the saved values.
    static inline eng::Event<const GameOptions&> changed;
};

}  // namespace Corventa
