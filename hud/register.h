#pragma once
// Registers the HUD module's components (the HUD controller, the start briefing, the button
// bindings, the mini-map link, and the dialogs, fader and value displays).
void RegisterHudTypes();
