/*
 * Turns a press, release or click of one on-screen button into a call on the HUD. Awake subscribes
 * to press and release or to click, as IsHold decides, and the callbacks go through Apply, which
 * picks the HUD handler. The HUD is looked up at each event, so it may appear or change after
 * Awake. IsHold and Apply are static, so other input sources can use the same mapping without a
 * button.
 */
#include "hud/hud_button.h"

#include "core/game_controller.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/log.h"

bool HudButton::IsHold(HudControl c) {
    // Must agree with Apply: a control whose handler takes `down` belongs in this list, or a click
    // would only ever send it false.
    switch (c) {
        case HudControl::Fire:
        case HudControl::NextWeapon:
        case HudControl::PrevWeapon:
        case HudControl::Grenade:
        case HudControl::Jump:
        case HudControl::Prone:
        case HudControl::Cover:
        case HudControl::Defuse:
            return true;
        default:
            return false;
    }
}

void HudButton::Apply(RFPSUIController* hud, HudControl c, bool down) {
    if (!hud) return;
    switch (c) {
        case HudControl::Fire: hud->OnFireButtonClick(down); break;
        case HudControl::NextWeapon: hud->OnNextWeaponButtonClick(down); break;
        case HudControl::PrevWeapon: hud->OnPrevWeaponButtonClick(down); break;
        case HudControl::Grenade: hud->OnGrenadeButtonClick(down); break;
        case HudControl::Jump: hud->OnJumpButtonClick(down); break;
        case HudControl::Prone: hud->OnProneButtonClick(down); break;
        case HudControl::Cover: hud->OnCoverButtonClick(down); break;
        case HudControl::Defuse: hud->OnDefuseButtonClick(down); break;
        case HudControl::Reload: hud->OnReloadButtonClick(); break;
        case HudControl::Zoom: hud->OnZoomButtonClick(); break;
        case HudControl::Sprint: hud->OnSprintButtonClick(); break;
        case HudControl::GameType: hud->OnGameTypeButtonClick(); break;
        case HudControl::NextCover: hud->OnNextCoverButtonClick(); break;
        case HudControl::LeftCover: hud->OnLeftCoverButtonClick(); break;
        case HudControl::RightCover: hud->OnRightCoverButtonClick(); break;
        case HudControl::Inventory: hud->OnInventoryButtonClick(); break;
        case HudControl::Pause: hud->OnPauseButtonClick(); break;
        case HudControl::FpsToTps: hud->FpsToTps(); break;
    }
}

RFPSUIController* HudButton::Hud() {
    // An assigned controller wins over the hub's HUD. The result may be null, which Apply ignores.
    if (RFPSUIController* h = controller.get()) return h;
    if (auto* hub = Corventa::GameController::Instance()) return hub->uiController.get();
    return nullptr;
}

void HudButton::Awake() {
    ui::Button* b = GetComponent<ui::Button>();
    if (!b) {
        eng::Log::Warning("HudButton on \"" + gameObject()->name + "\" has no Button");
        return;
    }
    button_ = b;
    if (IsHold(control)) {
        b->onPress.Add<&HudButton::OnPress>(this);
        b->onRelease.Add<&HudButton::OnRelease>(this);
    } else {
        b->onClick.Add<&HudButton::OnClick>(this);
    }
}

void HudButton::OnDestroy() {
    ui::Button* b = button_.get();
    if (!b) return;
    // All three are removed whichever pair Awake chose, so the clean-up does not depend on
    // `control`, a public field that may have changed since.
    b->onPress.Remove<&HudButton::OnPress>(this);
    b->onRelease.Remove<&HudButton::OnRelease>(this);
    b->onClick.Remove<&HudButton::OnClick>(this);
}

void HudButton::OnPress() { Apply(Hud(), control, true); }
void HudButton::OnRelease() { Apply(Hud(), control, false); }
// The false is only a filler: Apply does not pass it on for click controls.
void HudButton::OnClick() { Apply(Hud(), control, false); }
