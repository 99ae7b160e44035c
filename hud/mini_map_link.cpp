#include "hud/mini_map_link.h"

#include "core/game_controller.h"
#include "enemy/ai.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/time.h"

namespace Corventa::MiniMap {

void MiniMapLink::Awake() {
    auto* map = GetComponent<minimap::MiniMap>();
    GameController* hub = GameController::Instance();
    if (!map || !hub) return;
    hub->miniMap = map;
    if (hub->gameData) map->height = hub->gameData->minMapHeight();
}

void MiniMapMarker::OnEnable() { AddMarker(gameObject(), type); }

void MiniMapMarker::OnDisable() { RemoveMarker(gameObject()); }

void MiniMapLink::Update() {
    if (!trackEnemies || eng::Time::time() < nextScan_) return;
    nextScan_ = eng::Time::time() + 0.25f;
    minimap::MiniMap* map = GetComponent<minimap::MiniMap>();
    if (!map) return;
    for (AI::AI* ai : eng::World::Get().FindObjectsOfType<AI::AI>())
        if (!map->IsTracked(ai->gameObject())) AddMarker(ai->gameObject(), MM_ItemType::Enemy);
}

minimap::MiniMap* LevelMiniMap() {
    GameController* hub = GameController::Instance();
    if (!hub) return nullptr;
    return dynamic_cast<minimap::MiniMap*>(hub->miniMap.get());
}

bool AddMarker(eng::GameObject* go, MM_ItemType type) {
    minimap::MiniMap* map = LevelMiniMap();
    GameController* hub = GameController::Instance();
    if (!map || !go || !hub || !hub->gameData) return false;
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
