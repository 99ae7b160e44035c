#pragma once
// The campaign: the levels of the game in order, as data (content/assets/Campaign.json).
//
// Every level plays in the one "Gameplay" scene, which holds what all levels share (player, HUD,
// hub, pool, sound player). Its "Level" object carries a LevelLoader that, while the scene loads,
// places the selected level's layout prefab (ground pieces, markers, waves, missions, pickups)
// into the scene with the level's overrides applied, before navigation is baked. The selected
// level is Globals::currentLevelNumber (1-based); replaying reloads "Gameplay" at the same one.
//
//   {"type": "Campaign", "fields": {"levels": [
//     {"name": "Town Square", "kind": "Waves", "layout": "LevelTownWaves",
//      "killTargetMin": 5, "killTargetMax": 9,
//      "overrides": {"Waves:WavesHandler.waveEnemy": {"maxEnemy": 12}}},
//     {"name": "Demolition", "kind": "Missions", "layout": "LevelDemolition",
//      "startBombs": 1, "killTargetMin": 0, "killTargetMax": 0}]}}
//
// Overrides use the scene format's prefab-override keys ("Child/Path:Component.field"), relative
// to the layout's root. A kill target of 0 means the waves do not end the level (mission levels
// end when every mission is done).
#include <string>
#include <vector>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/reflect.h"

namespace eng {
// Raw JSON kept as written (a level's overrides); checked when the layout is built.
template <>
struct ValueIO<nlohmann::json> {
    static void Read(const nlohmann::json& j, nlohmann::json& out, LoadContext&) { out = j; }
    static nlohmann::json Write(const nlohmann::json& v) { return v; }
};
}  // namespace eng

namespace Corventa {

// How a level is won. SkyDive: the dive from the plane, then the waves on foot. CoverPath and
// Zombie are reserved for the level kinds to come; the campaign refuses them until they exist.
enum class LevelKind : int32_t { Waves = 0, Missions = 1, SkyDive = 2, CoverPath = 3, Zombie = 4 };
BOOST_DESCRIBE_ENUM(LevelKind, Waves, Missions, SkyDive, CoverPath, Zombie)

struct LevelData {
    std::string name;                  // shown in the briefing and the report
    LevelKind kind = LevelKind::Waves;
    eng::Prefab* layout = nullptr;     // placed into Gameplay at load
    nlohmann::json overrides = nlohmann::json::object();  // applied to the layout copy
    int32_t killTargetMin = 5;         // the briefing draws the kill target in [min, max]
    int32_t killTargetMax = 9;         // 0..50; 0 and 0: no kill target
    int32_t startBombs = 0;            // bombs the level hands out at its start
    int32_t startDefuseKits = 0;       // the player holds at least this many kits in the level
    std::string briefing;              // the briefing's story text; empty keeps the default
    BOOST_DESCRIBE_CLASS(LevelData, (), (name, kind, layout, overrides, killTargetMin, killTargetMax, startBombs,
                                         startDefuseKits, briefing), (), ())
};

class Campaign : public eng::Asset {
public:
    std::vector<LevelData> levels;

    int Count() const { return int(levels.size()); }
    // The level of a 1-based number; null out of range.
    const LevelData* Level(int number) const {
        return number >= 1 && number <= Count() ? &levels[size_t(number - 1)] : nullptr;
    }
    // The shared campaign asset ("Campaign"), or null (logged) when it cannot be read.
    static const Campaign* Get();
    // How many levels the campaign file lists, without building the campaign: that reads every
    // level's layout, which a start at the menu does not need (the level being played reads it).
    // 0 (logged) when the file cannot be read.
    static int LevelCount();

    BOOST_DESCRIBE_CLASS(Campaign, (), (levels), (), ())
};

// Every problem of the campaign asset and its layouts, one line each naming the file and the
// level: unknown or reserved kinds, missing layouts, bad kill targets, overrides that do not
// apply, layouts without what their kind needs (a WavesHandler, a MissionHandler).
std::vector<std::string> CheckCampaign();

}  // namespace Corventa
