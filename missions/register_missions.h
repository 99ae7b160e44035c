#pragma once
// Registers the mission handler, the mission panel, bomb planting, the live bombs and hostages.
void RegisterMissionKindTypes();
