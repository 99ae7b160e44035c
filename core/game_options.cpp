/*
 * Moves the player's options between stored settings and a GameOptions value. Both directions pass
 * through Clamped, so a damaged stored value is corrected on reading and an out-of-range field is
 * corrected before writing. Save then hands the corrected values to the listeners of the changed
 * event.
 */
#include "core/game_options.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/settings.h"

namespace Corventa {

namespace {
using eng::StoredSettings;

// The finite test comes first because std::clamp would let NaN through. With limits 0.1 to 20 and
// default 4, 25 becomes 20, while NaN and infinity both become 4.
float ClampF(float v, float lo, float hi, float def) { return std::isfinite(v) ? std::clamp(v, lo, hi) : def; }

GameOptions Clamped(GameOptions o) {
    const GameOptions d;
    o.lookSensitivity = ClampF(o.lookSensitivity, GameOptions::kMinSensitivity, GameOptions::kMaxSensitivity, d.lookSensitivity);
    o.aimSensitivity = ClampF(o.aimSensitivity, GameOptions::kMinSensitivity, GameOptions::kMaxSensitivity, d.aimSensitivity);
    o.stickLookSensitivity =
        ClampF(o.stickLookSensitivity, GameOptions::kMinSensitivity, GameOptions::kMaxSensitivity, d.stickLookSensitivity);
    o.stickAimSensitivity =
        ClampF(o.stickAimSensitivity, GameOptions::kMinSensitivity, GameOptions::kMaxSensitivity, d.stickAimSensitivity);
    o.uiScale = ClampF(o.uiScale, GameOptions::kMinUiScale, GameOptions::kMaxUiScale, d.uiScale);
    o.painFlash = ClampF(o.painFlash, 0.f, 1.f, d.painFlash);
    // An unknown number falls back to the default, not to the nearest palette. The test relies on
    // Tritanopia being the last enumerator, so one added after it would be rejected until this
    // bound moves.
    if (int(o.palette) < 0 || int(o.palette) > int(ColourPalette::Tritanopia)) o.palette = d.palette;
    if (int(o.tiltSource) < 0 || int(o.tiltSource) > int(TiltSource::Gamepad)) o.tiltSource = d.tiltSource;
    // Numbers are pulled to the nearest limit instead: a stored 7 becomes 2 and -1 becomes 0.
    o.graphics = std::clamp(o.graphics, 0, 2);
    o.fpsCap = std::clamp(o.fpsCap, 0, GameOptions::kMaxFpsCap);
    return o;
}
}  // namespace

GameOptions GameOptions::Load() {
    GameOptions o;
    // Each field still holds its default when it is passed as the fallback, so a key that was
    // never written leaves the field unchanged.
    o.lookSensitivity = StoredSettings::GetFloat(kLookSensitivity, o.lookSensitivity);
    o.aimSensitivity = StoredSettings::GetFloat(kAimSensitivity, o.aimSensitivity);
    o.stickLookSensitivity = StoredSettings::GetFloat(kStickLookSensitivity, o.stickLookSensitivity);
    o.stickAimSensitivity = StoredSettings::GetFloat(kStickAimSensitivity, o.stickAimSensitivity);
    o.invertY = StoredSettings::GetInt(kInvertY, o.invertY) != 0;
    o.uiScale = StoredSettings::GetFloat(kUiScale, o.uiScale);
    o.palette = ColourPalette(StoredSettings::GetInt(kPalette, int(o.palette)));
    o.painFlash = StoredSettings::GetFloat(kPainFlash, o.painFlash);
    o.graphics = StoredSettings::GetInt(kGraphics, o.graphics);
    o.vsync = StoredSettings::GetInt(kVsync, o.vsync) != 0;
    o.fpsCap = StoredSettings::GetInt(kFpsCap, o.fpsCap);
    o.showFps = StoredSettings::GetInt(kShowFps, o.showFps) != 0;
    o.tiltSource = TiltSource(StoredSettings::GetInt(kTiltSource, int(o.tiltSource)));
    return Clamped(o);
}

void GameOptions::Save() const {
    // Works on a clamped copy; the object Save is called on keeps its own values, even those out
    // of range.
    const GameOptions o = Clamped(*this);
    {
        // The inner scope ends the batch before the event below is raised, so listeners run
        // outside the transaction.
        StoredSettings::Batch batch;
        StoredSettings::SetFloat(kLookSensitivity, o.lookSensitivity);
        StoredSettings::SetFloat(kAimSensitivity, o.aimSensitivity);
        StoredSettings::SetFloat(kStickLookSensitivity, o.stickLookSensitivity);
        StoredSettings::SetFloat(kStickAimSensitivity, o.stickAimSensitivity);
        StoredSettings::SetInt(kInvertY, o.invertY);
        StoredSettings::SetFloat(kUiScale, o.uiScale);
        StoredSettings::SetInt(kPalette, int(o.palette));
        StoredSettings::SetFloat(kPainFlash, o.painFlash);
        StoredSettings::SetInt(kGraphics, o.graphics);
        StoredSettings::SetInt(kVsync, o.vsync);
        StoredSettings::SetInt(kFpsCap, o.fpsCap);
        StoredSettings::SetInt(kShowFps, o.showFps);
        StoredSettings::SetInt(kTiltSource, int(o.tiltSource));
    }
    changed.Raise(o);
}

}  // namespace Corventa
