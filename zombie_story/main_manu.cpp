/*
 * Fills the story menu panel from stored settings and turns its buttons into a scene load.
 * Enabling the panel runs Refresh, which reads the stored levels and touchpad sensitivities into
 * the labels and sliders; the slider handlers carry changes the other way. The story buttons write
 * the chosen mode into the shared ItemChange before loading the zombie scene, where the level
 * layout reads it.
 */
#include "zombie_story/main_manu.h"

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "platform/zombie/touchpad_settings.h"
#include "zombie_story/item_change.h"
#include "zombie_story/zombie_level.h"

namespace Corventa::Zombie {

// `storedLevel` counts from zero and the label from one: with 12 levels, 11 gives "STORY LEVEL 12"
// and 12 gives "STORY COMPLETE". A `storyLevels` of zero or less turns the complete text off.
std::string MainManu::StoryText(int storedLevel, int storyLevels) {
    if (storedLevel < 0) storedLevel = 0;
    if (storyLevels > 0 && storedLevel >= storyLevels) return "STORY COMPLETE";
    return "STORY LEVEL " + std::to_string(storedLevel + 1);
}

ItemChange* MainManu::Choices() {
    if (ItemChange* c = ItemChange::Get()) return c;
    // Opened without the menu's carrier (a test scene): make one.
    eng::GameObject* go = eng::World::Get().CreateObject("ItemChange");
    return go->AddComponent<ItemChange>();
}

void MainManu::Refresh() {
    int stored = eng::StoredSettings::GetInt(kZombieLevelKey, 0);
    ZombieLevel = (stored < 0 ? 0 : stored) + 1;
    SideLevel = eng::StoredSettings::GetInt(kSideLevelKey, 0) + 1;
    if (ui::Text* t = ModMenuLevelText.get()) t->text = StoryText(stored, storyLevels);
    if (ui::Text* t = SideLevelText.get()) t->text = "SIDE LEVEL " + std::to_string(SideLevel);
    // While this is set both slider handlers return at once, so filling in the sliders can't write
    // the settings back.
    refreshing_ = true;
    if (ui::Slider* s = touchpadSensitivitySlider.get()) {
        s->SetValueWithoutNotify(zombie::TouchpadSettings::Sensitivity());
        if (ui::Slider* a = touchpadAimingSensitivitySlider.get())
            a->SetValueWithoutNotify(zombie::TouchpadSettings::AimingSensitivity());
    }
    refreshing_ = false;
}

void MainManu::OnEnable() { Refresh(); }

void MainManu::Open() { gameObject()->SetActive(true); }
void MainManu::Close() { gameObject()->SetActive(false); }

void MainManu::MainStory() {
    ItemChange* c = Choices();
    c->gameMod = ItemChange::GameMod::MainMenu;
    // Cleared explicitly because an ItemChange that already exists may still hold true from
    // MainStoryOneModel.
    c->IsOneThing = false;
    eng::World::Get().LoadScene(zombieScene);
}

void MainManu::MainStoryOneModel() {
    ItemChange* c = Choices();
    c->gameMod = ItemChange::GameMod::MainMenu;
    c->IsOneThing = true;
    c->OneThing = 2;
    eng::World::Get().LoadScene(zombieScene);
}

void MainManu::SideStory() {
    ItemChange* c = Choices();
    c->gameMod = ItemChange::GameMod::FullLevel;
    c->IsOneThing = false;
    eng::World::Get().LoadScene(zombieScene);
}

void MainManu::OnTouchpadSensitivityChanged() {
    if (refreshing_) return;
    if (ui::Slider* s = touchpadSensitivitySlider.get()) zombie::TouchpadSettings::SetSensitivity(s->value);
}

void MainManu::OnTouchpadAimingSensitivityChanged() {
    if (refreshing_) return;
    if (ui::Slider* s = touchpadAimingSensitivitySlider.get()) zombie::TouchpadSettings::SetAimingSensitivity(s->value);
}

}  // namespace Corventa::Zombie
