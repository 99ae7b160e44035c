/*
 * Turns touch drags into input for the look component. The drag handlers store the event pointer
 * and whether a drag is under way; Update reads both each frame, scales the delta and hands it on.
 * The handlers can therefore run before a look component exists.
 */
#include "player/aim_area.h"

#include "core/game_controller.h"
#include "platform/engine/world.h"
#include "platform/zombie/touchpad_settings.h"
#include "player/fps_player.h"
#include "player/smooth_mouse_look.h"

float UI_Aim::TouchScale(const SmoothMouseLook& look) {
    // Without a player on the look component the game controller's player is used; if that is
    // missing too, the plain sensitivity applies.
    const character::AimState* aim = look.FPSPlayerComponent.get();
    if (!aim)
        if (Corventa::GameController* gc = Corventa::GameController::Instance()) aim = gc->fpsPlayer.get();
    return aim && aim->zoomed ? zombie::TouchpadSettings::AimingSensitivity() : zombie::TouchpadSettings::Sensitivity();
}

void UI_Aim::Awake() {
    if (!PlayerAim && eng::World::Exists()) PlayerAim = eng::World::Get().FindObjectOfType<SmoothMouseLook>();
    if (Corventa::GameController* gc = Corventa::GameController::Instance()) gc->uiAim = this;
}

void UI_Aim::OnBeginDrag(ui::PointerEventData& e) {
    canMouseLook = true;
    myData = &e;
}

void UI_Aim::OnDrag(ui::PointerEventData& e) { myData = &e; }

void UI_Aim::OnEndDrag(ui::PointerEventData& e) {
    myData = &e;
    canMouseLook = false;
}

void UI_Aim::Update() {
    SmoothMouseLook* look = PlayerAim.get();
    if (!look) {
        // The player may arrive after the HUD (a sky diver landing hands over later).
        if (eng::World::Exists()) PlayerAim = eng::World::Get().FindObjectOfType<SmoothMouseLook>();
        look = PlayerAim.get();
        if (!look) return;
    }
    look->canMouseLook = canMouseLook;
    if (myData) {
        deltaOfPointer = myData->delta;
        // A 10 pixel drag at sensitivity 0.5 reaches the look component as 5.
        const float s = TouchScale(*look);
        look->setMouseData(deltaOfPointer.x * s, deltaOfPointer.y * s);
    }
}
