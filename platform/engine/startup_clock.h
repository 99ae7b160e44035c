#pragma once
// Where a start goes: named moments in milliseconds since the process began (its static
// initialisation), recorded once each on the way to the first frame, for the log and the run
// report. Main thread only; a handful of marks, never on a frame's path once the game runs.
#include <string>
#include <utility>
#include <vector>

namespace eng {

class StartupClock {
public:
    // Milliseconds since the process began.
    static double SinceStartMs();
    // Records that `phase` ended now. A phase already marked keeps its first time, so code on a
    // path taken again (a second scene load) can mark without checking.
    static void Mark(const char* phase);
    // The marks in the order they were made.
    static const std::vector<std::pair<std::string, double>>& Marks();
    static void Clear();  // tests
};

}  // namespace eng
