#pragma once
// The texts the mission panel, the planting screen and the bombs write, kept apart from the
// widgets so they can be checked alone.
#include <string>

namespace mission_text {

// "mm : ss" of a duration in seconds: rounded to the millisecond, whole hours dropped, seconds
// truncated (75.4 s reads "01 : 15"); a negative duration reads "00 : 00".
std::string TimeLabel(float timeSec);
// "1 / 3".
std::string CounterLabel(int current, int max);
// A distance rounded to whole units with at least two digits and "  m": "152  m", "08  m".
std::string DistanceLabel(float units);
// Planting progress as a whole percentage with at least two digits: "00 %", "46 %", "102 %".
std::string PercentLabel(float current, float total);
// The bomb's own reminder: "12 sec".
std::string SecondsLabel(float timeSec);

}  // namespace mission_text
