#pragma once
// Registers the missions module's components.
void RegisterMissionsTypes();
