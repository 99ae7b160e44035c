#pragma once
// The kit's two touchpad sensitivities, kept in stored settings under its own keys
// ("TouchpadSensitivity", default 1, and "TouchpadAimingSensitivity", default 0.5). Values are
// clamped to 0.05..5; a value that is not a number is refused and the stored one kept.
namespace zombie {

struct TouchpadSettings {
    static constexpr float kMin = 0.05f, kMax = 5.f;
    static float Sensitivity();
    static void SetSensitivity(float v);
    static float AimingSensitivity();
    static void SetAimingSensitivity(float v);
};

}  // namespace zombie
