#pragma once
// The autopilot's zombie story: in a zombie level it plays as a player would, through the
// controls only (the aim area's drag, the stick, the fire button): it shoots zombies in sight,
// walks the navigation mesh to the key it sees on the radar, then to the exit, and presses
// "NEXT LEVEL" on the finish panel. It stops ("completed") after kZombieLevelsPerRun levels of
// this run or at the end of the story, "failed" when the player dies.
//
// In the main menu, with CORVENTA_AUTOPILOT_MENU=Zombies in the environment, it opens the zombie
// panel and presses its story button.
#include <cstdint>

#include <nlohmann/json.hpp>

namespace app {

inline constexpr int kZombieLevelsPerRun = 3;

// Once per frame before the world steps; true when it handled the frame (a zombie level, or the
// zombie panel in the menu), so the wave autopilot stays out of it.
bool TickZombieAutopilot(uint64_t tick);
// Adds the zombie run's figures (and its result) to an autopilot report, when it played one.
void FillZombieReport(nlohmann::json& report);

}  // namespace app
