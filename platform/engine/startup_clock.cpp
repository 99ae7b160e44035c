/*
 * Keeps a list of named start-up phases with the milliseconds from process start at which each was
 * first marked, logging each as it is added.
 */
#include "platform/engine/startup_clock.h"

#include <chrono>

#include "platform/engine/log.h"

namespace eng {

namespace {
// Taken during static initialisation, before main.
const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();

std::vector<std::pair<std::string, double>>& Store() {
    static std::vector<std::pair<std::string, double>> v;
    return v;
}
}  // namespace

double StartupClock::SinceStartMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProcessStart).count();
}

void StartupClock::Mark(const char* phase) {
    auto& v = Store();
    // A repeated phase keeps its first time and logs nothing.
    for (auto& m : v)
        if (m.first == phase) return;
    double ms = SinceStartMs();
    v.emplace_back(phase, ms);
    Log::Infof("start-up: %s at %.1f ms", phase, ms);
}

// Returns the live list, so a later Mark may invalidate iterators into it.
const std::vector<std::pair<std::string, double>>& StartupClock::Marks() { return Store(); }

// Names can be marked again afterwards, still timed from process start.
void StartupClock::Clear() { Store().clear(); }

}  // namespace eng
