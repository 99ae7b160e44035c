#pragma once
// Registers every component and asset type of every module, once. The app calls it at start-up;
// whole-flow tests call it in their fixtures.
namespace app {
void RegisterAllTypes();
}
