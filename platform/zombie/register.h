#pragma once
namespace zombie {
// Registers the kit's components (zombie, health bars, radar, game manager, crosshair); safe to
// call more than once.
void RegisterZombieKitTypes();
}  // namespace zombie
