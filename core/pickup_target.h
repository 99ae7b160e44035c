#pragma once
// A world pickup as the player's aiming helpers see it when the reach ray meets it: the reticle
// it asks for, whether anything is left in it, and whether it offers a weapon the player owns
// none of (then the swap reticle shows when every weapon slot is taken).
#include "core/sprite.h"

namespace Corventa {

class IPickupTarget {
public:
    virtual ~IPickupTarget() = default;
    virtual Sprite* OwnReticle() const = 0;  // may be null
    virtual bool NothingLeft() const = 0;
    virtual bool OffersUnownedWeapon() const = 0;
};

}  // namespace Corventa
