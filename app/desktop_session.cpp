/*
 * Checks the environment for a display and records quit signals. The handler only stores the
 * signal's number in gSignal, and QuitSignalled and QuitSignal read it back later from ordinary
 * code.
 */
#include "app/desktop_session.h"

#include <csignal>
#include <cstdlib>

namespace app {

namespace {
// Written inside a signal handler, hence volatile sig_atomic_t; 0 can mean "none yet" because no
// signal has that number.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnQuitSignal(int sig) { gSignal = sig; }

bool Set(const char* name) {
    // A variable that is set but empty counts as unset.
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool DisplayAvailable(std::string& why) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return true;
    why = "no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset): run it from a desktop "
          "session, or over SSH with X forwarding (ssh -X), or use --headless";
    return false;
}

void InstallQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool QuitSignalled() { return gSignal != 0; }
int QuitSignal() { return int(gSignal); }

}  // namespace app
