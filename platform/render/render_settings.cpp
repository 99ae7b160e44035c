/*
 * Holds the process-wide scene look and quality level; a scene's JSON block is parsed into a
 * scratch copy, range-limited, and only then made current.
 */
#include "platform/render/render_settings.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"

namespace render {

namespace {
int gQuality = 1;
}

RenderSettings& RenderSettings::Current() {
    static RenderSettings s;
    return s;
}

bool RenderSettings::Load(const nlohmann::json& block, const std::string& scene) {
    RenderSettings& cur = Current();
    // Reset before any early return, so a missing or malformed block cannot keep the previous
    // scene's values.
    cur = RenderSettings{};
    if (block.is_null()) return true;
    eng::LoadContext ctx;
    ctx.file = "scene \"" + scene + "\"";
    ctx.field = "settings.render";
    RenderSettings read;
    try {
        if (!block.is_object()) ctx.Fail("expected an object");
        eng::FromJson(block, read, ctx);
    } catch (const eng::ContentError& e) {
        eng::Log::Error(e.what());
        return false;
    }
    if (read.shadowMapSize < 256 || read.shadowMapSize > 4096) {
        eng::Log::Warning(ctx.Where() + ": shadowMapSize " + std::to_string(read.shadowMapSize) +
                          " is outside 256..4096; clamped");
        read.shadowMapSize = std::clamp(read.shadowMapSize, 256, 4096);
    }
    read.fogDensity = std::max(0.f, read.fogDensity);
    // SetLight divides by a texel size derived from this distance, so zero must not get through.
    read.shadowDistance = std::max(1.f, read.shadowDistance);
    cur = read;
    return true;
}

// Out-of-range levels are pulled to the nearest end: 5 becomes 2.
void SetQualityLevel(int level) { gQuality = std::clamp(level, 0, 2); }
int QualityLevel() { return gQuality; }

}  // namespace render
