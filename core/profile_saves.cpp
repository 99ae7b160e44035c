/*
 * Ties the profile's dirty mark to the world's frame, scene and teardown hooks, so gameplay code
 * can mark a change and leave the writing to them.
 */
#include "core/profile_saves.h"

#include <memory>

#include "core/player_profile.h"
#include "platform/engine/time.h"

namespace Corventa {

ProfileSaveSystem::~ProfileSaveSystem() { MainMenuManager::FlushAll(); }

void ProfileSaveSystem::BeginFrame() { MainMenuManager::FlushDue(eng::Time::unscaledTimeAsDouble(), kDelay); }

void ProfileSaveSystem::SceneUnloading() { MainMenuManager::FlushAll(); }

void InstallProfileSaves(eng::World& world) {
    // A second call for the same world keeps the system already there.
    if (!world.GetSystem<ProfileSaveSystem>()) world.AddSystem(std::make_unique<ProfileSaveSystem>());
}

}  // namespace Corventa
