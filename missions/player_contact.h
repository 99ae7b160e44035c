#pragma once
// Whether a collider that touched a mission object's trigger belongs to the player: the
// collider's object or one above it is tagged "Player".
#include "platform/physics/collider.h"

namespace Corventa::Mission {

inline bool IsPlayer(eng::Collider* c) {
    if (!c) return false;
    for (eng::Transform* t = c->transform(); t; t = t->parent())
        if (t->gameObject()->CompareTag("Player")) return true;
    return false;
}

}  // namespace Corventa::Mission
