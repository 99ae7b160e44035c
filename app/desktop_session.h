#pragma once
// What a desktop run needs from the session around it: a display to open the window on, and
// SIGINT/SIGTERM turned into a clean quit (the run loop ends, the store is written and closed).
#include <string>

namespace app {

// True when a window can be opened: X11 ($DISPLAY) or Wayland ($WAYLAND_DISPLAY) is set. Else
// `why` says so in a sentence for the player (over SSH the game would otherwise look hung).
bool DisplayAvailable(std::string& why);

// From here on SIGINT and SIGTERM ask the run loop to stop instead of killing the process.
void InstallQuitSignals();
// A quit signal arrived (and which, for the log); the loop polls it once a frame.
bool QuitSignalled();
int QuitSignal();

}  // namespace app
