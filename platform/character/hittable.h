#pragma once
// What the character package's weapons hit. A game component on a collider's object (or on one
// of its parents) implements IHittable; the package never knows the game type behind it.
#include "platform/engine/object.h"

namespace character {

class IHittable {
public:
    virtual ~IHittable() = default;
    // One weapon hit. `damage` in hit points as the weapon deals it (before any body-part
    // multiplier); `attacker` is the shooter's camera transform (may be null for world hazards);
    // `explosion` is true for blast damage; `weaponKind` is the weapon's item-kind number as the
    // game authors it on the weapon (e.g. 58 for the MP5, 52 for grenade blasts).
    virtual void OnWeaponHit(float damage, eng::Transform* attacker, bool explosion, int weaponKind) = 0;
};

// The first IHittable on `go` or one of its parents, or null.
inline IHittable* FindHittable(eng::GameObject* go) {
    for (eng::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (auto* h = t->gameObject()->GetComponent<IHittable>()) return h;
    return nullptr;
}

}  // namespace character
