#pragma once
// The level-completed panel: its content (popUp) slides to the centre, then game time stops.
#include "hud/end_panel.h"
#include "platform/ui/rect_transform.h"

namespace Corventa::GamePlay {

class GameCompleted : public EndPanel {
public:
    eng::Ref<ui::RectTransform> popUp;   // the panel's content
    eng::Ref<ui::Button> homeButton;     // optional
    eng::Ref<ui::Button> replayButton;   // optional

    void Awake() override;  // focus: Replay first; no way back
    void Start() override;

    BOOST_DESCRIBE_CLASS(GameCompleted, (EndPanel),
                         (popUp, homeButton, replayButton, DeActive, OnHomeButtonClick, OnReplayButtonClick), (),
                         ())

protected:
    void SlideIn() override;
};

}  // namespace Corventa::GamePlay
