#include "core/mini_map_marker.h"

#include "core/game_controller.h"
#include "core/interfaces.h"

namespace Corventa::MiniMap {

void MiniMapMarker::OnEnable() { AddMarker(gameObject(), type); }

void MiniMapMarker::OnDisable() { RemoveMarker(gameObject()); }

minimap::MiniMap* LevelMiniMap() {
    GameController* hub = GameController::Instance();
    if (!hub) return nullptr;
    return dynamic_cast<minimap::MiniMap*>(hub->miniMap.get());
}

bool AddMarker(eng::GameObject* go, MM_ItemType type) {
    minimap::MiniMap* map = LevelMiniMap();
    GameController* hub = GameController::Instance();
    if (!map || !go || !hub || !hub->gameData) return false;
    if (map->IsTracked(go)) return true;
    const Controller::MM_Item* item = hub->gameData->GetMiniMapItem(type);
    if (!item) return false;
    minimap::MarkerStyle style;
    style.icon = HudSprite(item->Icon);
    style.color = item->IconColor;
    style.size = item->Size;
    style.info = item->Info;
    style.graphic = item->GraphicPrefab;
    map->AddItem(go, int(type), style);
    if (type == MM_ItemType::Player && !map->target) map->target = go->transform();
    return true;
}

bool RemoveMarker(eng::GameObject* go) {
    minimap::MiniMap* map = LevelMiniMap();
    return map && map->RemoveItem(go);
}

}  // namespace Corventa::MiniMap
