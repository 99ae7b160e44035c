#pragma once
// The level-failed panel: its content (the first child) slides to the screen centre, then game
// time stops.
#include "hud/centred_panel.h"

class GameFailed : public Corventa::GamePlay::CentredPanel {
public:
    eng::Ref<ui::Button> homeButton;    // optional
    eng::Ref<ui::Button> replayButton;  // optional

    void Awake() override;  // focus: Replay first; no way back
    void Start() override;

    BOOST_DESCRIBE_CLASS(GameFailed, (Corventa::GamePlay::CentredPanel),
                         (homeButton, replayButton, DeActive, OnHomeButtonClick, OnReplayButtonClick), (), ())
};
