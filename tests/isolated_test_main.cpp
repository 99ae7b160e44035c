// The main of every test program: each process gets a data folder of its own under the one the
// build gives (CORVENTA_DATA_DIR), so tests ctest runs side by side never share a store, a
// bindings file or a log, and the folder goes when the process ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    std::string own;
    if (const char* base = std::getenv("CORVENTA_DATA_DIR"); base && *base) {
        own = std::string(base) + "/proc-" + std::to_string(::getpid());
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
        std::filesystem::create_directories(own, ec);
        ::setenv("CORVENTA_DATA_DIR", own.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (!own.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
    }
    return rc;
}
