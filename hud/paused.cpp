#include "hud/paused.h"

#include "hud/rfps_ui_controller.h"
#include "platform/audio/audio.h"
#include "platform/engine/log.h"

void Paused::Start() {
    WireButton(homeButton.get(), true);
    WireButton(replayButton.get(), false);
    if (ui::Button* b = resumeButton.get()) b->onClick.Add<&Paused::DeActive>(static_cast<EndPanel*>(this));
    SetSound();
}

void Paused::SetSound() {
    if (!menuManager) {
        eng::Log::Warning("Paused: no profile, sound left as it is");
        return;
    }
    bool on = menuManager->IsSoundOn();
    if (ui::Image* img = soundImage.get()) {
        img->sprite = HudSprite(menuManager->getSoundIcon(on));
        img->SetNativeSize();
    }
    audio::Listener::SetPaused(on);
    audio::Listener::SetVolume(menuManager->SoundVolume());
}

void Paused::OnSoundButtonClick() {
    if (!menuManager) return;
    menuManager->IsSoundOn(!menuManager->IsSoundOn());
    SetSound();
}

void Paused::OnSensitivityValueChanged() {
    if (!menuManager || !sensitivitySlider) return;
    menuManager->SensitivityValue(sensitivitySlider->value);
}
