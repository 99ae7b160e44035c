#pragma once
// Registers the level objects shared by the campaign and the zombie story (key doors, game
// areas); safe to call more than once.
void RegisterLevelObjectTypes();
