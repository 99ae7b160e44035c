/*
 * Makes the package's component classes known to the engine registry under fixed text names. The
 * names are the lookup keys, so renaming one breaks data that refers to it.
 */
#include "platform/character/register.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/model.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/engine/reflect.h"
#include "platform/ui/graphic.h"

namespace character {

void RegisterCharacterTypes() {
    // The flag lives for the whole program and is set before registering, so repeated calls return
    // at once and no class is registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<Walker>("Walker");
    eng::Registry::RegisterComponent<CameraRig>("CameraRig");
    eng::Registry::RegisterComponent<Sights>("Sights");
    eng::Registry::RegisterComponent<PainOverlay>("PainOverlay");
    eng::Registry::RegisterComponent<LevelFader>("LevelFader");
    eng::Registry::RegisterComponent<Weapon>("Weapon");
    eng::Registry::RegisterComponent<WeaponSet>("WeaponSet");
    eng::Registry::RegisterComponent<WeaponPivot>("WeaponPivot");
    eng::Registry::RegisterComponent<ThrownGrenade>("ThrownGrenade");
    eng::Registry::RegisterComponent<CharacterModel>("CharacterModel");
}

}  // namespace character
