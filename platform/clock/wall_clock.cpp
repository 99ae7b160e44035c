/*
 * Serves the time from the system clock or from a frozen value, and converts moments to and from
 * their stored text. The frozen moment and the frozen offset have separate flags, so either can be
 * overridden alone. That state is plain globals without locking.
 */
#include "platform/clock/wall_clock.h"

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace wallclock {
namespace {
bool g_set = false;
bool g_offsetSet = false;
Ticks g_now = 0;
int g_offset = 0;
constexpr uint64_t kLocalMark = uint64_t(1) << 63;
constexpr Ticks kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
}  // namespace

Ticks UtcNow() {
    if (g_set) return g_now;
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochTicks + ns / 100;
}

int LocalOffsetSeconds(Ticks utc) {
    if (g_offsetSet) return g_offset;
    std::time_t t = std::time_t((utc - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return int(local.tm_gmtoff);
}

Ticks LocalNow() {
    Ticks u = UtcNow();
    return u + Ticks(LocalOffsetSeconds(u)) * kTicksPerSecond;
}

void Set(Ticks utc, int localOffsetSeconds) {
    g_set = true;
    g_now = utc;
    SetLocalOffset(localOffsetSeconds);
}
void Advance(Ticks by) {
    // Freezes the current moment and offset first, so advancing works without a prior Set.
    if (!g_set) Set(UtcNow(), LocalOffsetSeconds(UtcNow()));
    g_now += by;
}
void SetLocalOffset(int localOffsetSeconds) {
    g_offsetSet = true;
    g_offset = localOffsetSeconds;
}
void Reset() {
    g_set = false;
    g_offsetSet = false;
}
bool IsSet() { return g_set; }

// Setting bit 63 makes the signed value negative: 621355968000000000 is stored as
// -8602016068854775808.
std::string ToStoredText(Ticks utc) {
    uint64_t bits = uint64_t(utc) | kLocalMark;
    return std::to_string(int64_t(bits));
}

std::optional<Ticks> FromStoredText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Rejects overflow, text without digits and trailing characters.
    if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
    // Unmarked non-negative values pass unchanged; "-1" becomes 2^63-1 and fails the range check.
    Ticks ticks = Ticks(uint64_t(v) & ~kLocalMark);
    if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
    return ticks;
}

}  // namespace wallclock
