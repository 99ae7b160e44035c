#pragma once
// Places the selected level of the campaign into the Gameplay scene. Sits on the scene's "Level"
// object (after the player in file order, so the level's parts find the player when they wake).
// On creation it reads Globals::currentLevelNumber, builds that level's layout with its
// overrides under its own object, tells the hub which level runs and starts the level's counters
// in the level data (bombs and key reset, the level's bombs and kits handed out).
//
// A number outside the campaign plays level 1 (logged); a layout that does not build is logged
// with its file and the scene stays without it.
#include <boost/describe.hpp>

#include "core/level_data.h"
#include "platform/engine/object.h"

namespace Corventa {

class LevelLoader : public eng::Component {
public:
    int32_t loadedLevel = 0;  // the 1-based number placed, 0 before
    eng::Ref<eng::GameObject> layoutObject;

    // Builds a level's layout copy under `parent` (null: top level), not yet in the world.
    // Throws eng::ContentError naming the campaign, the level and the problem.
    static eng::GameObject* BuildLayout(const LevelData& level, int number, eng::Transform* parent);

    void Awake() override;

    BOOST_DESCRIBE_CLASS(LevelLoader, (eng::Component), (loadedLevel, layoutObject), (), ())
};

}  // namespace Corventa
