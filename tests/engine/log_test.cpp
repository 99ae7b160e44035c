// The log's sinks: which levels reach the file, and when formatting may be skipped at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"

using eng::Log;
using eng::LogLevel;

namespace {

// A file that cannot be opened yields an empty text rather than an error, so a check that some
// text is absent passes on it; only a check for text that must be there notices.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct LogSinks : ::testing::Test {
    // One file per process: ctest runs these cases side by side.
    std::string path =
            (std::filesystem::temp_directory_path() / ("corventa_log_test_" + std::to_string(::getpid()) + ".log")).string();
    // The log's settings belong to the process, not to the fixture, so each test begins by putting
    // them in a known state.
    void SetUp() override {
        std::filesystem::remove(path);
        Log::SetCapture(false);
        Log::SetVerbose(false);
    }
    void TearDown() override {
        Log::OpenFile("");
        Log::SetFileLevel(LogLevel::Info);
        Log::SetCapture(false);
        std::filesystem::remove(path);
    }
};

// The rows show that one willing sink is enough: capture, verbose output, or a file whose level
// lets Info through. An open file at Warning level does not count, so Info is not read there.
TEST_F(LogSinks, InfoIsReadOnlyWhenASinkTakesIt) {
    struct Case {
        bool capture, verbose, file;
        LogLevel fileLevel;
        bool readsInfo;
    } cases[] = {
        {false, false, false, LogLevel::Info, false},
        {false, false, true, LogLevel::Warning, false},
        {false, false, true, LogLevel::Info, true},
        {true, false, false, LogLevel::Info, true},
        {false, true, false, LogLevel::Info, true},
    };
    // Each row sets all four settings, so none depends on what the row before it left.
    for (const Case& c : cases) {
        Log::SetCapture(c.capture);
        Log::SetVerbose(c.verbose);
        Log::OpenFile(c.file ? path : "");
        Log::SetFileLevel(c.fileLevel);
        EXPECT_EQ(Log::Reads(LogLevel::Info), c.readsInfo)
                << "capture " << c.capture << " verbose " << c.verbose << " file " << c.file;
        // Warnings and errors always reach stderr.
        EXPECT_TRUE(Log::Reads(LogLevel::Warning));
        EXPECT_TRUE(Log::Reads(LogLevel::Error));
    }
    Log::SetVerbose(false);
}

TEST_F(LogSinks, FileLevelFiltersLinesButWarningsAreStillCounted) {
    Log::OpenFile(path);
    Log::SetFileLevel(LogLevel::Warning);
    // The counter is shared by the process, so the test compares the difference and not the total.
    const int warningsBefore = Log::Warnings();
    Log::Infof("shot %d", 1);
    Log::Info("plain info");
    Log::Warningf("low ammo %d", 3);
    Log::OpenFile("");
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.find("shot 1"), std::string::npos);
    EXPECT_EQ(text.find("plain info"), std::string::npos);
    // Warningf puts its level in front of the formatted text.
    EXPECT_NE(text.find("warning: low ammo 3"), std::string::npos);
    EXPECT_EQ(Log::Warnings(), warningsBefore + 1);
}

}  // namespace
