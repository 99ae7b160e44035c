#pragma once
// Applies the player's options that act on the engine rather than on one component: the
// graphics preset (the renderer's quality level, the engine's, and the profile's graphics
// setting, so the menu's drop-down shows the same), vsync and the frame-rate cap (the open
// window). Install once at start, after the window opens; from then on every
// GameOptions::Save() that changes one of them applies it. The look, the HUD and the sky diver
// read their own options.
//
// A value given on the command line (--preset, --no-vsync, --fps-cap) holds for the run instead
// of the stored one, until the player picks another value on the options screen or in the menu.
#include "core/game_options.h"

namespace Corventa {

struct OptionOverrides {
    int preset = -1;   // 0 low, 1 medium, 2 high; -1: the stored preset
    int vsync = -1;    // 0 off, 1 on; -1: the stored setting
    int fpsCap = -1;   // frames per second, 0 none; -1: the stored cap
};

// The stored graphics preset: the options' own, else (saves from before the options had a key)
// the profile's graphics setting, else the default.
int StoredGraphicsPreset();

// Applies the stored options (or the overrides) now and follows every save. Installing again
// replaces the earlier installation (tests).
void InstallOptionAppliers(const OptionOverrides& overrides = {});
// Stops following saves (tests).
void UninstallOptionAppliers();

}  // namespace Corventa
