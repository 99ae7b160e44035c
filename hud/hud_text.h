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

}  // namespace hud_text
