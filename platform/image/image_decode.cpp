#include "platform/image/image_decode.h"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace image {

namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// stb inflates a PNG's whole pixel stream into a buffer that grows as needed, so a few hundred
// kilobytes can ask for gigabytes. Inflate it here first into a small scratch buffer, counting,
// and refuse a stream that expands beyond what the declared size can need.
std::string CheckPngStream(const uint8_t* bytes, size_t size, uint32_t w, uint32_t h) {
    size_t pos = 8;
    uint8_t depth = 8, colour = 6;
    bool inflating = false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "cannot check the PNG stream";
    static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    size_t limit = 0, total = 0;
    std::vector<uint8_t> scratch(64 * 1024);
    std::string problem;
    while (problem.empty() && pos + 12 <= size) {
        uint32_t len = Be32(bytes + pos);
        const uint8_t* type = bytes + pos + 4;
        if (len > size - pos - 12) {
            problem = "PNG image is truncated (a chunk runs past the end)";
            break;
        }
        const uint8_t* data = bytes + pos + 8;
        if (std::equal(type, type + 4, "IHDR") && len >= 13) {
            depth = data[8];
            colour = data[9];
            int ch = colour < 7 ? kChannels[colour] : 0;
            size_t rowBytes = (size_t(w) * size_t(ch ? ch : 4) * size_t(depth ? depth : 16) + 7) / 8 + 1;
            limit = rowBytes * size_t(h) * 2 + 4096;  // interlacing adds a little per pass
        } else if (std::equal(type, type + 4, "IDAT")) {
            inflating = true;
            z.next_in = const_cast<uint8_t*>(data);
            z.avail_in = len;
            while (z.avail_in > 0) {
                z.next_out = scratch.data();
                z.avail_out = uInt(scratch.size());
                int rc = inflate(&z, Z_NO_FLUSH);
                total += scratch.size() - z.avail_out;
                if (total > limit) {
                    problem = "PNG pixel data expands beyond its declared size";
                    break;
                }
                if (rc == Z_STREAM_END) break;
                if (rc != Z_OK) {
                    problem = "PNG pixel data is corrupt";
                    break;
                }
            }
        } else if (std::equal(type, type + 4, "IEND")) {
            break;
        }
        pos += size_t(len) + 12;
    }
    inflateEnd(&z);
    if (problem.empty() && !inflating) problem = "PNG has no pixel data";
    return problem;
}

}  // namespace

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
    // Only PNG and JPEG reach stb: its other loaders (PNM, TGA, PSD, HDR, PIC, GIF, BMP) guess
    // the format from a byte or two and the packaged build reads past the buffer on some short
    // PNM files, so a download that is neither is refused before any decoder sees it.
    const bool isPng = size >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    const bool isJpeg = size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
    if (!isPng && !isJpeg) {
        out.error = "not a readable image (neither PNG nor JPEG)";
        return out;
    }
    int w = 0, h = 0, n = 0;
    // stb refuses giant PNG headers itself but only says "unknown image type"; read the
    // declared size from IHDR so the log says what was wrong.
    if (size >= 24 && bytes[0] == 0x89 && bytes[1] == 'P' && std::equal(bytes + 12, bytes + 16, "IHDR")) {
        uint32_t pw = Be32(bytes + 16), ph = Be32(bytes + 20);
        if (pw == 0 || ph == 0 || pw > uint32_t(limits.maxWidth) || ph > uint32_t(limits.maxHeight)) {
            out.error = "image declares " + std::to_string(pw) + "x" + std::to_string(ph) + ", over the limit of " +
                        std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
            return out;
        }
    }
    if (size >= 24 && bytes[0] == 0x89 && bytes[1] == 'P') {
        if (std::string p = CheckPngStream(bytes, size, Be32(bytes + 16), Be32(bytes + 20)); !p.empty()) {
            out.error = p;
            return out;
        }
    }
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
