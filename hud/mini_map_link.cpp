/*
 * Connects the map widget on this object to the hub at creation; without a widget or a hub it does
 * nothing.
 */
#include "hud/mini_map_link.h"

#include "core/game_controller.h"
#include "core/mini_map_marker.h"
#include "platform/minimap/minimap.h"

namespace Corventa::MiniMap {

void MiniMapLink::Awake() {
    auto* map = GetComponent<minimap::MiniMap>();
    GameController* hub = GameController::Instance();
    if (!map || !hub) return;
    hub->miniMap = map;
    // Without level data the map keeps its own height.
    if (hub->gameData) map->height = hub->gameData->minMapHeight();
    for (MiniMapMarker* m : eng::World::Get().FindObjectsOfType<MiniMapMarker>())
        if (m->isActiveAndEnabled()) AddMarker(m->gameObject(), m->type);
}

}  // namespace Corventa::MiniMap
