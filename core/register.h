#pragma once
// Registers the game core's components and data assets (hub, sound player, level data, profile).
void RegisterCoreTypes();
