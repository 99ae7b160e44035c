/*
 * Pins the exact text that the eng::fmt helpers produce for counters, prices, timers, percentages
 * and floats. Each test fills a table whose strings are formatted while the table is built, and
 * Check then compares them with the expected text. The helpers differ in how they round: padded
 * and fixed values take halves away from zero, timers cut the seconds, and trimmed decimals take
 * ties to even. The tests share no state, so their order does not matter.
 */
#include "platform/engine/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace eng::fmt;

// The two pointers are not owned; string literals outlive the table. The last one is printed only
// when the row fails.
struct Case {
    std::string got;
    const char* want;
    const char* what;
};

// EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Whole numbers with the "0", "00" and "000" patterns (counters, amounts, prices).
TEST(Format, PaddedWholeNumbers) {
    // The pattern sets a minimum number of digits and never cuts: 120 stays whole under two
    // digits. The minus sign is not counted, so -3 gives -03. LLONG_MIN is a row of its own
    // because its magnitude does not fit in a long long, so simply negating it would overflow.
    Check({
        {Two(5), "05", "amount 5"},
        {Two(120), "120", "amount 120 keeps all digits"},
        {Two(0), "00", "zero"},
        {Two(-3), "-03", "negative"},
        {Two(7) + "/" + Two(100), "07/100", "value display"},
        {Two(3) + "/" + Two(7), "03/07", "kill counter"},
        {Two(7) + " / " + Two(50), "07 / 50", "statistic"},
        {"Buy :" + Two(150) + " $", "Buy :150 $", "buy button"},
        {Three(5), "005", "price, three digits"},
        {Three(1500), "1500", "price over three digits"},
        {Pad(0, 1) + " / " + Pad(3, 1), "0 / 3", "mission counter, pattern 0"},
        {Pad(LLONG_MIN, 2), "-9223372036854775808", "most negative"},
    });
}

// "00" on a fractional value: rounded half away from zero, never truncated.
TEST(Format, PaddedRoundedValues) {
    // Rounding comes before padding, so 99.5 becomes 100 and gains a digit, and the sign is
    // decided last: -0.4 rounds to 0 and shows no minus. 0.285 * 100 is stored just under 28.5,
    // yet must read 29 as the decimal suggests; rounding the stored value alone would give 28.
    // 1e20 is too large for a 64-bit integer, so the result cannot go through one.
    Check({
        {Two(152.4f) + "  m", "152  m", "distance"},
        {Two(7.3f) + "  m", "07  m", "short distance"},
        {Two(4.6f), "05", "a float rounds, it is not cut"},
        {Two(6.5), "07", "half goes up"},
        {Two(-2.5), "-03", "negative half goes away from zero"},
        {Two(-0.4), "00", "rounds to zero: no minus sign"},
        {Two(9.5), "10", "carry"},
        {Two(99.5), "100", "carry into a new digit"},
        {Two(0.46 * 100), "46", "percentage 46 %"},
        {Two(0.285 * 100), "29", "28.499999999999996 is a written half"},
        {Two(0.0 / 1 * 100), "00", "00 %"},
        {Two(std::nan("")), "00", "NaN"},
        {"Defusing Bomb " + Two(0.03f * 100) + " %", "Defusing Bomb 03 %", "defuse message"},
        {"-" + Two(45.5f), "-46", "damage number"},
        {Two(12.f) + " sec", "12 sec", "reminder"},
        {Three(2.5), "003", "000 on a float"},
        {PadRounded(1e20, 2), "100000000000000000000", "beyond 64 bits"},
    });
}

TEST(Format, Timers) {
    // Fractional seconds are rounded to the millisecond and then cut: 59.9996 becomes 60.000 and
    // shows 01 : 00, while 59.9994 becomes 59.999 and shows 00 : 59. Larger units wrap away: 3725
    // - 3600 = 125 s gives 02 : 05, and 90000 - 86400 = 3600 s gives 01 : 00 : 00. Negative input
    // and NaN show zero.
    Check({
        {MinutesSeconds(75.4), "01 : 15", "timer label"},
        {MinutesSeconds(9.7f), "00 : 09", "seconds are truncated"},
        {MinutesSeconds(3725.0), "02 : 05", "hours are dropped"},
        {MinutesSeconds(59.9996), "01 : 00", "rounded to the millisecond first"},
        {MinutesSeconds(59.9994), "00 : 59", "below the millisecond half"},
        {MinutesSeconds(0.0), "00 : 00", "zero"},
        {MinutesSeconds(-5.0), "00 : 00", "negative"},
        {MinutesSeconds(std::nan("")), "00 : 00", "NaN"},
        {MinutesSeconds(65), "01 : 05", "whole seconds"},
        {MinutesSeconds(3725), "02 : 05", "whole seconds, hours dropped"},
        {MinutesSeconds(-1), "00 : 00", "whole seconds, negative"},
        {HoursMinutesSeconds(125) + " / " + HoursMinutesSeconds(3600), "00 : 02 : 05 / 01 : 00 : 00",
         "time statistic"},
        {HoursMinutesSeconds(3723), "01 : 02 : 03", "each part"},
        {HoursMinutesSeconds(86399), "23 : 59 : 59", "last second of a day"},
        {HoursMinutesSeconds(90000), "01 : 00 : 00", "whole days are dropped"},
        {HoursMinutesSeconds(-10), "00 : 00 : 00", "negative"},
    });
}

TEST(Format, Decimals) {
    // Fixed and TrimmedDecimals part ways on ties: 1.25 to one decimal gives 1.3 with Fixed, but
    // 0.125 to two decimals gives 0.12 with TrimmedDecimals, as 2 is even, and 0.375 gives 0.38,
    // as 8 is. Both inputs are exact in binary, so they are true ties. Fixed keeps its zeros
    // (1.00) where TrimmedDecimals drops them. Shortest writes 0.0001 plainly but 1e-6 with an
    // exponent of two digits.
    Check({
        {Fixed(2.5, 0), "3", "half away from zero"},
        {Fixed(1.25, 1), "1.3", "one decimal"},
        {Fixed(-1.25, 1), "-1.3", "negative"},
        {Fixed(0.05, 1), "0.1", "0.05 is a written half"},
        {Fixed(-0.04, 1), "0.0", "no minus on zero"},
        {Fixed(1234.5678, 2), "1234.57", "two decimals"},
        {Fixed(0.999, 2), "1.00", "carry keeps the decimals"},
        {Fixed(5, 0), "5", "whole"},
        // The loading percentage: progress * 100, rounded to 2 decimals with ties to even.
        {TrimmedDecimals(45.678, 2) + " %", "45.68 %", "loading"},
        {TrimmedDecimals(45.6, 2) + " %", "45.6 %", "no trailing zero"},
        {TrimmedDecimals(0.9f * 100.f, 2) + " %", "90 %", "held at 0.9"},
        {TrimmedDecimals(0.4568f * 100.f, 2), "45.68", "float progress"},
        {TrimmedDecimals(0.125, 2), "0.12", "tie goes to even"},
        {TrimmedDecimals(0.375, 2), "0.38", "tie goes to even, up"},
        {TrimmedDecimals(0, 2), "0", "zero"},
        {TrimmedDecimals(-0.001, 2), "0", "no minus on zero"},
        // Shortest form of a float (the inventory's "1 Is Added in Your Inventory").
        {Shortest(1.f) + " Is Added in Your Inventory", "1 Is Added in Your Inventory", "whole"},
        {Shortest(0.5f), "0.5", "half"},
        {Shortest(0.1f), "0.1", "not 0.100000001"},
        {Shortest(150.f), "150", "trailing zeros of a whole number"},
        {Shortest(-2.25f), "-2.25", "negative"},
        {Shortest(0.0001f), "0.0001", "small"},
        {Shortest(1e-6f), "1E-06", "tiny"},
        {Shortest(3.4028235e38f), "3.4028235E+38", "largest float"},
        {Grouped(12500), "12,500", "grouped"},
        {Grouped(999), "999", "under a thousand"},
        {Grouped(1000), "1,000", "a thousand"},
        {Grouped(-1234567), "-1,234,567", "negative"},
        {Grouped(0), "0", "zero"},
    });
}

}  // namespace
