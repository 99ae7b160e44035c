/*
 * Turns the player's trigger events into calls on the thing touched. Entry and exit share
 * CollisionAction, and its flag is handed on, so one call serves both arriving and leaving. The
 * touched object's layer picks the case, and the component that answers is looked up from that
 * object through its parents.
 */
#include "inventory/collision_detector.h"

#include "core/contact_button.h"
#include "core/game_controller.h"
#include "hud/rfps_ui_controller.h"
#include "inventory/pick_up_item.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "player/input_control.h"

namespace Corventa::Inventory {

namespace {
template <class T>
T* OnObjectOrParent(eng::GameObject* go) {
    return go ? go->GetComponentInParent<T>() : nullptr;
}
}  // namespace

void CollisionDetector::OnTriggerEnter(eng::Collider* other) {
    if (other) CollisionAction(other->gameObject(), true);
}

void CollisionDetector::OnTriggerExit(eng::Collider* other) {
    if (other) CollisionAction(other->gameObject(), false);
}

void CollisionDetector::CollisionAction(eng::GameObject* actionObject, bool action) {
    if (!actionObject) return;
    eng::Log::Info("trigger" + std::to_string(actionObject->layer));
    GameController* gc = GameController::Instance();
    // Runs before the layer is examined, so layers with no case below count too. The input control
    // is called directly only when there is no HUD.
    if (action && gc)
        if (InputControl* in = gc->inputControl.get(); in && in->sprintHold) {
            if (RFPSUIController* hud = gc->uiController.get()) hud->OnSprintButtonClick();
            else in->Sprint();
        }
    switch (actionObject->layer) {
        case kPlantingLayer:
            if (auto* b = OnObjectOrParent<IContactButton>(actionObject)) {
                // The cast crosses from the interface to the component side and gives null if the
                // object is not a component; ShowButton is called either way.
                bombPoint = dynamic_cast<eng::Component*>(b);
                b->ShowButton(action);
            }
            break;
        case kPickupLayer:
            if (auto* p = OnObjectOrParent<PickUpItem>(actionObject)) {
                // Set on exit as well, so the reference stays after the player has left the
                // pickup.
                pickUpScript = p;
                p->PickUpItemUI(action);
            }
            break;
        case kDoorLayer:
            if (auto* door = OnObjectOrParent<IContactButton>(actionObject)) {
                keySytem = dynamic_cast<eng::Component*>(door);
                door->ShowButton(action);
            } else if (actionObject->name == "Pool" && action && gc) {
                // The hazard fails the level when it is touched, not again when it is left.
                gc->OnGameFailed();
            }
            break;
        default: eng::Log::Info("Default"); break;
    }
}

}  // namespace Corventa::Inventory
