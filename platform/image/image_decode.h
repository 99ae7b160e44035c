#pragma once
// Bounded image decoding from memory: PNG and JPEG through stb_image, nothing else.
//
// Meant for bytes from a server we do not control: the size the header declares is checked
// before any pixel is decoded, so a tiny file claiming 60000x60000 costs nothing, and a file
// that stops early or decodes to another size than it declared is a failure, never a picture.
// No engine dependency; safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace image {

struct DecodeLimits {
    int maxWidth = 2048;    // pixels
    int maxHeight = 2048;   // pixels
    size_t maxInputBytes = 2u << 20;  // 2 MiB of encoded data
};

struct DecodedImage {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
    std::string error;          // why it failed, for the log ("declares 60000x60000, over 2048x2048")
};

DecodedImage DecodeImage(const void* data, size_t size, const DecodeLimits& limits = {});

}  // namespace image
