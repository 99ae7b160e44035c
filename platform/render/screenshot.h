#pragma once
// Screenshots and the CI check that a screenshot shows something.
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Draws the current frame again and writes it as a PNG. False (with a log line) when headless
// or when the file cannot be written.
bool SaveScreenshot(const std::string& path);

// Writes top-down RGBA rows as a PNG; false (logged) on failure.
bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

struct ImageCheck {
    bool loaded = false;
    int width = 0, height = 0;
    int distinctColors = 0;  // after dropping the low 2 bits per channel, capped at 4096
    float lumaStdDev = 0;    // 0..255
    bool blank = true;       // unreadable, one flat colour or nearly so
    std::string problem;     // why it is blank, for the CI log
};
// Loads a PNG and judges whether it is blank: fewer than `minColors` distinct colours or a
// brightness spread below `minStdDev` counts as blank.
ImageCheck CheckImage(const std::string& path, int minColors = 8, float minStdDev = 4.f);
ImageCheck CheckPixels(int w, int h, const std::vector<uint8_t>& rgba, int minColors = 8,
                       float minStdDev = 4.f);

}  // namespace render
