#pragma once
// Keyboard, mouse and gamepad for the gameplay HUD: each bound action (platform/input's names)
// runs the same handler as its on-screen button, so both ways of playing share one path.
// Movement needs nothing here: the keys and the left stick feed the "Horizontal" and "Vertical"
// axes the player reads, like the on-screen joystick.
#include <boost/describe.hpp>

#include "hud/hud_button.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"

class HudDesktopControls : public eng::Component {
public:
    eng::Ref<RFPSUIController> controller;  // the HUD on this object, else the hub's

    void Update() override;
    void OnDisable() override;  // lets go of every held control

    BOOST_DESCRIBE_CLASS(HudDesktopControls, (eng::Component), (controller), (), ())

private:
    RFPSUIController* Hud();
    void Handle(RFPSUIController* hud, const char* action, HudControl c);
    bool Zoomed() const;
    bool aimHeld_ = false;
    bool fireFromUi_ = false;  // the mouse press that would fire went to a widget
    bool held_[int(HudControl::Defuse) + 1] = {};
};
