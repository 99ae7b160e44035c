#pragma once
// The game's own sounds, synthesised from oscillators and seeded noise (deterministic: the same
// name always gives the same samples). eng::Assets::Get<audio::AudioClip>(name) makes them on
// first use once RegisterAudioTypes() has run.
//
// Names:
//   gunshots    "pistol_shot" "shotgun_shot" "smg_shot" "rifle_shot" "sniper_shot" "rocket_fire"
//   weapons     "reload" "empty_click" "knife_swing" "grenade_pin"
//   bomb        "beep" "fast_beep" "explosion" "bomb_key"
//   player      "pain" "pain_big" "pain_drown" "death" "death_drown" "footstep" "footstep2" "jump"
//               "land" "heartbeat" "hit_marker" "bullet_time_enter" "bullet_time_exit"
//   enemy       "enemy_hit" "enemy_death" "zombie_growl" "zombie_attack"
//   ui          "ui_click" "pickup" "start_game" "coins" "level_complete" "level_fail" "warning"
//               "cover" "next" "slide"
//   world       "siren" "parachute_wind" "plane_engine" "door_open"
//   music       "music_menu" "music_gameplay"   (loopable: end joins start)
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace audio {

constexpr int kSynthRate = 22050;  // samples per second of every synthesised clip

// Every name Synthesize knows.
const std::vector<std::string>& SynthClipNames();
// A new clip for `name`, or nullptr when the name is unknown.
std::unique_ptr<AudioClip> Synthesize(const std::string& name);

}  // namespace audio
