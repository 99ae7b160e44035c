#include "player/register.h"

#include "hud/rfps_ui_controller.h"
#include "hud/ui_element.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/physics/physics.h"
#include "platform/ui/graphic.h"
#include "player/camera_handler.h"
#include "inventory/pick_up_item.h"
#include "player/collision_detector.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/player_inventory_action.h"
#include "player/player_move.h"
#include "player/player_outfit.h"
#include "player/practice.h"
#include "player/smooth_mouse_look.h"
#include "player/ui_aim.h"

void RegisterPlayerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<FPSPlayer>("FPSPlayer");
    eng::Registry::RegisterComponent<InputControl>("InputControl");
    eng::Registry::RegisterComponent<SmoothMouseLook>("SmoothMouseLook");
    eng::Registry::RegisterComponent<UI_Aim>("UI_Aim");
    eng::Registry::RegisterComponent<CameraHandler>("CameraHandler");
    eng::Registry::RegisterComponent<PlayerMove>("PlayerMove");
    eng::Registry::RegisterComponent<GunRotationcontroller>("GunRotationcontroller");
    eng::Registry::RegisterComponent<PlayerCharacterLink>("PlayerCharacterLink");
    eng::Registry::RegisterComponent<DesktopInput>("DesktopInput");
    eng::Registry::RegisterComponent<PracticeTarget>("PracticeTarget");
    eng::Registry::RegisterComponent<PlayerZone>("PlayerZone");
    eng::Registry::RegisterComponent<Corventa::Inventory::CollisionDetector>("CollisionDetector");
    eng::Registry::RegisterComponent<Corventa::Inventory::PlayerInventoryAction>("PlayerInventoryAction");
    eng::Registry::RegisterComponent<Corventa::Player::AniamtionStateBehavior>("AniamtionStateBehavior");
    eng::Registry::RegisterComponent<Corventa::Player::PlayerOutfit>("PlayerOutfit");
    eng::Registry::RegisterComponent<Corventa::Player::PartGroup>("PartGroup");
}
