#pragma once
// The diagnostic log: short English lines the player never sees ("Random Mission is Empty").
// Lines go to stderr (when verbose) and to the log file in the player's state folder. They are
// kept in memory only while a capture is on (tests, scenarios), so logging on a hot path does not
// allocate when nothing reads the lines.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);
    // printf-style, formatted into a fixed buffer (no allocation unless captured).
    static void Infof(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Warningf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // True when some sink (capture, stderr, the log file) takes lines of `level`; the f-forms
    // format nothing otherwise, so diagnostic lines on hot paths cost a test and a return.
    static bool Reads(LogLevel level);
    // The least level the log file records (default Info). Benchmarks raise it to Warning.
    static void SetFileLevel(LogLevel level);

    // In-memory capture for tests and scenarios.
    static void SetCapture(bool on);
    static bool Capturing();
    static const std::vector<std::string>& Captured();
    // The level of each captured line (same order and length as Captured()).
    static const std::vector<LogLevel>& CapturedLevels();
    static bool Seen(std::string_view text);  // a captured line equal to or containing text
    static void ClearCaptured();
    // Echo lines to stderr (default: warnings and errors only).
    static void SetVerbose(bool v);
    // Opens (appends) the log file; nullptr or "" closes it. Each line is flushed as written.
    // At `maxBytes` (default 4 MiB) the file is rotated: corventa.log becomes corventa.log.1, .1
    // becomes .2, and so on up to `keep` (default 3) old files; the oldest is dropped.
    static void OpenFile(const std::string& path);
    static void SetRotation(long maxBytes, int keep);
    // Counts since start, so runs can report how many warnings and errors happened.
    static int Warnings();
    static int Errors();
};

}  // namespace eng
