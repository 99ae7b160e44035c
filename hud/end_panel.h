#pragma once
// What the end-of-level and pause panels share: the opening (slide the content in, then stop game
// time 0.3 s later), closing with time restored, and the home and replay buttons.
//
// The HUD shows a panel and runs its Action() routine on the panel's behalf (so the HUD's
// routines include it). Scene build numbers: 1 is the main menu, 2 the gameplay scene.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/tween/tween.h"
#include "platform/ui/selectable.h"

namespace Corventa::GamePlay {

inline constexpr int kMainMenuScene = 1;
inline constexpr int kGameplayScene = 2;
inline constexpr float kPanelSlideSeconds = 0.25f;
inline constexpr float kPanelFreezeDelay = 0.3f;

class EndPanel : public eng::Component {
public:
    // Restores time scale 1 and hides the panel.
    void DeActive();
    void OnHomeButtonClick();
    void OnReplayButtonClick();
    // The opening: slide in, wait 0.3 s of game time, stop game time. The time stays running
    // when the panel was closed meanwhile.
    eng::Routine Action();

    BOOST_DESCRIBE_CLASS(EndPanel, (eng::Component), (), (), ())

protected:
    // Starts the slide of the panel's content.
    virtual void SlideIn() = 0;
    void WireButton(ui::Button* b, bool home);
    // Keyboard and gamepad focus while the panel is up: `first` takes it when the panel opens,
    // `back` (may be null: the panel has no way back) is what cancel presses.
    void KeepFocus(ui::Button* first, ui::Button* back);
    tween::Tween slide_;
};

}  // namespace Corventa::GamePlay
