#include "platform/engine/log.h"

#include <cstdarg>
#include <cstdio>

namespace eng {
namespace {
struct LogState {
    bool capture = false;
    bool verbose = false;
    std::vector<std::string> lines;
    FILE* file = nullptr;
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
    Log::Write(l, std::string_view(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1));
}
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = S();
    if (level == LogLevel::Warning) ++s.warnings;
    if (level == LogLevel::Error) ++s.errors;
    if (s.capture) s.lines.emplace_back(line);
    if (s.verbose || level != LogLevel::Info)
        fprintf(stderr, "%s%.*s\n", Prefix(level), int(line.size()), line.data());
    if (s.file && level >= s.fileLevel) {
        fprintf(s.file, "%s%.*s\n", Prefix(level), int(line.size()), line.data());
        if (level != LogLevel::Info) fflush(s.file);
    }
}
void Log::Infof(const char* fmt, ...) { va_list ap; va_start(ap, fmt); Vwrite(LogLevel::Info, fmt, ap); va_end(ap); }
void Log::Warningf(const char* fmt, ...) { va_list ap; va_start(ap, fmt); Vwrite(LogLevel::Warning, fmt, ap); va_end(ap); }
void Log::Errorf(const char* fmt, ...) { va_list ap; va_start(ap, fmt); Vwrite(LogLevel::Error, fmt, ap); va_end(ap); }
bool Log::Reads(LogLevel level) {
    const LogState& s = S();
    return s.capture || s.verbose || level != LogLevel::Info || (s.file && level >= s.fileLevel);
}
void Log::SetFileLevel(LogLevel level) { S().fileLevel = level; }
void Log::SetCapture(bool on) { S().capture = on; }
bool Log::Capturing() { return S().capture; }
const std::vector<std::string>& Log::Captured() { return S().lines; }
bool Log::Seen(std::string_view text) {
    for (auto& l : S().lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}
void Log::ClearCaptured() { S().lines.clear(); }
void Log::SetVerbose(bool v) { S().verbose = v; }
void Log::OpenFile(const std::string& path) {
    LogState& s = S();
    if (s.file) fclose(s.file);
    s.file = path.empty() ? nullptr : fopen(path.c_str(), "a");
}
int Log::Warnings() { return S().warnings; }
int Log::Errors() { return S().errors; }
}  // namespace eng
