#pragma once
// Registers the sky-diving module's components.
void RegisterSkydivingTypes();
