#pragma once
// The pause panel: its content (the first child) slides to the screen centre, then game time
// stops; resume restores it. Also the sound toggle and the look sensitivity of the profile.
#include "core/player_profile.h"
#include "hud/centred_panel.h"

class Paused : public Corventa::GamePlay::CentredPanel {
public:
    eng::Ref<ui::Button> resumeButton;  // optional
    eng::Ref<ui::Button> homeButton;    // optional
    eng::Ref<ui::Button> replayButton;  // optional
    MainMenuManager* menuManager = nullptr;  // the player profile
    eng::Ref<ui::Slider> sensitivitySlider;
    eng::Ref<ui::Image> soundImage;

    void OnResumeButtonClick() { DeActive(); }
    // Flips the profile's sound flag and applies it.
    void OnSoundButtonClick();
    // Stores the slider's value as the profile's sensitivity.
    void OnSensitivityValueChanged();
    // Sound icon, global audio pause (the profile flag pauses when true) and volume.
    void SetSound();

    void Start() override;

    BOOST_DESCRIBE_CLASS(Paused, (Corventa::GamePlay::CentredPanel),
                         (resumeButton, homeButton, replayButton, menuManager, sensitivitySlider, soundImage,
                          DeActive, OnHomeButtonClick, OnReplayButtonClick, OnResumeButtonClick,
                          OnSoundButtonClick, OnSensitivityValueChanged, SetSound),
                         (), ())
};
