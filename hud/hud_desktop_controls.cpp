/*
 * Polls the named input actions every frame and sends them to the HUD through the mapping of the
 * on-screen buttons. Update treats fire, aim and pause specially and leaves the rest to Handle,
 * which turns a held action into one true and one false call. held_ and aimHeld_ remember between
 * frames what was begun, so that OnDisable can end it.
 */
#include "hud/hud_desktop_controls.h"

#include "core/game_controller.h"
#include "hud/rfps_ui_controller.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "player/input_control.h"

namespace {
// Whether the mouse is over a widget that takes clicks (a button, slider...), so that clicking it
// does not also fire the weapon.
bool MouseOverSelectable() {
    ui::EventSystem* es = ui::EventSystem::Current();
    if (!es) return false;
    eng::GameObject* hit = es->Raycast(input::Input::mousePosition());
    // The hit may be a child of the widget, such as a button's label, so its ancestors are
    // searched too.
    for (eng::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject()->GetComponent<ui::Selectable>()) return true;
    return false;
}
}  // namespace

RFPSUIController* HudDesktopControls::Hud() {
    if (RFPSUIController* h = controller.get()) return h;
    // A HUD found on this object is cached in controller; the hub's is fetched anew each time.
    if (RFPSUIController* h = GetComponent<RFPSUIController>()) return controller = h, h;
    if (auto* hub = Corventa::GameController::Instance()) return hub->uiController.get();
    return nullptr;
}

void HudDesktopControls::Handle(RFPSUIController* hud, const char* action, HudControl c) {
    bool& held = held_[int(c)];
    if (HudButton::IsHold(c)) {
        // `held` pairs the calls: false is sent only after a true sent from here. Press and
        // release are separate branches, so a tap shorter than a frame gives true in this update
        // and false in a later one.
        if (input::Input::GetButtonDown(action) && !held) {
            held = true;
            HudButton::Apply(hud, c, true);
        } else if (held && !input::Input::GetButton(action)) {
            held = false;
            HudButton::Apply(hud, c, false);
        }
    } else if (input::Input::GetButtonDown(action)) {
        HudButton::Apply(hud, c, false);
    }
}

void HudDesktopControls::Update() {
    RFPSUIController* hud = Hud();
    if (!hud) return;
    using input::Input;

    // Fire: a mouse press on a widget belongs to the widget.
    if (Input::GetButtonDown("fire") && Input::GetMouseButtonDown(0) && MouseOverSelectable()) fireFromUi_ = true;
    // Fire stays withheld until the action is let go, even if the pointer leaves the widget
    // meanwhile.
    if (fireFromUi_) {
        if (!Input::GetButton("fire")) fireFromUi_ = false;
    } else {
        Handle(hud, "fire", HudControl::Fire);
    }
    // Aim while the button is held (the right mouse button also turns the view).
    if (Input::GetButtonDown("aim") && !aimHeld_) {
        aimHeld_ = true;
        hud->OnZoomButtonClick();
    } else if (aimHeld_ && !Input::GetButton("aim")) {
        aimHeld_ = false;
        // The same click handler begins and ends the zoom, so it is called again only while the
        // zoom is still on. If something else ended it meanwhile, a second call would not be an
        // ending.
        if (Zoomed()) hud->OnZoomButtonClick();
    }
    Handle(hud, "reload", HudControl::Reload);
    Handle(hud, "jump", HudControl::Jump);
    Handle(hud, "crouch", HudControl::Cover);
    Handle(hud, "prone", HudControl::Prone);
    Handle(hud, "sprint", HudControl::Sprint);
    Handle(hud, "grenade", HudControl::Grenade);
    Handle(hud, "nextWeapon", HudControl::NextWeapon);
    Handle(hud, "previousWeapon", HudControl::PrevWeapon);
    Handle(hud, "cameraMode", HudControl::GameType);
    Handle(hud, "inventory", HudControl::Inventory);

    // Pause toggles: a second press resumes.
    if (Input::GetButtonDown("pause")) {
        // The panel's visibility decides, not a flag kept here, so resuming with the panel's own
        // button does not put the key out of step.
        Paused* p = hud->_pause.get();
        if (p && p->gameObject()->activeInHierarchy()) p->OnResumeButtonClick();
        else hud->OnPauseButtonClick();
    }
}

bool HudDesktopControls::Zoomed() const {
    auto* hub = Corventa::GameController::Instance();
    InputControl* in = hub ? hub->inputControl.get() : nullptr;
    return in && in->zoomHold;
}

void HudDesktopControls::OnDisable() {
    RFPSUIController* hud = controller.get();
    if (aimHeld_) {
        aimHeld_ = false;
        if (hud && Zoomed()) hud->OnZoomButtonClick();
    }
    // Defuse is the last enumerator and also sets the size of held_; a control added after it
    // needs both bounds moved.
    for (int i = 0; i <= int(HudControl::Defuse); ++i) {
        if (!held_[i]) continue;
        held_[i] = false;
        HudButton::Apply(hud, HudControl(i), false);
    }
}
