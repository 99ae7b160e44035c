#pragma once
// Registers WavesHandler and ShadowObject for scenes and prefabs.
void RegisterWavesTypes();
