#include "platform/engine/format.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng::fmt {
namespace {

// |v| rounded half away from zero to `dec` decimals, as digits "123.45". Decided on the value's
// first 15 significant digits, so binary noise (28.499999999999996 for 0.285 * 100) does not
// turn a written half into a round-down. Sets `neg` only when the result is not zero.
std::string RoundAway(double v, int dec, bool& neg) {
    neg = false;
    if (!std::isfinite(v)) v = 0;
    std::string n;  // the rounded value times 10^dec, as digits
    if (v != 0) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));  // d.dddddddddddddde+XX
        std::string digits(1, buf[0]);
        digits.append(buf + 2, 14);
        int exp = std::atoi(std::strchr(buf, 'e') + 1);
        int keep = exp + 1 + dec;  // significant digits left of the cut
        bool up = false;
        if (keep >= 15) {
            n = digits + std::string(size_t(keep - 15), '0');
        } else if (keep >= 0) {
            n = digits.substr(0, size_t(keep));
            up = digits[size_t(keep)] >= '5';
        }
        if (up) {
            int i = int(n.size()) - 1;
            for (; i >= 0 && n[size_t(i)] == '9'; --i) n[size_t(i)] = '0';
            if (i >= 0) ++n[size_t(i)];
            else n.insert(n.begin(), '1');
        }
    }
    if (n.find_first_not_of('0') == std::string::npos) n = "0";
    else neg = v < 0;
    if (n.size() < size_t(dec) + 1) n.insert(0, size_t(dec) + 1 - n.size(), '0');
    if (dec > 0) n.insert(n.size() - size_t(dec), 1, '.');
    return n;
}

void PadLeft(std::string& s, int digits) {
    if (int(s.size()) < digits) s.insert(0, size_t(digits) - s.size(), '0');
}

std::string Join(long long a, long long b) { return Pad(a, 2) + " : " + Pad(b, 2); }

}  // namespace

std::string Pad(long long v, int digits) {
    unsigned long long m = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string s = std::to_string(m);
    PadLeft(s, digits);
    if (v < 0) s.insert(s.begin(), '-');
    return s;
}

std::string PadRounded(double v, int digits) {
    bool neg;
    std::string s = RoundAway(v, 0, neg);
    PadLeft(s, digits);
    if (neg) s.insert(s.begin(), '-');
    return s;
}

std::string MinutesSeconds(int totalSeconds) {
    if (totalSeconds < 0) totalSeconds = 0;
    return Join(totalSeconds / 60 % 60, totalSeconds % 60);
}

std::string MinutesSeconds(double seconds) {
    if (!(seconds > 0)) seconds = 0;  // also NaN
    if (seconds > 1e12) seconds = 1e12;
    // A time span keeps whole milliseconds: round there, then truncate to seconds.
    long long ms = std::llround(seconds * 1000.0);
    return Join(ms / 60000 % 60, ms / 1000 % 60);
}

std::string HoursMinutesSeconds(int totalSeconds) {
    if (totalSeconds < 0) totalSeconds = 0;
    return Pad(totalSeconds / 3600 % 24, 2) + " : " + Join(totalSeconds / 60 % 60, totalSeconds % 60);
}

std::string Fixed(double v, int decimals) {
    assert(decimals >= 0 && decimals <= 15);
    bool neg;
    std::string s = RoundAway(v, decimals, neg);
    if (neg) s.insert(s.begin(), '-');
    return s;
}

std::string TrimmedDecimals(double v, int decimals) {
    assert(decimals >= 0 && decimals <= 15);
    if (!std::isfinite(v)) return "0";
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Scale, round to even, scale back: the rounding a game script's Math.Round(v, n) gives.
    if (std::fabs(v) < 1e16) v = std::nearbyint(v * kPow10[decimals]) / kPow10[decimals];
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Shortest(float v) {
    if (!std::isfinite(v)) return "0";
    if (v == 0) return "0";
    char buf[48];
    for (int p = 1; p <= 9; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, double(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    // buf: [-]d[.ddd]e±XX; lay the digits out without an exponent where that reads naturally.
    const char* e = std::strchr(buf, 'e');
    int exp = std::atoi(e + 1);
    bool neg = buf[0] == '-';
    std::string digits;
    for (const char* c = buf + (neg ? 1 : 0); c < e; ++c)
        if (*c != '.') digits += *c;
    if (exp < -5 || exp >= 15) {
        std::string m = digits.substr(0, 1);
        if (digits.size() > 1) m += "." + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return (neg ? "-" : "") + m + tail;
    }
    std::string s;
    if (exp < 0) {
        s = "0." + std::string(size_t(-exp - 1), '0') + digits;
    } else if (int(digits.size()) <= exp + 1) {
        s = digits + std::string(size_t(exp + 1) - digits.size(), '0');
    } else {
        s = digits.substr(0, size_t(exp + 1)) + "." + digits.substr(size_t(exp + 1));
    }
    return (neg ? "-" : "") + s;
}

std::string Grouped(long long v) {
    std::string d = Pad(v, 1);
    size_t start = d[0] == '-' ? 1 : 0;
    for (int i = int(d.size()) - 3; i > int(start); i -= 3) d.insert(size_t(i), 1, ',');
    return d;
}

}  // namespace eng::fmt
