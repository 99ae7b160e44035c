// The timer label and the defuse percentage.
#include <gtest/gtest.h>

#include "hud/hud_text.h"

TEST(TimerLabel, MinutesAndTruncatedSecondsWithoutHours) {
    struct Case { float seconds; const char* label; };
    const Case cases[] = {
        {0.f, "00 : 00"},    {0.5f, "00 : 00"},    {9.7f, "00 : 09"},    {42.f, "00 : 42"},
        {75.4f, "01 : 15"},  {59.9996f, "01 : 00"},  // rounded to the millisecond first
        {3725.f, "02 : 05"}, {3600.f, "00 : 00"},  {-0.01f, "00 : 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(hud_text::TimerLabel(c.seconds), c.label) << c.seconds;
}

TEST(Percent00, WholePercentWithTwoDigitsRoundedHalfAway) {
    EXPECT_EQ(hud_text::Percent00(0.f), "00");
    EXPECT_EQ(hud_text::Percent00(0.03f), "03");
    EXPECT_EQ(hud_text::Percent00(0.45f), "45");
    EXPECT_EQ(hud_text::Percent00(0.456f), "46");
    EXPECT_EQ(hud_text::Percent00(1.f), "100");
}
