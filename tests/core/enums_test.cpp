// Names and numbers of the shared kinds: authored content refers to them by number.
#include <gtest/gtest.h>

#include "core/enums.h"
#include "platform/engine/reflect.h"

using namespace Corventa;

TEST(SharedEnums, InventoryKindsHaveNamesOnlyAtTheirFixedNumbers) {
    for (int n = 0; n <= 110; ++n) {
        // The full list of numbers in use up to 110. EnumName gives the bare digits for a number
        // without a name, so adding or removing a kind in this range fails until the list is
        // changed too.
        bool named = n == 20 || n == 25 || (n >= 30 && n <= 52) || (n >= 56 && n <= 62) || n == 100;
        std::string text = eng::EnumName(Generic::InventoryType(n));
        EXPECT_EQ(text != std::to_string(n), named) << n << " -> " << text;
    }
    // The loop above shows only that a name exists. These cases tie particular names to their
    // numbers.
    struct Case { Generic::InventoryType v; const char* name; int number; };
    for (const Case& c : {Case{Generic::InventoryType::RPG_7, "RPG_7", 20}, Case{Generic::InventoryType::HE_Grenade, "HE_Grenade", 52},
                          Case{Generic::InventoryType::Sniper, "Sniper", 61}, Case{Generic::InventoryType::Bomb, "Bomb", 62},
                          Case{Generic::InventoryType::None, "None", 100}}) {
        EXPECT_EQ(eng::EnumName(c.v), c.name);
        EXPECT_EQ(int(c.v), c.number);
    }
}

TEST(SharedEnums, MiniMapSniperAndSniperEnemyAreDifferentMarkers) {
    EXPECT_EQ(int(MiniMap::MM_ItemType::Sniper), 20);
    EXPECT_EQ(int(MiniMap::MM_ItemType::SniperEnemy), 53);
    EXPECT_EQ(eng::EnumName(MiniMap::MM_ItemType(21)), "21");
    MiniMap::MM_ItemType t{};
    // Asserted, because t would still hold its initial zero if the name were not found.
    ASSERT_TRUE(eng::EnumFromString("Explosive", t));
    EXPECT_EQ(int(t), 76);
}

TEST(SharedEnums, StatisticAndAchievementKindsDifferAtFour) {
    EXPECT_EQ(eng::EnumName(Statistics::Type(4)), "SurvivalTime");
    EXPECT_EQ(eng::EnumName(Achievements::Type(4)), "SniperEnemy");
    // The two enums agree from 0 to 3 and part at 4, so a cast from one to the other looks right
    // only for the first four.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(eng::EnumName(Statistics::Type(n)), eng::EnumName(Achievements::Type(n)));
}

TEST(SharedEnums, EnemyStateKeepsItsSpellings) {
    // The spelling and the mixed case are pinned as they stand, so tidying a name fails here.
    EXPECT_EQ(eng::EnumName(AI::State(4)), "PETROL");
    EXPECT_EQ(eng::EnumName(AI::State(13)), "Death");
    EXPECT_EQ(eng::EnumName(Controller::SoundType(13)), "StartFireOfficer");
    EXPECT_EQ(int(GraphicsSettings::Medium), 1);
}
