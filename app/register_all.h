#pragma once
// Registers every component and asset type of every module, once, and installs the platform's
// systems into a world in the order the frame needs them. The app calls both at start-up;
// whole-flow tests call them in their fixtures.
namespace eng { class World; }

namespace app {
void RegisterAllTypes();
// Input, UI events, physics, navigation, audio and tweens, in that order. The renderer comes
// last (the front end adds it: a window, or a headless one), so the UI fills its draw list
// before the renderer draws it.
void InstallAllSystems(eng::World& world);
}  // namespace app
