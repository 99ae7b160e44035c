#pragma once
namespace audio {
// Registers AudioSource and AudioListener and the clip loader (synthesised clips by name).
// Safe to call more than once.
void RegisterAudioTypes();
}  // namespace audio
