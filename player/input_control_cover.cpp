// The cover-path movement of the input controller. Free-walking levels never start a path, so
// until the cover path is built these requests only log.
#include "player/input_control.h"

#include "platform/engine/log.h"

void InputControl::StartPath() { eng::Log::Info("cover path: no path in this level"); }
void InputControl::NextDestination() { eng::Log::Info("cover path: no next cover"); }
void InputControl::LeftDestination() {}
void InputControl::RightDestination() {}
