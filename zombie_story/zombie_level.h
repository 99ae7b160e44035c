#pragma once
// The zombie story: a chain of levels played in one scene. The stored "ZombieLevel" is the index
// of the level to play next; it grows by one at each level's exit.
//
// ZombieLevelManger lays out the chosen level when the scene starts: which map sections show
// (index <= 6 the town block `Level1`, 7 and 8 both, >= 9 the basement `Basment` only), where the
// player starts, how many zombies the spawner makes, which objects show or hide, where the key
// is; then it shows `OnWhenLoadingComplete`, which starts the spawner. An index read from the
// store is clamped: below 0 plays level 0, at or past the count shows the kit's "STORY COMPLETE"
// end instead of a level.
//
// AllPastLevels is the other layout: every level reached so far at once (the side story).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace Corventa::Zombie {

// One story level, in play order.
struct Level {
    eng::Vec3 PlayerPostion{};
    eng::Vec3 PlayerRotation{};  // Euler angles, degrees
    int EnemyAmount = 3;
    std::vector<eng::Ref<eng::GameObject>> OnItems;
    std::vector<eng::Ref<eng::GameObject>> OffItems;
    eng::Ref<eng::GameObject> KeyFX;
    eng::Ref<eng::GameObject> Exit;
    BOOST_DESCRIBE_CLASS(Level, (), (PlayerPostion, PlayerRotation, EnemyAmount, OnItems, OffItems, KeyFX, Exit), (), ())
};

// Stored keys of the story.
inline constexpr const char* kZombieLevelKey = "ZombieLevel";
inline constexpr const char* kSideLevelKey = "SideLevel";

// The stored index clamped to 0..count (count means the story is complete). Logs when the stored
// value was out of range.
int StoredZombieLevel(int count);

class ZombieLevelManger : public eng::Component {
public:
    static inline eng::Ref<ZombieLevelManger> _instance;

    bool Test = false;
    int TestLevel = 0;
    eng::Ref<eng::Transform> Player;
    std::vector<Level> levels;
    std::vector<eng::Ref<eng::GameObject>> OnWhenLoadingComplete;
    eng::Ref<eng::GameObject> Level1;
    eng::Ref<eng::GameObject> Basment;
    Level level;             // the level being played
    int levelIndex = -1;     // its index; -1 before the layout or when the story is complete
    bool storyComplete = false;
    std::string storyCompleteTitle = "STORY COMPLETE";

    static ZombieLevelManger* Instance() { return eng::FindInstance(_instance); }

    // Which sections show for a level index.
    static bool ShowsLevel1(int index) { return index <= 8; }
    static bool ShowsBasment(int index) { return index >= 7; }

    // Lays out level `index` (already clamped into the list).
    void LayOut(int index);

    void Awake() override;
    void Start() override;

    BOOST_DESCRIBE_CLASS(ZombieLevelManger, (eng::Component),
                         (Test, TestLevel, Player, levels, OnWhenLoadingComplete, Level1, Basment, levelIndex,
                          storyComplete, storyCompleteTitle),
                         (), ())
};

class AllPastLevels : public eng::Component {
public:
    static inline eng::Ref<AllPastLevels> _instance;

    eng::Ref<ZombieLevelManger> zombieLevelManger;
    eng::Ref<eng::GameObject> Exit;  // the current level's exit
    bool inUse = false;              // this layout was laid out (the key reveals this Exit)

    static AllPastLevels* Instance() { return eng::FindInstance(_instance); }

    void Awake() override;
    void Start() override;

    BOOST_DESCRIBE_CLASS(AllPastLevels, (eng::Component), (zombieLevelManger, inUse), (), ())
};

}  // namespace Corventa::Zombie
