#pragma once
// The picture type game records name (icons, reticles, dialog images): the UI toolkit's sprite.
#include "platform/ui/sprite.h"

namespace Corventa {
using Sprite = ui::Sprite;
}  // namespace Corventa
