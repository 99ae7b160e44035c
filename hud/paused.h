#pragma once
// The pause panel: its content (the first child) slides to the screen centre, then game time
// stops; resume restores it. Also the sound toggle and the look sensitivity: the "Look" slider
// sets the one sensitivity the look reads (stored setting "Sensitivity", kept across levels and
// restarts) and shows it whenever the panel opens.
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
    // The slider's value becomes the look's sensitivity (and the profile's slider value).
    void OnSensitivityValueChanged();
    // The look sensitivity in use: the live look's, else the stored one.
    static float LookSensitivity();
    // Sound icon, global audio pause (the profile flag pauses when true) and volume.
    void SetSound();

    void Awake() override;  // focus: Resume first, and cancel resumes
    void Start() override;
    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(Paused, (Corventa::GamePlay::CentredPanel),
                         (resumeButton, homeButton, replayButton, menuManager, sensitivitySlider, soundImage,
                          DeActive, OnHomeButtonClick, OnReplayButtonClick, OnResumeButtonClick,
                          OnSoundButtonClick, OnSensitivityValueChanged, SetSound),
                         (), ())
};
