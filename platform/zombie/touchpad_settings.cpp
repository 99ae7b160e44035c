/*
 * Keeps two sensitivities in stored settings through one shared pair of helpers, which apply the
 * limits both on reading and on writing.
 */
#include "platform/zombie/touchpad_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace zombie {

namespace {
constexpr const char* kLook = "TouchpadSensitivity";
constexpr const char* kAim = "TouchpadAimingSensitivity";

float Read(const char* key, float def) {
    float v = eng::StoredSettings::GetFloat(key, def);
    // NaN compares false with both limits and would slip through a clamp, so it is caught first.
    if (!std::isfinite(v)) return def;
    return std::clamp(v, TouchpadSettings::kMin, TouchpadSettings::kMax);
}
void Write(const char* key, float v) {
    // Infinity is refused here too, not cut to kMax; a finite 9 is stored as 5.
    if (!std::isfinite(v)) {
        eng::Log::Warningf("touchpad: refused a sensitivity that is not a number for %s", key);
        return;
    }
    eng::StoredSettings::SetFloat(key, std::clamp(v, TouchpadSettings::kMin, TouchpadSettings::kMax));
}
}  // namespace

float TouchpadSettings::Sensitivity() { return Read(kLook, 1.f); }
void TouchpadSettings::SetSensitivity(float v) { Write(kLook, v); }
float TouchpadSettings::AimingSensitivity() { return Read(kAim, 0.5f); }
void TouchpadSettings::SetAimingSensitivity(float v) { Write(kAim, v); }

}  // namespace zombie
