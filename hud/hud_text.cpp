#include "hud/hud_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>

#include "platform/engine/format.h"

namespace hud_text {

std::string TimerLabel(float timeSec) {
    // Rounded to the millisecond the way a time span is built from seconds (half away from zero);
    // the minute and second components keep the sign of the whole span.
    double v = double(timeSec) * 1000.0;
    int64_t ms = int64_t(v + (v >= 0 ? 0.5 : -0.5));
    int64_t totalSeconds = ms / 1000;  // truncates towards zero
    int64_t minutes = (totalSeconds / 60) % 60;
    int64_t seconds = totalSeconds % 60;
    return eng::fmt::Two(minutes) + " : " + eng::fmt::Two(seconds);
}

std::string Percent00(float fraction) {
    double p = double(fraction) * 100.0;
    return eng::fmt::Two((long long)std::llround(p));
}

std::string AmmoLabel(int magazine, int reserve, bool usesRounds) {
    if (!usesRounds) return {};
    return std::to_string(std::max(magazine, 0)) + " / " + std::to_string(std::max(reserve, 0));
}

std::string GrenadeLabel(int grenades) { return "x " + std::to_string(std::max(grenades, 0)); }

const char* WeaponIconName(int slot) {
    static const char* const kIcons[] = {"", "knife", "pistol", "shotgun", "smg", "rifle", "rifle", "sniper", "rpg"};
    return slot >= 0 && slot < int(std::size(kIcons)) ? kIcons[slot] : "";
}

}  // namespace hud_text
