/*
 * Gathers the start-up calls of the platform and game modules. Type registration is global to the
 * process and guarded, so repeated calls are harmless; system installation works on the world it
 * is given and has no guard, so it should run once per world. A module that gains types or a
 * system needs its call added here.
 */
#include "app/register_all.h"

#include "core/accessibility.h"
#include "core/profile_saves.h"
#include "core/register.h"
#include "crosspromo/register.h"
#include "enemy/register.h"
#include "hud/register.h"
#include "hud/register_dialogs.h"
#include "inventory/register.h"
#include "menu/register.h"
#include "missions/register.h"
#include "missions/register_missions.h"
#include "missions/register_level_objects.h"
#include "skydiving/register.h"
#include "platform/animation/register.h"
#include "platform/audio/audio.h"
#include "platform/audio/register.h"
#include "platform/character/register.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/input/register.h"
#include "platform/minimap/register.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/register.h"
#include "platform/physics/physics.h"
#include "platform/physics/register.h"
#include "platform/render/register.h"
#include "platform/tween/register.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/register.h"
#include "player/register.h"
#include "store/register.h"
#include "waves/register.h"
#include "zombie_story/register.h"

namespace app {

void RegisterAllTypes() {
    // Tests and the app may both call this. The flag is a plain bool, so the calls must not
    // overlap on different threads.
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call returns at once; it also means that a registration
    // that throws is not tried again.
    done = true;
    eng::RegisterEngineTypes();
    phys::RegisterPhysicsTypes();
    nav::RegisterNavigationTypes();
    anim::RegisterAnimationTypes();
    render::RegisterRenderTypes();
    ui::RegisterUiTypes();
    input::RegisterInputTypes();
    audio::RegisterAudioTypes();
    tween::RegisterTweenTypes();
    character::RegisterCharacterTypes();
    minimap::RegisterMiniMapTypes();
    // The platform's types are all registered by this point; the game's own follow.
    RegisterCoreTypes();
    RegisterHudDialogTypes();
    RegisterPlayerTypes();
    RegisterEnemyTypes();
    RegisterWavesTypes();
    RegisterHudTypes();
    RegisterMissionsTypes();
    RegisterSkydivingTypes();
    RegisterMissionKindTypes();
    RegisterMenuTypes();
    RegisterInventoryTypes();
    RegisterCrossPromoTypes();
    RegisterZombieStoryTypes();
    RegisterLevelObjectTypes();
    RegisterStoreTypes();
}

void InstallAllSystems(eng::World& world) {
    // The UI installs input first (widgets read this frame's input).
    ui::EventSystem::Install(world);
    // The unique_ptr hands the system over to the world. The order of these calls is the order in
    // which the systems are added, so moving one changes its place among them.
    world.AddSystem(std::make_unique<phys::PhysicsSystem>());
    world.AddSystem(std::make_unique<nav::NavigationSystem>());
    audio::AddAudioSystem(world);
    tween::AddTweenSystem(world);
    // The game's own additions come after the platform systems above.
    Corventa::InstallProfileSaves(world);
    Corventa::Accessibility::InstallAccessibility(world);
}

}  // namespace app
