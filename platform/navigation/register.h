#pragma once
// Registers NavMeshAgent for scenes and prefabs. Safe to call more than once.
namespace nav {
void RegisterNavigationTypes();
}
