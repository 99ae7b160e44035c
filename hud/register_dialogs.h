#pragma once
// Registers the dialog, fader, value display and typewriter components.
void RegisterHudDialogTypes();
