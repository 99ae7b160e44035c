#include "hud/desktop_input.h"

#include "core/game_controller.h"
#include "hud/options_screen.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "player/input_control.h"
#include "player/smooth_mouse_look.h"

namespace {
// Whether the mouse is over a widget that takes clicks (a button, slider...), so that clicking it
// does not also fire the weapon.
bool MouseOverSelectable() {
    ui::EventSystem* es = ui::EventSystem::Current();
    if (!es) return false;
    eng::GameObject* hit = es->Raycast(input::Input::mousePosition());
    for (eng::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
        if (t->gameObject()->GetComponent<ui::Selectable>()) return true;
    return false;
}
}  // namespace

RFPSUIController* DesktopInput::Hud() {
    if (RFPSUIController* h = controller.get()) return h;
    if (RFPSUIController* h = GetComponent<RFPSUIController>()) return controller = h, h;
    if (auto* hub = Corventa::GameController::Instance()) return hub->uiController.get();
    return nullptr;
}

InputControl* DesktopInput::Input() const {
    if (InputControl* in = GetComponent<InputControl>()) return in;
    auto* hub = Corventa::GameController::Instance();
    return hub ? hub->inputControl.get() : nullptr;
}

bool DesktopInput::InPlay(RFPSUIController* hud) {
    auto* hub = Corventa::GameController::Instance();
    if (!hub || hub->fightHeld || hub->IsPaused || hub->levelEnded() || eng::Time::timeScale() <= 0.f) return false;
    if (!hud) return true;
    for (eng::Component* panel : {static_cast<eng::Component*>(hud->_pause.get()),
                                  static_cast<eng::Component*>(hud->_gameFailed.get()),
                                  static_cast<eng::Component*>(hud->_gameCompleted.get())})
        if (panel && panel->gameObject()->activeInHierarchy()) return false;
    if (auto* brief = hud->startMessage.get(); brief && brief->gameObject()->activeInHierarchy()) return false;
    if (auto* dialog = Corventa::IDialogService::Instance())
        if (eng::GameObject* popup = dialog->getActivePopup(); popup && popup->activeInHierarchy()) return false;
    // Anything else holding the keyboard and gamepad focus (a screen over play) is not play.
    if (ui::FocusScope::Top()) return false;
    return true;
}

void DesktopInput::Update() {
    InputControl* in = Input();
    RFPSUIController* hudNow = Hud();
    input::Input::SetPointerCaptured(mouseLook && input::Input::windowFocused() && InPlay(hudNow));
    if (RFPSUIController* hud = hudNow) HudButtons(hud);
    else if (in) Buttons(in);
    if (in) Look();
}

void DesktopInput::Handle(RFPSUIController* hud, const char* action, HudControl c, bool play) {
    bool& held = held_[int(c)];
    if (HudButton::IsHold(c)) {
        if (play && input::Input::GetButtonDown(action) && !held) {
            held = true;
            HudButton::Apply(hud, c, true);
        } else if (held && !input::Input::GetButton(action)) {
            held = false;  // a release always gets through, so nothing stays held
            HudButton::Apply(hud, c, false);
        }
    } else if (play && input::Input::GetButtonDown(action)) {
        HudButton::Apply(hud, c, false);
    }
}

void DesktopInput::HudButtons(RFPSUIController* hud) {
    using input::Input;
    // A press the UI took (A or Enter on a focused button, B or Escape closing a panel) is not
    // also a jump, a crouch or a pause; and with a panel, dialog or the briefing up, the play
    // controls start nothing.
    ui::EventSystem* es = ui::EventSystem::Current();
    const bool uiTook = es && es->navigationUsedThisFrame();
    const bool play = !uiTook && InPlay(hud);

    // Fire: a mouse press on a widget belongs to the widget.
    if (Input::GetButtonDown("fire") && Input::GetMouseButtonDown(0) && !Input::pointerCaptured() && MouseOverSelectable())
        fireFromUi_ = true;
    if (fireFromUi_) {
        if (!Input::GetButton("fire")) fireFromUi_ = false;
    } else {
        Handle(hud, "fire", HudControl::Fire, play);
    }
    // Aim while the button is held (the right mouse button also turns the view).
    if (play && Input::GetButtonDown("aim") && !aimHeld_) {
        aimHeld_ = true;
        hud->OnZoomButtonClick();
    } else if (aimHeld_ && !Input::GetButton("aim")) {
        aimHeld_ = false;
        if (Zoomed()) hud->OnZoomButtonClick();
    }
    Handle(hud, "reload", HudControl::Reload, play);
    Handle(hud, "jump", HudControl::Jump, play);
    Handle(hud, "crouch", HudControl::Cover, play);
    Handle(hud, "prone", HudControl::Prone, play);
    Handle(hud, "sprint", HudControl::Sprint, play);
    Handle(hud, "grenade", HudControl::Grenade, play);
    Handle(hud, "nextWeapon", HudControl::NextWeapon, play);
    Handle(hud, "previousWeapon", HudControl::PrevWeapon, play);
    Handle(hud, "cameraMode", HudControl::GameType, play);
    // The inventory and pause keys toggle, so they also work with their screen up.
    Handle(hud, "inventory", HudControl::Inventory, !uiTook);

    // Pause toggles: a second press resumes (an open options screen takes Escape itself).
    if (!uiTook && Input::GetButtonDown("pause") && !OptionsScreen::AnyOpen()) {
        Paused* p = hud->_pause.get();
        if (p && p->gameObject()->activeInHierarchy()) p->OnResumeButtonClick();
        else hud->OnPauseButtonClick();
    }
}

// Without a HUD the bound actions drive the input controller the way the buttons would.
void DesktopInput::Buttons(InputControl* in) {
    using input::Input;
    if (Input::GetButtonDown("fire")) in->fireHold = true;
    if (Input::GetButtonUp("fire")) in->fireHold = false;
    if (Input::GetButtonDown("aim")) in->ZoomWeapon();
    if (Input::GetButtonUp("aim") && in->zoomHold) in->ZoomWeapon();
    if (Input::GetButtonDown("reload")) in->RelodWeapon();
    if (Input::GetButtonDown("jump")) in->jumpPress = true;
    if (Input::GetButtonUp("jump")) in->jumpPress = false;
    if (Input::GetButtonDown("crouch")) in->Crouch(true);
    if (Input::GetButtonUp("crouch")) in->Crouch(false);
    if (Input::GetButtonDown("prone")) in->Prone(true);
    if (Input::GetButtonUp("prone")) in->Prone(false);
    if (Input::GetButtonDown("sprint")) in->Sprint();
    if (Input::GetButtonDown("grenade")) in->grenadeHold = true;
    if (Input::GetButtonUp("grenade")) in->grenadeHold = false;
    if (Input::GetButtonDown("nextWeapon")) in->selectNextPress = true;
    if (Input::GetButtonUp("nextWeapon")) in->selectNextPress = false;
    if (Input::GetButtonDown("previousWeapon")) in->selectPrevPress = true;
    if (Input::GetButtonUp("previousWeapon")) in->selectPrevPress = false;
    if (Input::GetButtonDown("cameraMode"))
        if (auto* hub = Corventa::GameController::Instance()) hub->ChangePlayerState();
}

// Mouse look while the pointer is captured (or the right button is held); the right stick always
// turns the view.
void DesktopInput::Look() {
    using input::Input;
    if (!mouseLook || !Corventa::GameController::Instance()) return;
    // Looked up once (again only while there is none).
    if (!look_ && eng::World::Exists()) look_ = eng::World::Get().FindObjectOfType<SmoothMouseLook>();
    SmoothMouseLook* look = look_.get();
    if (!look || look->canMouseLook) return;  // the aim area is dragging
    if (Input::pointerCaptured() || Input::GetMouseButton(1) || Input::gamepadConnected()) {
        bool onUi = look->OnUI;
        look->OnUI = false;
        look->LookStep();
        look->OnUI = onUi;
    }
}

bool DesktopInput::Zoomed() const {
    InputControl* in = Input();
    return in && in->zoomHold;
}

void DesktopInput::OnDisable() {
    input::Input::SetPointerCaptured(false);
    RFPSUIController* hud = controller.get();
    if (!hud)
        if (auto* hub = Corventa::GameController::Instance()) hud = hub->uiController.get();
    if (aimHeld_) {
        aimHeld_ = false;
        if (hud && Zoomed()) hud->OnZoomButtonClick();
    }
    for (int i = 0; i <= int(HudControl::Defuse); ++i) {
        if (!held_[i]) continue;
        held_[i] = false;
        HudButton::Apply(hud, HudControl(i), false);
    }
}
