#pragma once
// An enemy the player's knife can strike from behind: the player's aiming helpers ask it while it
// is in reach, and a melee hit while that holds is a backstab.
#include "platform/engine/math.h"

namespace Corventa {

class IBackstabTarget {
public:
    virtual ~IBackstabTarget() = default;
    // Alive, and `attacker` (world position) stands behind it.
    virtual bool CanBeBackstabbed(eng::Vec3 attacker) const = 0;
};

}  // namespace Corventa
