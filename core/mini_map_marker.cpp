/*
 * Puts level objects on the hub's mini map and takes them off again. A MiniMapMarker does this for
 * its own object as it is enabled and disabled; other code can call AddMarker and RemoveMarker
 * directly. Both the first look and a later restyle come from StyleOf, which joins the level
 * data's settings for a kind with the current palette.
 */
#include "core/mini_map_marker.h"

#include "core/accessibility.h"
#include "core/colour_palette.h"
#include "core/game_controller.h"
#include "core/interfaces.h"

namespace Corventa::MiniMap {

void MiniMapMarker::OnEnable() { AddMarker(gameObject(), type); }

void MiniMapMarker::OnDisable() { RemoveMarker(gameObject()); }

minimap::MiniMap* LevelMiniMap() {
    GameController* hub = GameController::Instance();
    if (!hub) return nullptr;
    // The cast gives null both when the hub has no map and when its map is of another type.
    return dynamic_cast<minimap::MiniMap*>(hub->miniMap.get());
}

namespace {
// The kind's look from the level data, in the player's palette.
minimap::MarkerStyle StyleOf(const Controller::MM_Item& item, MM_ItemType type) {
    minimap::MarkerStyle style;
    style.icon = HudSprite(item.Icon);
    style.color = Palette::Colour(Accessibility::CurrentPalette(), Palette::MarkerRole(type), item.IconColor);
    style.size = item.Size;
    style.info = item.Info;
    style.graphic = item.GraphicPrefab;
    return style;
}
}  // namespace

bool AddMarker(eng::GameObject* go, MM_ItemType type) {
    minimap::MiniMap* map = LevelMiniMap();
    GameController* hub = GameController::Instance();
    if (!map || !go || !hub || !hub->gameData) return false;
    if (map->IsTracked(go)) return true;
    const Controller::MM_Item* item = hub->gameData->GetMiniMapItem(type);
    if (!item) return false;
    // The kind is stored as a plain int with the item; RestyleMarkers casts it back to find the
    // settings again.
    map->AddItem(go, int(type), StyleOf(*item, type));
    if (type == MM_ItemType::Player && !map->target) map->target = go->transform();
    return true;
}

void RestyleMarkers() {
    minimap::MiniMap* map = LevelMiniMap();
    GameController* hub = GameController::Instance();
    if (!map || !hub || !hub->gameData) return;
    // AddItem of a tracked object only updates its entry; copy the list anyway, it is short.
    std::vector<std::pair<eng::GameObject*, int>> tracked;
    for (const minimap::MiniMap::Item& it : map->items())
        if (eng::GameObject* go = it.object.get()) tracked.push_back({go, it.kind});
    for (auto [go, kind] : tracked) {
        auto type = MM_ItemType(kind);
        // A kind without settings keeps the look it had.
        if (const Controller::MM_Item* item = hub->gameData->GetMiniMapItem(type))
            map->AddItem(go, kind, StyleOf(*item, type));
    }
    map->Refresh();
}

bool RemoveMarker(eng::GameObject* go) {
    minimap::MiniMap* map = LevelMiniMap();
    return map && map->RemoveItem(go);
}

}  // namespace Corventa::MiniMap
