#pragma once
// DesktopInput: keyboard, mouse and gamepad for desktop play, the one keyboard component of a
// level (on the player). With a HUD, each bound action (platform/input's names) runs the same
// handler as its on-screen button, so both ways of playing share one path; without one (scene
// helpers, tests) the actions drive the player's input controller directly. In play the pointer
// is captured (hidden, relative motion) and the mouse turns the view; on pause, panels, dialogs,
// the briefing and when the window loses focus it is released and the mouse works the widgets
// (the right button held still turns the view). The right stick always turns it; touch keeps
// its drag on the aim area. Out of play (a panel, dialog, the briefing) and on a press the UI
// took (A and Enter submit, B and Escape go back) the play controls start nothing. Movement
// needs nothing here: the keys and the left stick feed the "Horizontal" and "Vertical" axes the
// player reads.
#include <boost/describe.hpp>

#include "hud/hud_button.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

class InputControl;
class SmoothMouseLook;

class DesktopInput : public eng::Component {
public:
    bool mouseLook = true;                  // the mouse turns the view (captured in play)
    eng::Ref<RFPSUIController> controller;  // the HUD on this object, else the hub's

    void Update() override;
    void OnDisable() override;  // lets go of every held control and of the pointer

    // Whether the level is being played now: no briefing, panel, dialog, focus scope (a screen
    // over play) or frozen clock.
    static bool InPlay(RFPSUIController* hud);

    BOOST_DESCRIBE_CLASS(DesktopInput, (eng::Component), (mouseLook, controller), (), ())

private:
    RFPSUIController* Hud();
    InputControl* Input() const;
    void HudButtons(RFPSUIController* hud);
    void Buttons(InputControl* in);
    void Look();
    // One bound action as its HUD control; `play` false lets only releases through.
    void Handle(RFPSUIController* hud, const char* action, HudControl c, bool play);
    bool Zoomed() const;
    bool aimHeld_ = false;
    bool fireFromUi_ = false;  // the mouse press that would fire went to a widget
    bool held_[int(HudControl::Defuse) + 1] = {};
    eng::Ref<SmoothMouseLook> look_;
};
