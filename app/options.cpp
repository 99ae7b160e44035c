/*
 * Turns the command line into an Options value, or into an error text. Options are registered with
 * CLI11 together with validators that look at the raw text; after a successful parse, the local
 * variables that stand for "was it given" are folded into the result and flags that affect each
 * other are settled. The help text is kept by hand beside it, apart from the registrations.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <CLI/CLI.hpp>

namespace app {

// CLI11's generated help is switched off, so a flag added or changed in ParseOptions must be
// edited here as well, and so must the defaults quoted from Options.
const char* HelpText() {
    return R"(corventa - a military shooter

Usage: corventa [options]

Play:
  (no options)              open the game window at the start scene
  --scene NAME|NUMBER       start at this scene (name or build number)
  --level N                 the campaign level Gameplay plays (default: the selected one, else 1)
  --fullscreen              start fullscreen (F11 toggles)
  --windowed                start in a window (wins over --fullscreen)
  --no-vsync                do not wait for the display's refresh
  --fps-cap N               limit frames per second
  --width W --height H      window size (default 1280x720)
  --autoplay                let the built-in autopilot play
  --soak                    autoplay replaying level after level (with --seconds), sampling memory

Headless and tests:
  --headless                no window; fixed 1/60 s frame step
  --frames N | --seconds S  stop after N frames or S seconds of game time
  --max-real-seconds S      headless: stop after S seconds of real time (default 600)
  --seed N                  seed of the random source (default 1)
  --report FILE|-           write a JSON report at the end
  --scenario FILE           run a script of steps against the live scene
  --dump-tree               print the object paths of --scene and exit
  --check-content           validate every file in content/ and exit
  --screenshot FILE         render --frames N (default 30) frames and save a PNG; with
                            --scenario, at its end (or at frame N when --frames is given)
  --monkey N                send N seeded random key, mouse, touch and pad events (--seed)
  --bench NAME              run a benchmark workload (waves-N, soldiers-N, zombies-N, render, render-gameplay)
  --preset low|medium|high  graphics preset (render benches and the window)
  --catalogue URL           fetch the more-games catalogue from URL instead of the content's
  --allow-loopback-http     tests only: also fetch plain http from 127.0.0.1 (nowhere else)

Files:
  --content DIR             content folder (default: the one built in)
  --data-dir DIR            one folder for all the player's files (default: the XDG folders)
  --verbose                 echo every log line to stderr
  --help                    this text
  --version                 print the version and exit
)";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // CLI11 parses numbers strictly (all of the text, within the type's range) and never lets a
    // flag's value be the next flag ("--scene --headless" is a missing value, not a scene).
    CLI::App cli{"corventa"};
    // Removes CLI11's own help flag, which would end the parse with an exception. "--help" is
    // registered below as a plain flag instead, so it comes back as o.help in a normal result.
    cli.set_help_flag();
    // Stray words that belong to no option are an error instead of being ignored.
    cli.allow_extras(false);
    auto finite = [](double lo, double hi) {
        return CLI::Validator(
            [lo, hi](std::string& v) -> std::string {
                double d = 0;
                // The conversion accepts "nan" and "inf". NaN would slip through the range test
                // below, because both of its comparisons are false for NaN.
                if (!CLI::detail::lexical_cast(v, d) || !std::isfinite(d)) return "must be a finite number";
                if (d < lo || d > hi) return "must be in " + CLI::detail::to_string(lo) + ".." + CLI::detail::to_string(hi);
                return {};
            },
            "", "finite");
    };
    // CLI11 takes "--headless" as the value of "--scene --headless"; a value is never a flag.
    const CLI::Validator notAFlag(
        [](std::string& v) -> std::string {
            // A lone "-" passes, since --report uses it for stdout. A file whose name starts with
            // a dash has to be written as "./-name".
            if (v.size() > 1 && v[0] == '-') return "needs a value, got the flag \"" + v + "\"";
            return {};
        },
        "", "value");
    // CLI11 lets strtoull saturate: 99999999999999999999999 would become the largest seed.
    const CLI::Validator wholeU64(
        [](std::string& v) -> std::string {
            uint64_t x = 0;
            // from_chars takes no sign, space or prefix and reports overflow through ec. It stops
            // at the first character that does not fit, so "12x" ends before the x and fails the
            // end test below.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
            if (v.empty() || ec != std::errc() || end != v.data() + v.size())
                return "must be a whole number 0.." + std::to_string(UINT64_MAX);
            return {};
        },
        "", "whole");
    // -1 lies outside the accepted ranges and so means "not given"; this keeps an explicit
    // "--frames 0" apart from no --frames at all.
    int frames = -1;
    double seconds = -1, realSeconds = -1;
    cli.add_flag("-h,--help", o.help);
    cli.add_flag("--headless", o.headless);
    cli.add_option("--scene", o.scene)->check(notAFlag);
    // 0 can mean "not given" here because the accepted range starts at 1.
    int level = 0;
    cli.add_option("--level", level)->check(CLI::Range(1, 1000));
    cli.add_option("--frames", frames)->check(CLI::Range(0, 1000000000));
    cli.add_option("--seconds", seconds)->check(finite(0, 1e9));
    cli.add_option("--max-real-seconds", realSeconds)->check(finite(0, 1e9));
    cli.add_option("--seed", o.seed)->check(wholeU64);
    cli.add_option("--report", o.report)->check(notAFlag);
    cli.add_option("--scenario", o.scenario)->check(notAFlag);
    cli.add_flag("--autoplay", o.autoplay);
    cli.add_flag("--soak", o.soak);
    cli.add_option("--bench", o.bench)->check(notAFlag);
    cli.add_option("--screenshot", o.screenshot)->check(notAFlag);
    cli.add_flag("--check-content", o.checkContent);
    cli.add_flag("--dump-tree", o.dumpTree);
    cli.add_option("--content", o.contentDir)->check(notAFlag);
    cli.add_option("--data-dir", o.dataDir)->check(notAFlag);
    cli.add_flag("--fullscreen", o.fullscreen);
    bool windowed = false;
    cli.add_flag("--windowed", windowed);
    cli.add_flag("--version", o.version);
    bool noVsync = false;
    cli.add_flag("--no-vsync", noVsync);
    cli.add_option("--fps-cap", o.fpsCap)->check(CLI::Range(0, 1000));
    cli.add_option("--width", o.width)->check(CLI::Range(64, 16384));
    cli.add_option("--height", o.height)->check(CLI::Range(64, 16384));
    cli.add_flag("--verbose", o.verbose);
    cli.add_option("--catalogue", o.catalogue)->check(notAFlag);
    cli.add_flag("--allow-loopback-http", o.allowLoopbackHttp);
    cli.add_option("--preset", o.preset)->check(CLI::IsMember({"low", "medium", "high"}));
    // Both checks must pass. An explicit 0 is refused, which leaves 0 in Options to mean that no
    // monkey was asked for.
    cli.add_option("--monkey", o.monkeyEvents)->check(wholeU64)->check(CLI::Range(uint64_t(1), uint64_t(100000000)));
    try {
        // CLI11 reports every bad argument by throwing a ParseError, so the values below are read
        // only after a complete parse.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        error = e.what();
        if (error.empty()) error = "bad command line";
        error += " (see --help)";
        return std::nullopt;
    }
    if (level > 0) o.level = level;
    if (frames >= 0) o.frames = frames;
    if (seconds >= 0) o.seconds = seconds;
    if (realSeconds >= 0) o.maxRealSeconds = realSeconds;
    if (o.soak) o.autoplay = true;
    o.vsync = !noVsync;
    // Set only by --no-vsync, so whenever vsyncFlag is true here, vsync is false; no flag forces
    // vsync on.
    o.vsyncFlag = noVsync;
    // Counts the flag instead of looking at the value, so "--fps-cap 0" still overrides a stored
    // cap.
    o.fpsCapFlag = cli.count("--fps-cap") > 0;
    // Done after the parse, so --windowed wins whichever of the two flags comes first.
    if (windowed) o.fullscreen = false;
    return o;
}

}  // namespace app
