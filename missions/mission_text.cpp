/*
 * Formats mission numbers as label strings; each function depends on its arguments alone.
 */
#include "missions/mission_text.h"

#include <cmath>

#include "platform/engine/format.h"

namespace mission_text {

std::string TimeLabel(float timeSec) {
    // Written as a negated test so that NaN, like zero and negatives, reads "00 : 00".
    if (!(timeSec > 0.f)) return "00 : 00";
    // Rounding to milliseconds first turns 59.9996 into 60000, so it reads "01 : 00".
    long long ms = std::llround(double(timeSec) * 1000.0);
    long long total = ms / 1000;
    return eng::fmt::Two((total / 60) % 60) + " : " + eng::fmt::Two(total % 60);
}

std::string CounterLabel(int current, int max) { return std::to_string(current) + " / " + std::to_string(max); }

std::string DistanceLabel(float units) { return eng::fmt::PadRounded(double(units), 2) + "  m"; }

std::string PercentLabel(float current, float total) {
    double pct = total > 0.f ? double(current) / double(total) * 100.0 : 0.0;
    return eng::fmt::PadRounded(pct, 2) + " %";
}

std::string SecondsLabel(float timeSec) { return eng::fmt::PadRounded(double(std::max(0.f, timeSec)), 2) + " sec"; }

}  // namespace mission_text
