#pragma once
// Registers the zombie story's components (and the kit's); safe to call more than once.
void RegisterZombieStoryTypes();
