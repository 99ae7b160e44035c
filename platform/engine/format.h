#pragma once
// The number and time texts the game shows, in one place.
#include <string>

namespace eng::fmt {

// Whole number with at least `digits` digits, zero padded: Pad(5, 2) == "05", Pad(-3, 2) == "-03".
std::string Pad(long long v, int digits);
inline std::string Two(long long v) { return Pad(v, 2); }    // "00"
inline std::string Three(long long v) { return Pad(v, 3); }  // "000"
// Minutes and seconds, each two digits, joined by " : " ("01 : 05"). Negative counts as 0.
std::string MinutesSeconds(int totalSeconds);
// Hours, minutes and seconds ("01 : 02 : 03").
std::string HoursMinutesSeconds(int totalSeconds);
// A float shown with `decimals` decimals ("0" pattern when 0), rounded half away from zero.
std::string Fixed(double v, int decimals);
// Thousands grouped with commas ("12,500").
std::string Grouped(long long v);

}  // namespace eng::fmt
