#pragma once
// ProfileSaveSystem: writes the player profile's coalesced changes (MainMenuManager::MarkDirty)
// once they have been pending for a second of play, and everything pending before a scene switch
// and when the world ends (exit). Installed once per world, beside the engine's systems.
#include "platform/engine/world.h"

namespace Corventa {

class ProfileSaveSystem : public eng::System {
public:
    static constexpr double kDelay = 1.0;  // unscaled seconds a change may wait

    ~ProfileSaveSystem() override;
    const char* Name() const override { return "profile saves"; }
    void BeginFrame() override;
    void SceneUnloading() override;
};

void InstallProfileSaves(eng::World& world);

}  // namespace Corventa
