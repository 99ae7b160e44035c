/*
 * Enters the player components in the engine's registry, each under a string name. One function
 * does all of it behind a run-once flag, so it can be called from several places without
 * registering a type twice. A new component needs its header included above and a line in the
 * function.
 */
#include "player/register.h"

#include "core/ui_element.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphic.h"
#include "player/camera_handler.h"
#include "player/cover_point.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/player_move.h"
#include "player/practice.h"
#include "player/smooth_mouse_look.h"
#include "player/trigger_helpers.h"
#include "player/aim_area.h"

void RegisterPlayerTypes() {
    static bool done = false;
    if (done) return;
    // Set before the first registration, so a call made while registration is under way also
    // returns early.
    done = true;
    // Methods are added by name as well as the type. The cast picks the ApplyDamage overload
    // taking a float, a Transform pointer and a bool; a bare &FPSPlayer::ApplyDamage would be
    // ambiguous among overloads.
    eng::Registry::RegisterComponent<FPSPlayer>("FPSPlayer")
        .AddMethod<&FPSPlayer::HealPlayer>("HealPlayer")
        .AddMethod<&FPSPlayer::UseShield>("UseShield")
        .AddMethod<static_cast<void (FPSPlayer::*)(float, eng::Transform*, bool)>(&FPSPlayer::ApplyDamage)>("ApplyDamage");
    eng::Registry::RegisterComponent<InputControl>("InputControl");
    eng::Registry::RegisterComponent<SmoothMouseLook>("SmoothMouseLook");
    eng::Registry::RegisterComponent<UI_Aim>("UI_Aim");
    eng::Registry::RegisterComponent<CameraHandler>("CameraHandler");
    eng::Registry::RegisterComponent<PlayerMove>("PlayerMove");
    eng::Registry::RegisterComponent<GunRotationcontroller>("GunRotationcontroller");
    eng::Registry::RegisterComponent<PlayerCharacterLink>("PlayerCharacterLink");
    eng::Registry::RegisterComponent<PracticeTarget>("PracticeTarget");
    eng::Registry::RegisterComponent<PlayerZone>("PlayerZone");
    // "CoverPoint" is the enemies' cover spot.
    eng::Registry::RegisterComponent<CoverPoint>("PlayerCoverPoint");
    eng::Registry::RegisterComponent<TriggerSound>("TriggerSound");
    eng::Registry::RegisterComponent<TriggerAnimSound>("TriggerAnimSound");
    eng::Registry::RegisterComponent<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate");
    eng::Registry::RegisterComponent<TempAudioTimer>("TempAudioTimer");
    eng::Registry::RegisterComponent<CamAndWeapAnims>("CamAndWeapAnims");
}
