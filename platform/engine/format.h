#pragma once
// The number and time texts the game shows, in one place.
//
// Rounding rules, matching what the player is shown:
//  - "00"-style patterns on a fractional value round to the nearest whole number, halves away
//    from zero, judged on the value's first 15 significant digits (so 0.285 * 100 reads "29",
//    not "28"). A value that rounds to zero never shows a minus sign. NaN and infinities show 0.
//  - Times split a number of seconds into time-span parts: minutes 0..59 (whole hours dropped),
//    seconds 0..59, hours 0..23 (whole days dropped), each two digits, joined by " : ".
#include <concepts>
#include <string>

namespace eng::fmt {

// Whole number with at least `digits` digits, zero padded: Pad(5, 2) == "05", Pad(-3, 2) == "-03".
// Pad(v, 1) is the "0" pattern (plain digits).
std::string Pad(long long v, int digits);
// The same pattern on a fractional value: rounded first (rules above). PadRounded(6.5, 2) == "07".
std::string PadRounded(double v, int digits);
// A float given to Pad/Two/Three rounds like the pattern does instead of being truncated.
template <std::floating_point T>
std::string Pad(T v, int digits) { return PadRounded(double(v), digits); }

inline std::string Two(long long v) { return Pad(v, 2); }    // "00"
inline std::string Three(long long v) { return Pad(v, 3); }  // "000"
template <std::floating_point T>
std::string Two(T v) { return PadRounded(double(v), 2); }    // "00" on a float: 4.6 -> "05"
template <std::floating_point T>
std::string Three(T v) { return PadRounded(double(v), 3); }  // "000" on a float

// Minutes and seconds, each two digits, joined by " : " ("01 : 05"); whole hours are dropped
// (3725 -> "02 : 05"). Negative counts as 0.
std::string MinutesSeconds(int totalSeconds);
// The HUD timer label: `seconds` becomes a time span rounded to the nearest millisecond, then
// its minutes (0..59) and its seconds (0..59, truncated): 75.4 -> "01 : 15", 9.7 -> "00 : 09",
// 59.9996 -> "01 : 00". Negative or NaN counts as 0.
std::string MinutesSeconds(double seconds);
// Hours (0..23, whole days dropped), minutes and seconds ("01 : 02 : 03"; 125 -> "00 : 02 : 05").
// Negative counts as 0.
std::string HoursMinutesSeconds(int totalSeconds);
// A float shown with `decimals` decimals ("0" pattern when 0), rounded half away from zero
// (rules above): Fixed(2.5, 0) == "3", Fixed(1.25, 1) == "1.3". `decimals` is 0..15.
std::string Fixed(double v, int decimals);
// Rounded to `decimals` decimals with ties to even on the binary value (the way a scaled
// Math-style round does it), then written without trailing zeros: the loading percentage
// TrimmedDecimals(45.678, 2) == "45.68", (0.125, 2) == "0.12", (45.6, 2) == "45.6",
// (90.0, 2) == "90". `decimals` is 0..15.
std::string TrimmedDecimals(double v, int decimals);
// The shortest decimal text that reads back as the same float: 1 -> "1", 0.5 -> "0.5",
// 0.1f -> "0.1". No exponent between 1e-5 and 1e15.
std::string Shortest(float v);
// Thousands grouped with commas ("12,500").
std::string Grouped(long long v);

}  // namespace eng::fmt
