/*
 * Fills a small or a large popup and passes the player's answer to the listeners on YesButton and
 * NoButton. Dialog::Show picks the popup, drops the previous caller's listeners where needed and
 * shows just the parts it was given. A click reaches DialogBox, which raises the event through the
 * Dialog instance, or directly when there is none. The negative answer then closes the box; the
 * positive one does not close it by itself.
 */
#include "hud/dialog.h"

#include "core/game_controller.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/log.h"
#include "platform/ui/focus.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "player/input_control.h"

namespace Corventa::Controller {

namespace {
// Does nothing for null, so a popup's parts can be passed unchecked.
void SetShown(eng::Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}
}  // namespace

// ---- DialogBox ----

void DialogBox::Awake() {
    // Adding the listeners a second time would raise the event twice for one click.
    if (wired_) return;
    wired_ = true;
    // Keyboard and gamepad: the positive answer takes the focus (the negative when it is the
    // only one shown), and cancel is the negative button.
    ui::FocusScope* scope = ui::FocusScope::Ensure(gameObject());
    scope->firstSelected = positiveButton.get();
    scope->cancelButton = negativeButton.get();
    if (auto* b = positiveButton.get()) b->onClick.Add<&DialogBox::PositiveButtonCallBack>(this);
    if (auto* b = negativeButton.get()) b->onClick.Add<&DialogBox::NegativeButtonCallBack>(this);
}

void DialogBox::OnDestroy() {
    if (!wired_) return;
    if (auto* b = positiveButton.get()) b->onClick.Remove<&DialogBox::PositiveButtonCallBack>(this);
    if (auto* b = negativeButton.get()) b->onClick.Remove<&DialogBox::NegativeButtonCallBack>(this);
}

void DialogBox::PositiveButtonCallBack() {
    if (Dialog* d = Dialog::Instance()) d->YesEventFire();
    else Dialog::YesButton.Raise();
}

void DialogBox::NegativeButtonCallBack() {
    if (Dialog* d = Dialog::Instance()) d->NoEventFire();
    else Dialog::NoButton.Raise();
    gameObject()->SetActive(false);
}

void DialogBox::SetButtonLabel(ui::Button* b, const char* label) {
    if (!b) return;
    if (auto* t = b->gameObject()->GetComponentInChildren<ui::Text>(true)) t->text = label ? label : "";
}

// ---- Dialog ----

void Dialog::Awake() {
    // The first Dialog to wake keeps this place; a later one does not replace it.
    if (!_instance) _instance = this;
    IDialogService::Register(this);
}

void Dialog::Show(const char* title, const char* positiveButtonText, const char* negativeButtonText,
                  const char* instruction, Sprite* image, bool fullScreen, eng::Object* owner) {
    // A pending close belongs to the popup it was set for, not to this one.
    CancelInvoke("DeActive");
    // The briefing never shows through a dialog: the dialog closes it.
    if (GameController* hub = GameController::Instance())
        if (RFPSUIController* hud = hub->uiController.get()) hud->CloseBriefing();
    // A dialog that can be answered (full screen, or with a button) replaces the one before, and
    // that one's caller's answers go with it. A plain message beside it answers nothing.
    if (fullScreen || positiveButtonText || negativeButtonText) {
        // If A asked and B now asks, A's listeners go and B's stay, even those B added before
        // calling Show. When A asks again, its own are kept.
        if (eng::Object* previous = currentOwner.get(); previous && previous != owner) {
            YesButton.RemoveOwner(previous->handle());
            NoButton.RemoveOwner(previous->handle());
        }
        currentOwner = owner;
    }
    if (fullScreen) {
        SetShown(smallPopUp.get(), false);
        currentDialogBox = largePopUp;
        SetShown(currentDialogBox.get(), true);
        if (GameController* gc = GameController::Instance()) {
            InputControl* in = gc->inputControl.get();
            // Acts only while sprint is held. The HUD's handler comes first, and the input
            // controller is called directly only without a HUD.
            if (in && in->sprintHold) {
                if (RFPSUIController* hud = gc->uiController.get()) hud->OnSprintButtonClick();
                else in->Sprint();
            }
        }
    } else {
        // The large popup is left as it is, so a small message can appear beside it. From here on
        // DeActive closes the small one.
        currentDialogBox = smallPopUp;
        SetShown(currentDialogBox.get(), true);
    }
    DialogBox* box = currentDialogBox.get();
    if (!box) {
        eng::Log::Error("Dialog: no popup to show \"" + std::string(title ? title : "") + "\"");
        return;
    }
    // The box still has the parts of its last use, so these are all hidden first and only those
    // with an argument come back.
    SetShown(box->displayImage.get(), false);
    SetShown(box->negativeButton.get(), false);
    SetShown(box->instructionText.get(), false);
    SetShown(box->positiveButton.get(), false);
    if (auto* h = box->headingText.get()) h->text = title ? title : "";
    if (image) {
        if (auto* img = box->displayImage.get()) {
            SetShown(img, true);
            img->overrideSprite = image;
            img->SetNativeSize();
        }
    }
    if (negativeButtonText) {
        SetShown(box->negativeButton.get(), true);
        DialogBox::SetButtonLabel(box->negativeButton.get(), negativeButtonText);
    }
    if (positiveButtonText) {
        SetShown(box->positiveButton.get(), true);
        DialogBox::SetButtonLabel(box->positiveButton.get(), positiveButtonText);
    }
    if (instruction) {
        SetShown(box->instructionText.get(), true);
        box->instructionText->text = instruction;
    }
    // A message nobody can answer would otherwise stay up, so it closes after 3 s; a full-screen
    // one stays even without buttons.
    if (!negativeButtonText && !positiveButtonText && !fullScreen) Invoke<&Dialog::DeActive>("DeActive", 3.f);
}

void Dialog::DeActive() {
    // Also drops a pending timer when called directly, so that it cannot close a later popup.
    CancelInvoke("DeActive");
    if (DialogBox* box = currentDialogBox.get()) box->gameObject()->SetActive(false);
}

eng::GameObject* Dialog::getActivePopup() {
    // Returns the last popup shown even after it has closed, so callers must check that it is
    // active. Before the first Show it hides the small popup and returns the large one, or null if
    // there is none.
    if (DialogBox* box = currentDialogBox.get()) return box->gameObject();
    SetShown(smallPopUp.get(), false);
    return largePopUp ? largePopUp->gameObject() : nullptr;
}

void Dialog::YesEventFire() { YesButton.Raise(); }
void Dialog::NoEventFire() { NoButton.Raise(); }

}  // namespace Corventa::Controller
