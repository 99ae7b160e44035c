/*
 * Turns rendered frames into PNG files and judges whether an image shows anything. Saving redraws
 * the frame, reads it back and encodes it; checking decodes a file and passes its pixels to the
 * same statistics that can be run directly on a buffer in memory. Pixels travel between the steps
 * as tightly packed RGBA bytes.
 */
#include "platform/render/screenshot.h"

#include <cmath>
#include <unordered_set>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/engine/log.h"
#include "platform/render/render_system.h"

namespace render {

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    // Widened before multiplying, so large sizes do not overflow int. A longer buffer is accepted
    // and its tail ignored.
    if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) {
        eng::Log::Error("Screenshot: no pixels to write to \"" + path + "\"");
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        eng::Log::Error("Screenshot: cannot write \"" + path + "\"");
        return false;
    }
    return true;
}

bool SaveScreenshot(const std::string& path) {
    RenderSystem* rs = RenderSystem::Get();
    if (!rs || !rs->hasGL()) {
        eng::Log::Error("Screenshot: no window to read (headless), \"" + path + "\" not written");
        return false;
    }
    // Has to come before ReadPixels, which reads the back buffer this call fills.
    rs->DrawFrame();
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!rs->ReadPixels(w, h, px)) {
        eng::Log::Error("Screenshot: reading the frame failed, \"" + path + "\" not written");
        return false;
    }
    bool ok = WritePng(path, w, h, px);
    if (ok) eng::Log::Info("Screenshot saved: " + path);
    return ok;
}

ImageCheck CheckPixels(int w, int h, const std::vector<uint8_t>& rgba, int minColors, float minStdDev) {
    // Starts out blank and not loaded, so the early return below already reports a failure.
    ImageCheck r;
    r.width = w;
    r.height = h;
    if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) {
        r.problem = "no pixels";
        return r;
    }
    r.loaded = true;
    std::unordered_set<uint32_t> colors;
    double sum = 0, sum2 = 0;
    size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &rgba[i * 4];
        // Six bits per channel are packed into one 18-bit key and alpha is ignored. The cap bounds
        // the set's memory, so a minColors above 4096 can never be met.
        if (colors.size() < 4096) colors.insert(uint32_t(p[0] >> 2) | uint32_t(p[1] >> 2) << 6 | uint32_t(p[2] >> 2) << 12);
        double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        sum += l;
        sum2 += l * l;
    }
    double mean = sum / double(n);
    r.distinctColors = int(colors.size());
    // Variance as the mean of squares minus the squared mean; half black and half white gives
    // 32512.5 - 16256.25, a spread of 127.5. Rounding can push a flat image slightly below zero,
    // hence the clamp before the root.
    r.lumaStdDev = float(std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean)));
    if (r.distinctColors < minColors)
        r.problem = "only " + std::to_string(r.distinctColors) + " distinct colours";
    else if (r.lumaStdDev < minStdDev)
        r.problem = "brightness nearly uniform (spread " + std::to_string(r.lumaStdDev) + ")";
    r.blank = !r.problem.empty();
    return r;
}

ImageCheck CheckImage(const std::string& path, int minColors, float minStdDev) {
    int w = 0, h = 0, comp = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &comp, 4);
    if (!data) {
        ImageCheck r;
        r.problem = "cannot read \"" + path + "\": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
        return r;
    }
    std::vector<uint8_t> px(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    ImageCheck r = CheckPixels(w, h, px, minColors, minStdDev);
    if (r.blank) r.problem = "\"" + path + "\": " + r.problem;
    return r;
}

}  // namespace render
