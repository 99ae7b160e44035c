#pragma once
// A level object's mini-map marker (MiniMapMarker), and the calls that put any object on the
// level's map with the look the level data gives its kind, in the player's colour palette.
// Prefabs carry their own marker (the enemy soldier, the player's camera rig), so nothing scans
// the level for them.
#include <boost/describe.hpp>

#include "core/enums.h"
#include "platform/engine/object.h"
#include "platform/minimap/minimap.h"

namespace Corventa::MiniMap {

// Shows its object on the level's mini map as `type` while it is enabled. A marker enabled
// before the map exists is added when the map registers (MiniMapLink).
class MiniMapMarker : public eng::Component {
public:
    MM_ItemType type = MM_ItemType::Enemy;
    void OnEnable() override;
    void OnDisable() override;
    BOOST_DESCRIBE_CLASS(MiniMapMarker, (eng::Component), (type), (), ())
};

// The level's mini map (the hub's), or null.
minimap::MiniMap* LevelMiniMap();
// Shows `go` on the level's map as `type` (once: an object already shown keeps its marker). The
// player's marker also becomes the map's centre when the map has none. False when there is no
// map or the kind has no settings in the level data (the lookup logs which).
bool AddMarker(eng::GameObject* go, MM_ItemType type);
bool RemoveMarker(eng::GameObject* go);
// Gives every marker on the level's map its kind's look again, in the current palette
// (Accessibility::CurrentPalette), and places them at once.
void RestyleMarkers();

}  // namespace Corventa::MiniMap
