// The options' one home: what Load() makes of stored values (missing, out of range, NaN, wrong
// type), and that Save() lands the values together and tells the listeners once.
#include <cmath>

#include <gtest/gtest.h>

#include "../player/game_fixture.h"
#include "core/game_options.h"
#include "platform/engine/settings.h"

using Corventa::ColourPalette;
using Corventa::GameOptions;
using eng::StoredSettings;

namespace {

class GameOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is set before the wipe, so DeleteAll clears this test's own store and not
        // whichever one was in use before.
        StoredSettings::SetDataDir(testing_support::FreshDataDir("game_options"));
        StoredSettings::DeleteAll();
    }
    void TearDown() override { StoredSettings::SetDataDir(""); }
};

TEST_F(GameOptionsTest, LoadClampsWhatIsStored) {
    // Both members are plain function pointers, so the lambdas in the table cannot capture. Each
    // row stores its own value and judges the result from the loaded options alone.
    struct Case {
        const char* what;
        void (*store)();
        bool (*holds)(const GameOptions&);
    };
    const Case cases[] = {
        {"nothing stored gives the defaults", [] {},
         [](const GameOptions& o) { return o.lookSensitivity == 4.f && o.uiScale == 1.f && o.vsync && !o.invertY; }},
        {"ui scale above the range", [] { StoredSettings::SetFloat(GameOptions::kUiScale, 9.f); },
         [](const GameOptions& o) { return o.uiScale == GameOptions::kMaxUiScale; }},
        {"ui scale below the range", [] { StoredSettings::SetFloat(GameOptions::kUiScale, 0.1f); },
         [](const GameOptions& o) { return o.uiScale == GameOptions::kMinUiScale; }},
        {"a palette that names no palette", [] { StoredSettings::SetInt(GameOptions::kPalette, 17); },
         [](const GameOptions& o) { return o.palette == ColourPalette::Standard; }},
        {"a negative frame cap", [] { StoredSettings::SetInt(GameOptions::kFpsCap, -5); },
         [](const GameOptions& o) { return o.fpsCap == 0; }},
        {"graphics beyond high", [] { StoredSettings::SetInt(GameOptions::kGraphics, 7); },
         [](const GameOptions& o) { return o.graphics == 2; }},
        {"the sensitivity key stored as text reads as the default",
         [] { StoredSettings::SetString(GameOptions::kLookSensitivity, "fast"); },
         [](const GameOptions& o) { return o.lookSensitivity == 4.f; }},
        {"pain flash above one", [] { StoredSettings::SetFloat(GameOptions::kPainFlash, 3.f); },
         [](const GameOptions& o) { return o.painFlash == 1.f; }},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so without this a value from one row would still be
        // stored in the next.
        StoredSettings::DeleteAll();
        c.store();
        EXPECT_TRUE(c.holds(GameOptions::Load())) << c.what;
    }
}

// The listener is a plain function, so what it saw has to be kept in globals. The test resets the
// count after adding the listener and before saving.
int gRaised = 0;
GameOptions gSeen;
void Seen(const GameOptions& o) {
    ++gRaised;
    gSeen = o;
}

TEST_F(GameOptionsTest, SaveWritesClampedValuesInOneTransactionAndTellsOnce) {
    GameOptions o;
    o.uiScale = 1.5f;
    o.palette = ColourPalette::Tritanopia;
    o.invertY = true;
    o.aimSensitivity = NAN;  // refused: falls back to the default, never stored as NaN
    // Above kMaxFpsCap, so both the listener and the stored value must show the cap instead.
    o.fpsCap = 10'000;
    GameOptions::changed.Add(&Seen);
    gRaised = 0;
    // Compared as a difference, so that writes made during SetUp do not count towards the one that
    // Save() may make.
    const long writes = StoredSettings::WriteCount();
    o.Save();
    // The event is shared by all GameOptions, so the listener is taken out as soon as the save is
    // done.
    GameOptions::changed.Remove(&Seen);
    EXPECT_EQ(StoredSettings::WriteCount() - writes, 1);
    EXPECT_EQ(gRaised, 1);
    // Listeners receive the corrected values, the same ones that are stored, and not the raw
    // 10'000.
    EXPECT_EQ(gSeen.fpsCap, GameOptions::kMaxFpsCap);

    StoredSettings::Close();  // read back from disk, not from memory
    const GameOptions back = GameOptions::Load();
    EXPECT_FLOAT_EQ(back.uiScale, 1.5f);
    EXPECT_EQ(back.palette, ColourPalette::Tritanopia);
    EXPECT_TRUE(back.invertY);
    // Compared with a fresh GameOptions, so the test still holds if the default itself is changed.
    EXPECT_FLOAT_EQ(back.aimSensitivity, GameOptions().aimSensitivity);
    EXPECT_EQ(back.fpsCap, GameOptions::kMaxFpsCap);
}

}  // namespace
