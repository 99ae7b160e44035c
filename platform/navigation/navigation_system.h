#pragma once
// The engine system that bakes (or loads from cache) the navigation mesh when a scene loads and
// drops it when the scene unloads. The app adds one at start-up, after the physics system:
//   world.AddSystem(std::make_unique<nav::NavigationSystem>());
#include "platform/engine/world.h"

namespace nav {

class NavigationSystem : public eng::System {
public:
    const char* Name() const override { return "navigation"; }
    void SceneLoaded(const std::string& scene, const nlohmann::json& settings) override;
    void SceneUnloading() override;
};

}  // namespace nav
