#pragma once
// The game's side of the mini map: the level's map registers in the hub, and level objects get
// a marker by their kind, with the look the level data gives that kind.
#include <boost/describe.hpp>

#include "core/enums.h"
#include "platform/engine/object.h"
#include "platform/minimap/minimap.h"

namespace Corventa::MiniMap {

// Beside the mini-map widget: on creation it registers that map as the hub's miniMap and takes
// the view height from the level data. With `trackEnemies` it also marks every enemy soldier
// that comes into the level (checked four times a second), like a radar.
class MiniMapLink : public eng::Component {
public:
    bool trackEnemies = true;
    void Awake() override;
    void Update() override;
    BOOST_DESCRIBE_CLASS(MiniMapLink, (eng::Component), (trackEnemies), (), ())

private:
    float nextScan_ = 0.f;
};

// Put on a level object (an enemy template, a pickup) to show it on the mini map while it is
// enabled.
class MiniMapMarker : public eng::Component {
public:
    MM_ItemType type = MM_ItemType::Enemy;
    void OnEnable() override;
    void OnDisable() override;
    BOOST_DESCRIBE_CLASS(MiniMapMarker, (eng::Component), (type), (), ())
};

// The level's mini map (the hub's), or null.
minimap::MiniMap* LevelMiniMap();
// Shows `go` on the level's map as `type`. The player's marker also becomes the map's centre
// when the map has none. False when there is no map or the kind has no settings in the level
// data (the lookup logs which).
bool AddMarker(eng::GameObject* go, MM_ItemType type);
bool RemoveMarker(eng::GameObject* go);

}  // namespace Corventa::MiniMap
