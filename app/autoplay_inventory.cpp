// The autopilot and the inventory: it takes whatever a pickup it stands in offers (through the
// pickup panel's slots), and when its health runs low it uses a medkit it carries (the BAG button,
// then the medkit's slot, then Close), or walks to the nearest pickup that holds one.
#include <cmath>

#include "app/autoplay.h"
#include "core/game_controller.h"
#include "inventory/inventory_item.h"
#include "inventory/inventory_system.h"
#include "inventory/pick_up_item.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "player/fps_player.h"

namespace app {

namespace {
constexpr float kLowHealth = 45.f;      // hit points under which it looks after itself
constexpr float kPickupRange = 30.f;    // metres it walks for a medkit

bool Shown(const eng::GameObject* go) { return go && go->activeInHierarchy(); }

eng::GameObject* FirstPanelSlot(Corventa::Inventory::InventorySystem* inv) {
    eng::GameObject* panel = inv->pickUpInventoryObj.get();
    if (!Shown(panel)) return nullptr;
    for (eng::Transform* ch : panel->transform()->children()) {
        eng::GameObject* go = ch->gameObject();
        auto* slot = go->GetComponent<Corventa::Inventory::InventoryItem>();
        if (Shown(go) && !go->isDestroying() && slot && !slot->spent()) return go;
    }
    return nullptr;
}
}  // namespace

bool Autopilot::Inventory() {
    using Corventa::Generic::InventoryType;
    using namespace Corventa::Inventory;
    auto* hub = Corventa::GameController::Instance();
    FPSPlayer* player = hub ? hub->fpsPlayer.get() : nullptr;
    InventorySystem* inv = InventorySystem::Instance();
    if (!player || !inv || !inv->inventoryDetail || player->isDead || player->isDialog) return false;
    Details* med = inv->inventoryDetail->getCurrentDetail(InventoryType::Health);
    const bool hurt = player->hitPoints < kLowHealth;
    const bool medkit = med && med->amount > 0 && med->inventoryItem;

    if (inv->IsInventoryShown()) {
        ReleaseAll();
        if (hurt && medkit) {
            if (Click(med->inventoryItem->gameObject()))
                eng::Log::Infof("autopilot: used a medkit at %.0f health", player->hitPoints);
        }
        else if (eng::Transform* close = inv->playerInventoryObj->transform()->Find("Close")) Click(close->gameObject());
        return true;
    }
    if (eng::GameObject* slot = FirstPanelSlot(inv)) {
        ReleaseAll();
        if (Click(slot)) eng::Log::Infof("autopilot: picked %s", slot->name.c_str());
        return true;
    }
    if (!hurt) return false;
    if (medkit) {
        ReleaseAll();
        Click(inv->ivButton.get());
        return true;
    }

    // No medkit: walk to the nearest pickup that holds one.
    eng::GameObject* camObj = player->mainCamObj.get();
    if (!camObj) return false;
    const eng::Vec3 me = player->transform()->position();
    PickUpItem* best = nullptr;
    float bestDist = kPickupRange;
    for (PickUpItem* p : eng::World::Get().FindObjectsOfType<PickUpItem>()) {
        bool hasMedkit = false;
        for (InventoryType t : p->pickUpItems) hasMedkit = hasMedkit || t == InventoryType::Health;
        const float d = (p->transform()->position() - me).Magnitude();
        if (hasMedkit && d < bestDist) {
            best = p;
            bestDist = d;
        }
    }
    if (!best) return false;
    eng::Transform* cam = camObj->transform();
    const eng::Vec3 to = best->transform()->position() - me;
    const eng::Vec3 fwd = cam->forward();
    const float yawErr = eng::mathf::DeltaAngle(std::atan2(fwd.x, fwd.z) * eng::kRad2Deg,
                                                std::atan2(to.x, to.z) * eng::kRad2Deg);
    const float pitch = std::atan2(fwd.y, std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z)) * eng::kRad2Deg;
    SetFire(false);
    Look(yawErr, -pitch);
    Walk(std::fabs(yawErr) < 35.f ? 1.f : 0.f, 0.f);
    return true;
}

}  // namespace app
