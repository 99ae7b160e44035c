#include "platform/image/image_decode.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>

namespace image {

DecodedImage DecodeImage(const void* data, size_t size, const DecodeLimits& limits) {
    DecodedImage out;
    if (!data || size == 0) {
        out.error = "empty image data";
        return out;
    }
    if (size > limits.maxInputBytes || size > size_t(INT_MAX)) {
        out.error = "image data of " + std::to_string(size) + " bytes is over the limit of " +
                    std::to_string(limits.maxInputBytes);
        return out;
    }
    auto* bytes = static_cast<const stbi_uc*>(data);
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &n)) {
        const char* why = stbi_failure_reason();
        out.error = std::string("not a readable image (") + (why ? why : "unknown format") + ")";
        return out;
    }
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
        out.error = "image declares " + std::to_string(w) + "x" + std::to_string(h) + ", over the limit of " +
                    std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
        return out;
    }
    // stb's decoders fill a file that stops early with grey and call it a success; a download cut
    // short must not show as a picture, so the container's end marker has to be there.
    static const stbi_uc kPngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const stbi_uc kIend[8] = {'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (size >= 8 && std::equal(kPngSig, kPngSig + 8, bytes)) {
        if (size < 20 || !std::equal(kIend, kIend + 8, bytes + size - 8)) {
            out.error = "PNG image is truncated (no end chunk)";
            return out;
        }
    } else if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8) {
        size_t end = size;
        while (end > 2 && bytes[end - 1] == 0) --end;  // some encoders pad
        if (end < 4 || bytes[end - 2] != 0xff || bytes[end - 1] != 0xd9) {
            out.error = "JPEG image is truncated (no end marker)";
            return out;
        }
    }
    int dw = 0, dh = 0;
    stbi_uc* px = stbi_load_from_memory(bytes, int(size), &dw, &dh, &n, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        out.error = std::string("image cannot be decoded (") + (why ? why : "unknown") + ")";
        return out;
    }
    if (dw != w || dh != h) {
        // Animated or odd files can disagree with their own header; trust neither.
        stbi_image_free(px);
        out.error = "image decoded to " + std::to_string(dw) + "x" + std::to_string(dh) + " but declared " +
                    std::to_string(w) + "x" + std::to_string(h);
        return out;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    out.ok = true;
    return out;
}

}  // namespace image
