#pragma once
// Registers the menu module's components.
void RegisterMenuTypes();
