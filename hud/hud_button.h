#pragma once
// Binds one on-screen button to a HUD handler. Hold controls (fire, jump, crouch, prone, grenade,
// next and previous weapon, defuse) get true on press and false on release (a release also comes
// when the button is disabled mid-press, so nothing sticks); the others run on click.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/ui/selectable.h"

class RFPSUIController;

enum class HudControl {
    Fire, Reload, Zoom, NextWeapon, PrevWeapon, Grenade, Jump, Sprint, Prone, Cover, GameType,
    NextCover, LeftCover, RightCover, Inventory, Pause, FpsToTps, Defuse
};
BOOST_DESCRIBE_ENUM(HudControl, Fire, Reload, Zoom, NextWeapon, PrevWeapon, Grenade, Jump, Sprint, Prone, Cover,
                    GameType, NextCover, LeftCover, RightCover, Inventory, Pause, FpsToTps, Defuse)

class HudButton : public eng::Component {
public:
    HudControl control = HudControl::Fire;
    eng::Ref<RFPSUIController> controller;  // the hub's HUD when empty

    // Whether the control is held (true on press, false on release) rather than clicked.
    static bool IsHold(HudControl c);
    // Runs the control's handler: `down` for hold controls, ignored for click controls.
    static void Apply(RFPSUIController* hud, HudControl c, bool down);

    void Awake() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(HudButton, (eng::Component), (control, controller), (), ())

private:
    RFPSUIController* Hud();
    void OnPress();
    void OnRelease();
    void OnClick();
    eng::Ref<ui::Button> button_;
};
