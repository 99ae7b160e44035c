#include "app/options.h"

#include <cstdlib>
#include <string_view>

namespace app {

const char* HelpText() {
    return R"(corventa - a military shooter

Usage: corventa [options]

Play:
  (no options)              open the game window at the start scene
  --scene NAME|NUMBER       start at this scene (name or build number)
  --fullscreen              start fullscreen (F11 toggles)
  --no-vsync                do not wait for the display's refresh
  --fps-cap N               limit frames per second
  --width W --height H      window size (default 1280x720)
  --autoplay                let the built-in autopilot play
  --soak                    autoplay replaying level after level (with --seconds), sampling memory

Headless and tests:
  --headless                no window; fixed 1/60 s frame step
  --frames N | --seconds S  stop after N frames or S seconds of game time
  --seed N                  seed of the random source (default 1)
  --report FILE|-           write a JSON report at the end
  --scenario FILE           run a script of steps against the live scene
  --dump-tree               print the object paths of --scene and exit
  --check-content           validate every file in content/ and exit
  --screenshot FILE         render --frames N (default 30) frames and save a PNG
  --bench NAME              run a benchmark workload (waves-N, soldiers-N, zombies-N, render, render-gameplay)

Files:
  --content DIR             content folder (default: the one built in)
  --data-dir DIR            the player's data folder (settings, logs, caches)
  --verbose                 echo every log line to stderr
  --help                    this text
)";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* flag, double& out) -> bool {
            const char* v = value(flag);
            if (!v) return false;
            char* end = nullptr;
            out = std::strtod(v, &end);
            if (!end || *end || end == v) {
                error = std::string(flag) + " needs a number, got \"" + v + "\"";
                return false;
            }
            return true;
        };
        double d = 0;
        const char* v = nullptr;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--scene") { if (!(v = value("--scene"))) return std::nullopt; o.scene = v; }
        else if (a == "--frames") { if (!number("--frames", d) || d < 0) { if (error.empty()) error = "--frames must be >= 0"; return std::nullopt; } o.frames = int(d); }
        else if (a == "--seconds") { if (!number("--seconds", d) || d < 0) { if (error.empty()) error = "--seconds must be >= 0"; return std::nullopt; } o.seconds = d; }
        else if (a == "--seed") { if (!number("--seed", d)) return std::nullopt; o.seed = (unsigned long long)d; }
        else if (a == "--report") { if (!(v = value("--report"))) return std::nullopt; o.report = v; }
        else if (a == "--scenario") { if (!(v = value("--scenario"))) return std::nullopt; o.scenario = v; }
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--soak") { o.soak = true; o.autoplay = true; }
        else if (a == "--bench") { if (!(v = value("--bench"))) return std::nullopt; o.bench = v; }
        else if (a == "--screenshot") { if (!(v = value("--screenshot"))) return std::nullopt; o.screenshot = v; }
        else if (a == "--check-content") o.checkContent = true;
        else if (a == "--dump-tree") o.dumpTree = true;
        else if (a == "--content") { if (!(v = value("--content"))) return std::nullopt; o.contentDir = v; }
        else if (a == "--data-dir") { if (!(v = value("--data-dir"))) return std::nullopt; o.dataDir = v; }
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--no-vsync") o.vsync = false;
        else if (a == "--fps-cap") { if (!number("--fps-cap", d)) return std::nullopt; o.fpsCap = int(d); }
        else if (a == "--width") { if (!number("--width", d)) return std::nullopt; o.width = int(d); }
        else if (a == "--height") { if (!number("--height", d)) return std::nullopt; o.height = int(d); }
        else if (a == "--verbose") o.verbose = true;
        else {
            error = "unknown option \"" + std::string(a) + "\" (see --help)";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace app
