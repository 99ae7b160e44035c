#pragma once
namespace character {
// Registers the package's components (walker, rig, sights, fader, pain overlay, weapons, model).
// Safe to call more than once.
void RegisterCharacterTypes();
}  // namespace character
