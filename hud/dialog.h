#pragma once
// The popup dialog of a gameplay scene: a titled message with up to two buttons, an optional
// picture and an instruction line, in a small or a full-screen popup. Which button was pressed
// is told through the process-wide events YesButton and NoButton.
//
// Calling protocol: a caller adds its handlers (methods of one object, the owner) to NoButton
// and/or YesButton and passes that object to Show; each of its handlers removes every handler the
// caller added, then acts (and for the positive path hides getActivePopup()). A Show that can be
// answered (full screen, or with a button) and names another owner (or none) drops the handlers
// of the owner of the dialog it replaces, so a new dialog's buttons never run an earlier caller's
// answers; a plain message shown beside a dialog leaves its answers alone. Handlers added without an owner object
// (free functions) are left alone.
#include <boost/describe.hpp>

#include "core/interfaces.h"
#include "core/sprite.h"
#include "platform/engine/event.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace ui { class Text; class Image; class Button; }

namespace Corventa::Controller {

// One popup view (the small and the full-screen popup are each one).
class DialogBox : public eng::Component {
public:
    eng::Ref<ui::Text> headingText;
    eng::Ref<ui::Text> instructionText;
    eng::Ref<ui::Image> displayImage;
    eng::Ref<ui::Button> positiveButton;  // each button has a child Text with its label
    eng::Ref<ui::Button> negativeButton;

    // Raises YesButton; the popup stays open.
    void PositiveButtonCallBack();
    // Raises NoButton, then hides this popup.
    void NegativeButtonCallBack();
    // Sets a button's label (its first child Text).
    static void SetButtonLabel(ui::Button* b, const char* label);

    // Wires the buttons as soon as the popup first exists (a Show may press them at once).
    void Awake() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(DialogBox, (eng::Component),
                         (headingText, instructionText, displayImage, positiveButton, negativeButton,
                          PositiveButtonCallBack, NegativeButtonCallBack),
                         (), ())

private:
    bool wired_ = false;
};

class Dialog : public eng::Component, public IDialogService {
public:
    eng::Ref<DialogBox> smallPopUp;
    eng::Ref<DialogBox> largePopUp;
    static inline eng::Event<> YesButton;
    static inline eng::Event<> NoButton;
    static inline eng::Ref<Dialog> _instance;
    eng::Ref<DialogBox> currentDialogBox;  // the popup last shown; empty before the first Show

    static Dialog* Instance() { return eng::FindInstance(_instance); }

    // Every argument but fullScreen may be null: a null button text hides that button, a null
    // instruction hides the line, a null image hides the picture. A small popup without buttons
    // closes itself after 3 seconds. A new Show cancels an automatic close still pending.
    // `owner` is the object whose handlers answer this dialog (may be null).
    void Show(const char* title, const char* positiveButtonText, const char* negativeButtonText,
              const char* instruction, Sprite* image, bool fullScreen, eng::Object* owner) override;
    void Show(const char* title, const char* positiveButtonText, const char* negativeButtonText,
              const char* instruction, Sprite* image, bool fullScreen) {
        Show(title, positiveButtonText, negativeButtonText, instruction, image, fullScreen, nullptr);
    }
    // Hides the active popup and cancels a pending automatic close.
    void DeActive() override;
    eng::Event<>& Yes() override { return YesButton; }
    eng::Event<>& No() override { return NoButton; }
    // The object whose handlers answer the dialog now showing (empty: none named).
    eng::Ref<eng::Object> currentOwner;
    // The object of the popup last shown; before any Show, hides the small popup and returns
    // the full-screen popup's object.
    eng::GameObject* getActivePopup() override;
    void YesEventFire();
    void NoEventFire();

    void Awake() override;

    BOOST_DESCRIBE_CLASS(Dialog, (eng::Component),
                         (smallPopUp, largePopUp, currentDialogBox, DeActive, YesEventFire, NoEventFire,
                          (void(const char*, const char*, const char*, const char*, Sprite*, bool)) Show,
                          YesButton, NoButton), (), ())
};

}  // namespace Corventa::Controller
