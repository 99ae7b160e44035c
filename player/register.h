#pragma once
// Registers the player's components (vitals, input, look, aim area, camera and movement helpers).
void RegisterPlayerTypes();
