/*
 * Looks up mission icons by index and mini-map settings by kind, logging an error and returning
 * null on a miss.
 */
#include "core/game_data.h"

#include "platform/engine/log.h"

namespace Corventa::Controller {

Sprite* GameData::getMissionIcon(int id) const {
    if (id < 0 || size_t(id) >= _mission.icons.size()) {
        eng::Log::Error("GameData has no mission icon " + std::to_string(id));
        return nullptr;
    }
    return _mission.icons[size_t(id)];
}

// The result points into mm_Items, so it must not be kept across a change to that vector.
const MM_Item* GameData::GetMiniMapItem(MiniMap::MM_ItemType type) const {
    for (const MM_Item& it : minMap.mm_Items)
        if (it.Type == type) return &it;
    eng::Log::Error(eng::EnumName(type) + " Add Item Data .......GameData.");
    return nullptr;
}

void GameData::NameItems() {
    for (MM_Item& it : minMap.mm_Items) it.name = eng::EnumName(it.Type);
}

}  // namespace Corventa::Controller
