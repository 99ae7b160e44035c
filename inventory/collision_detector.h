#pragma once
// The player's contact sensor: routes the player's trigger entries and exits by the other
// object's layer: 29 bomb planting points and planted bombs, 30 pickups, 31 key doors and the
// hazard named "Pool" (which fails the level once, on entry). Entering any trigger while
// sprinting stops the sprint.
#include <boost/describe.hpp>

#include "platform/engine/object.h"

namespace Corventa { class IContactButton; }

namespace Corventa::Inventory {

class PickUpItem;

class CollisionDetector : public eng::Component {
public:
    static constexpr int kPlantingLayer = 29;
    static constexpr int kPickupLayer = 30;
    static constexpr int kDoorLayer = 31;

    eng::Ref<PickUpItem> pickUpScript;     // the last pickup met
    eng::Ref<eng::Component> keySytem;     // the last key door met
    eng::Ref<eng::Component> bombPoint;    // the last planting point or planted bomb met

    void CollisionAction(eng::GameObject* actionObject, bool action);

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    BOOST_DESCRIBE_CLASS(CollisionDetector, (), (pickUpScript), (), ())
};

}  // namespace Corventa::Inventory
