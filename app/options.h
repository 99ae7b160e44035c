#pragma once
// Command-line options of the corventa executable.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The game's version, as --version prints it.
inline constexpr const char* kVersion = "0.16.0";

struct Options {
    bool help = false;
    bool version = false;        // print the version and exit
    bool headless = false;
    std::string scene;           // name or build number; "" = the start scene (0)
    std::optional<int> level;    // campaign level played in Gameplay (1-based)
    std::optional<int> frames;   // run this many frames, then stop
    std::optional<double> seconds;  // or this much game time
    std::optional<double> maxRealSeconds;  // headless: real-time limit (default 600 s)
    unsigned long long seed = 1;
    std::string report;          // JSON report path, "-" = stdout
    std::string scenario;        // steps to run against the live scene
    bool autoplay = false;
    bool soak = false;           // autoplay on and on (replaying), sampling memory
    std::string bench;           // workload name
    std::string screenshot;      // PNG path
    bool checkContent = false;
    bool dumpTree = false;
    std::string contentDir;
    std::string dataDir;
    bool fullscreen = false;     // --windowed wins over it
    bool vsync = true;
    int fpsCap = 0;
    bool vsyncFlag = false, fpsCapFlag = false;  // given on the command line: beat the stored options
    int width = 1280, height = 720;
    bool verbose = false;
    uint64_t monkeyEvents = 0;   // random input events to send (0 = no monkey), seeded by `seed`
    std::string preset;          // graphics preset: low, medium, high ("" = the stored one)
    std::string catalogue;          // more-games catalogue address instead of the content's
    bool allowLoopbackHttp = false; // tests: plain http to 127.0.0.1 only
};

// Parses argv; on a bad flag returns nullopt and fills `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* HelpText();

}  // namespace app
