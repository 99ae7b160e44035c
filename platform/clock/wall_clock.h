#pragma once
// The calendar clock (wall time), as opposed to the game clock of platform/engine/time.h.
// Daily rules (login days, the free spin) read it; tests set it to any moment, so "24 hours
// later" or a clock moved back is tested without waiting.
//
// Moments are ticks: 100-nanosecond units since 0001-01-01 00:00 UTC (the unit the daily login
// key is stored in). Now is read from the system clock unless a test has set it. The local
// offset (local minus UTC, seconds) is the system time zone's at the moment asked for, or what a
// test set; it changes across a daylight-saving switch, which is why rules compare UTC ticks.
#include <cstdint>
#include <optional>
#include <string>

namespace wallclock {

using Ticks = int64_t;
inline constexpr Ticks kTicksPerSecond = 10'000'000;
inline constexpr Ticks kTicksPerHour = 3600 * kTicksPerSecond;
inline constexpr Ticks kTicksPerDay = 24 * kTicksPerHour;
// Ticks at 1970-01-01 00:00 UTC.
inline constexpr Ticks kUnixEpochTicks = 621'355'968'000'000'000;

Ticks UtcNow();
// Local minus UTC at the UTC moment `utc`, in seconds.
int LocalOffsetSeconds(Ticks utc);
Ticks LocalNow();

// Tests: freeze now at `utc` with a fixed local offset; Advance moves the frozen clock.
void Set(Ticks utc, int localOffsetSeconds = 0);
void Advance(Ticks by);
void SetLocalOffset(int localOffsetSeconds);
// Back to the system clock and time zone.
void Reset();
bool IsSet();

// The stored form of a moment: a signed 64-bit decimal text of the UTC ticks with the top bit
// set, marking a moment kept as local time (so the text is negative). Read back as the same
// moment whatever the time zone is now.
std::string ToStoredText(Ticks utc);
// The UTC ticks of a stored text; nothing when it is not such a text (empty, not a number, out
// of range). A text without the local mark is taken as UTC ticks.
std::optional<Ticks> FromStoredText(const std::string& text);

}  // namespace wallclock
