#pragma once
// Registers the more-games catalogue's components.
void RegisterCrossPromoTypes();
