#pragma once
// The start briefing of a gameplay level: slides in when enabled, draws how many enemies the
// player must kill (5 to 9), tells the player, sets the hub's kill target and resets the HUD kill
// counter. Its start button slides it out and closes it. While it is up the hub holds the fight
// (GameController::fightHeld): nothing spawns, fires or grows hungry until START.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

class ControlsPage;

namespace Corventa::UI {

class StartMessage : public eng::Component {
public:
    eng::Ref<eng::GameObject> _PopUp;   // the sliding panel; the own object when unset
    eng::Ref<ui::Text> description;
    eng::Ref<ControlsPage> firstControls;  // opened over the first briefing a player sees; optional
    int randomEnemy = 0;                // the drawn kill target

    // Bound to the panel's start button: slides out, closes 0.5 s later.
    void StartMission();
    // Cancels a pending close and deactivates the panel.
    void Close();
    // Draws the target and writes it to the hub and the HUD.
    void Message();

    void Awake() override;  // the briefing holds the keyboard and gamepad focus (START)
    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(StartMessage, (eng::Component), (_PopUp, description, firstControls, randomEnemy, StartMission,
                                                          Close),
                         (), ())

private:
    void Slide(eng::Vec2 to);
    tween::Tween slide_;
};

}  // namespace Corventa::UI
