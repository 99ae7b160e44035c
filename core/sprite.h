#pragma once
// The picture type game records name (icons, reticles, dialog images): the UI toolkit's sprite,
// and HudSprite, which gives the sprite widgets draw for a game record's sprite.
#include "platform/ui/sprite.h"

namespace Corventa {
using Sprite = ui::Sprite;
}  // namespace Corventa

// The HUD's sprite for a game sprite: the UI sprite of the same name (null for null).
inline ui::Sprite* HudSprite(Corventa::Sprite* s) { return s ? ui::sprites::Get(s->name) : nullptr; }
