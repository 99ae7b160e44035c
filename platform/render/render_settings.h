#pragma once
// The look of a scene: sky gradient, fog, ambient light and shadow range. Read from the scene
// file's "settings"."render" block when a scene loads; fields left out keep their defaults, and a
// bad block logs an error naming the scene and the field and leaves the defaults in place.
//   "settings": {"render": {"skyTop": [0.3, 0.5, 0.8], "fogDensity": 0.01, ...}}
#include <string>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/math.h"

namespace render {

struct RenderSettings {
    eng::Color skyTop{0.28f, 0.48f, 0.80f, 1.f};
    eng::Color skyBottom{0.78f, 0.84f, 0.90f, 1.f};  // at the horizon and below
    bool fog = true;
    eng::Color fogColor{0.74f, 0.80f, 0.87f, 1.f};
    float fogDensity = 0.006f;  // exponential-squared fog, per metre
    eng::Color ambient{0.42f, 0.45f, 0.52f, 1.f};
    bool shadows = true;
    float shadowDistance = 45.f;  // metres from the camera that receive shadows
    int shadowMapSize = 1024;     // texels, 256..4096

    // The settings in force (the last loaded scene's).
    static RenderSettings& Current();
    // Defaults, then the block's values. Returns false (settings left at defaults) and logs the
    // problem when the block is malformed; `scene` names it in the log line.
    static bool Load(const nlohmann::json& block, const std::string& scene);
};
BOOST_DESCRIBE_STRUCT(RenderSettings, (),
                      (skyTop, skyBottom, fog, fogColor, fogDensity, ambient, shadows,
                       shadowDistance, shadowMapSize))

// Graphics quality (0 Low, 1 Medium, 2 High). Every level lights meshes per vertex and leaves
// out meshes under a pixel across. Low: no fog, no shadow map (a soft disc under each figure),
// the clear colour for a sky. Medium: fog, the shadow map with one filtered lookup a pixel.
// High: a shadow map twice the size with four lookups. Below high, texture cameras (the mini
// map) draw a third of their image a frame and show it once whole (view_rules.h). Every level
// presents each frame after the next simulation step (RenderSystem::PresentPending).
void SetQualityLevel(int level);
int QualityLevel();

}  // namespace render
