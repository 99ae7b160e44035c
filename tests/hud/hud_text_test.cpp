// The timer label and the defuse percentage.
#include <gtest/gtest.h>

#include "hud/hud_text.h"
#include "hud/controls_page.h"
#include "platform/input/rebind.h"

// The functions tested here turn plain values into HUD text, so no world or scene is needed.
TEST(TimerLabel, MinutesAndTruncatedSecondsWithoutHours) {
    struct Case { float seconds; const char* label; };
    // Time is rounded to the millisecond and then cut to whole seconds: 59.9996 becomes 60.000 and
    // so "01 : 00", where cutting alone would give "00 : 59". Whole hours drop out: 3725 s is 1 h
    // 2 min 5 s and shows "02 : 05".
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
    // Two digits are the least, not the most: a full bar needs three.
    EXPECT_EQ(hud_text::Percent00(1.f), "100");
}

TEST(WeaponLabels, RoundsGrenadesAndIconsBySlot) {
    EXPECT_EQ(hud_text::AmmoLabel(30, 90, true), "30 / 90");
    EXPECT_EQ(hud_text::AmmoLabel(0, 0, true), "0 / 0");
    EXPECT_EQ(hud_text::AmmoLabel(-1, 5, true), "0 / 5") << "never a negative count";
    EXPECT_EQ(hud_text::AmmoLabel(30, 90, false), "") << "bare hands and the knife show no rounds";
    EXPECT_EQ(hud_text::GrenadeLabel(3), "x 3");
    struct Case { int slot; const char* icon; };
    // Slots 5 and 6 share one icon, and numbers outside the known slots, -1 and 9, give an empty
    // name instead of failing.
    const Case cases[] = {{-1, ""}, {0, ""}, {1, "knife"}, {2, "pistol"}, {3, "shotgun"}, {4, "smg"},
                          {5, "rifle"}, {6, "rifle"}, {7, "sniper"}, {8, "rpg"}, {9, ""}};
    for (const Case& c : cases) EXPECT_STREQ(hud_text::WeaponIconName(c.slot), c.icon) << "slot " << c.slot;
}

TEST(BindingsList, EachActionWithItsInputsPerDeviceAndRemapsShowAtOnce) {
    // A local copy of the defaults, so the rebind below leaves the bindings in live use alone.
    input::Bindings b = input::Bindings::Defaults();
    const std::string keys = hud_text::BindingsList(b, false), pad = hud_text::BindingsList(b, true);
    EXPECT_NE(keys.find("Fire: Left mouse\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Next weapon: E\n"), std::string::npos) << keys;
    EXPECT_NE(pad.find("Fire: RightTrigger\n"), std::string::npos) << pad;
    EXPECT_NE(pad.find("Inventory: -\n"), std::string::npos) << "an action with no pad input says so";
    EXPECT_EQ(keys.find("Submit"), std::string::npos) << "menu-only actions are left out";
    ASSERT_TRUE(input::Rebind(b, "fire", "key:F").ok);
    // The list is text made at the time of the call, so it is asked for again; the string in keys
    // still shows the old input.
    const std::string after = hud_text::BindingsList(b, false);
    EXPECT_NE(after.find("Fire: F\n"), std::string::npos) << after;
}
