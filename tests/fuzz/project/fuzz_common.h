#pragma once
// What every target shares: a private folder to write the input into as the file the game would
// read, so the real reader (regular-file check, size cap, nesting limit) is the one fuzzed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::filesystem::path& Dir() {
    static const std::filesystem::path d = [] {
        auto p = std::filesystem::temp_directory_path() / ("corventa-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return d;
}

inline std::string WriteInput(const std::string& relative, const uint8_t* data, size_t size) {
    auto path = Dir() / relative;
    std::filesystem::create_directories(path.parent_path());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path.string();
}

}  // namespace fuzz
