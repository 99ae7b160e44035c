/*
 * Sends each log line to up to three places: a capture list in memory, stderr and a file that
 * rotates by size. The formatted calls go through Vwrite, which builds the text and hands it to
 * Write, where counting and output happen. Settings, counters and the open file share one
 * LogState, so a setting changed at any time applies from the next line.
 */
#include "platform/engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace eng {
namespace {
struct LogState {
    bool capture = false;
    bool verbose = false;
    // `lines` and `levels` run in parallel: entry i of one belongs to entry i of the other, so
    // they are added to and cleared together.
    std::vector<std::string> lines;
    std::vector<LogLevel> levels;
    FILE* file = nullptr;
    std::string path;
    long bytes = 0;  // in the open file
    long maxBytes = 4l << 20;
    int keep = 3;
    LogLevel fileLevel = LogLevel::Info;
    int warnings = 0, errors = 0;
};
LogState& S() {
    static LogState s;
    return s;
}
const char* Prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
// corventa.log -> corventa.log.1 -> ... -> .<keep>; the oldest goes.
void Rotate(LogState& s) {
    if (s.file) fclose(s.file);
    s.file = nullptr;
    // Runs from the oldest down, so each name is vacated before the next file moves into it. With
    // keep 3: .2 to .3, .1 to .2, then the log itself to .1. Renames of files that do not exist
    // yet fail harmlessly.
    for (int i = s.keep; i >= 1; --i) {
        std::string from = i == 1 ? s.path : s.path + "." + std::to_string(i - 1);
        std::string to = s.path + "." + std::to_string(i);
        std::rename(from.c_str(), to.c_str());
    }
    s.file = fopen(s.path.c_str(), "a");
    s.bytes = 0;
}

void Vwrite(LogLevel l, const char* fmt, va_list ap) {
    if (!Log::Reads(l)) {
        // Still counted, as Write counts them.
        if (l == LogLevel::Warning) ++S().warnings;
        if (l == LogLevel::Error) ++S().errors;
        return;
    }
    char buf[1024];
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, so a 1500-character message gives
    // n = 1500 but only the 1023 characters in `buf` are passed on.
    Log::Write(l, std::string_view(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1));
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = S();
    if (level == LogLevel::Warning) ++s.warnings;
    if (level == LogLevel::Error) ++s.errors;
    if (s.capture) {
        s.lines.emplace_back(line);
        s.levels.push_back(level);
    }
    if (s.verbose || level != LogLevel::Info)
        fprintf(stderr, "%s%.*s\n", Prefix(level), int(line.size()), line.data());
    if (s.file && level >= s.fileLevel) {
        int n = fprintf(s.file, "%s%.*s\n", Prefix(level), int(line.size()), line.data());
        // Every line, so the file never ends mid-line and a crash loses nothing written.
        fflush(s.file);
        if (n > 0) s.bytes += n;
        // Tested after the write, so a line is never split across two files and a file may exceed
        // the cap by part of its last line.
        if (s.bytes >= s.maxBytes) Rotate(s);
    }
}
void Log::Infof(const char* fmt, ...) { va_list ap; va_start(ap, fmt); Vwrite(LogLevel::Info, fmt, ap); va_end(ap); }
void Log::Warningf(const char* fmt, ...) { va_list ap; va_start(ap, fmt); Vwrite(LogLevel::Warning, fmt, ap); va_end(ap); }
void Log::Errorf(const char* fmt, ...) { va_list ap; va_start(ap, fmt); Vwrite(LogLevel::Error, fmt, ap); va_end(ap); }
// Mirrors the conditions in Write; a new destination there has to be added here, or its Info lines
// are dropped before being formatted.
bool Log::Reads(LogLevel level) {
    const LogState& s = S();
    return s.capture || s.verbose || level != LogLevel::Info || (s.file && level >= s.fileLevel);
}
void Log::SetFileLevel(LogLevel level) { S().fileLevel = level; }
// Turning capture off keeps the lines already held; ClearCaptured removes them.
void Log::SetCapture(bool on) { S().capture = on; }
bool Log::Capturing() { return S().capture; }
const std::vector<std::string>& Log::Captured() { return S().lines; }
const std::vector<LogLevel>& Log::CapturedLevels() { return S().levels; }
// Finds `text` anywhere within a captured line. Lines are stored without their "warning: " or
// "error: " prefix, so searching for that finds nothing Write added.
bool Log::Seen(std::string_view text) {
    for (auto& l : S().lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}
// The warning and error counts are left running.
void Log::ClearCaptured() {
    S().lines.clear();
    S().levels.clear();
}
void Log::SetVerbose(bool v) { S().verbose = v; }
// An empty path just closes the current file and ends file logging.
void Log::OpenFile(const std::string& path) {
    LogState& s = S();
    if (s.file) fclose(s.file);
    s.file = nullptr;
    s.path = path;
    s.bytes = 0;
    if (path.empty()) return;
    s.file = fopen(path.c_str(), "a");
    if (s.file) {
        // Existing content counts towards the cap, so a file already full from an earlier run is
        // rotated straight away.
        fseek(s.file, 0, SEEK_END);
        s.bytes = ftell(s.file);
        if (s.bytes >= s.maxBytes) Rotate(s);
    }
}
// Zero or negative values become 1. Lowering `keep` leaves higher-numbered files on disk, since
// Rotate only touches names up to `keep`.
void Log::SetRotation(long maxBytes, int keep) {
    S().maxBytes = maxBytes > 0 ? maxBytes : 1;
    S().keep = keep > 0 ? keep : 1;
}
int Log::Warnings() { return S().warnings; }
int Log::Errors() { return S().errors; }
}  // namespace eng
