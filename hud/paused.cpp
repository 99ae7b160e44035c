/*
 * Connects the pause panel to the player profile, the audio listener and the stored look
 * sensitivity. Awake and Start set focus and buttons, SetSound pushes the profile's sound state
 * out to icon and listener, and OnEnable and the slider handler carry the sensitivity in and out.
 */
#include "hud/paused.h"

#include "core/game_options.h"
#include "hud/rfps_ui_controller.h"
#include "platform/audio/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "player/smooth_mouse_look.h"

void Paused::Awake() { KeepFocus(resumeButton.get(), resumeButton.get()); }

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

namespace {
SmoothMouseLook* LiveLook() {
    return eng::World::Exists() ? eng::World::Get().FindObjectOfType<SmoothMouseLook>() : nullptr;
}
}  // namespace

// Static, so it also has to answer when no world or no look exists; the stored setting, or its
// default, then stands in.
float Paused::LookSensitivity() {
    if (SmoothMouseLook* look = LiveLook()) return look->getSensitivity();
    return eng::StoredSettings::GetFloat("Sensitivity", SmoothMouseLook::kDefaultSensitivity);
}

void Paused::OnEnable() {
    // Set without notifying, so that merely opening the panel does not run the change handler and
    // save.
    if (ui::Slider* s = sensitivitySlider.get()) s->SetValueWithoutNotify(LookSensitivity());
}

void Paused::OnSensitivityValueChanged() {
    ui::Slider* s = sensitivitySlider.get();
    if (!s) return;
    if (menuManager) menuManager->SensitivityValue(s->value);
    // The whole set is loaded first because Save writes it back; only the sensitivity changes.
    Corventa::GameOptions o = Corventa::GameOptions::Load();
    o.lookSensitivity = s->value;
    o.Save();  // the look (and an open options screen) follow through GameOptions::changed
}
