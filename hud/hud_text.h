#pragma once
// The texts the gameplay HUD writes, kept apart from the widgets so they can be checked alone.
#include <string>

namespace hud_text {

// Minutes and seconds of a duration in seconds, as the timer label shows it: the duration is
// rounded to the nearest millisecond, whole hours are dropped (3725 s reads "02 : 05"), seconds are
// truncated (9.7 s reads "00 : 09"); each part has at least two digits.
std::string TimerLabel(float timeSec);

// A ratio shown as a whole percentage with at least two digits, rounded half away from zero
// (0.456 -> "46", 0.03 -> "03").
std::string Percent00(float fraction);

// The rounds by the weapon icon: magazine and reserve, "30 / 90". Empty for what fires no rounds
// (bare hands, the knife).
std::string AmmoLabel(int magazine, int reserve, bool usesRounds);

// The grenades by the weapon icon, "x 2".
std::string GrenadeLabel(int grenades);

// The icon-atlas name of a weapon slot (platform/character/weapons.h: 0 bare hands .. 8 rocket
// launcher); empty for bare hands and slots that do not exist.
const char* WeaponIconName(int slot);

}  // namespace hud_text
