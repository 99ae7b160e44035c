#pragma once
// Registers the store module's components (store, daily spin, statistics and achievements).
void RegisterStoreTypes();
