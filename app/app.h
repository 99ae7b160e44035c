#pragma once
// The corventa front end: parses the command line and runs the game in a window, headless, a
// scenario, a benchmark or a content check.
namespace app {
int Main(int argc, char** argv);
}
