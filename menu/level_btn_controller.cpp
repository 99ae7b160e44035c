/*
 * Decides how level buttons and mission entries look, from the number of cleared levels and the
 * stored selection. A level button draws itself when enabled and again whenever the menu
 * controller refreshes it; a press is passed on to that controller, which checks the number.
 * Missions are handled by one component, which stores the choice in the profile and repaints the
 * whole list.
 */
#include "menu/level_btn_controller.h"

#include "core/globals.h"
#include "core/level_progress.h"
#include "core/player_profile.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "menu/main_menu_controller.h"

ui::Button* LevelBtnController::Button() const { return button ? button.get() : GetComponent<ui::Button>(); }

// With cleared 3, levels 1 to 3 show the marker, 4 is open and 5 is locked. A selected value of 5
// is above 4, so the circle goes to level 4.
void LevelBtnController::Refresh(int cleared, int selected) {
    bool locked = IsLocked(cleared);
    if (eng::GameObject* l = lockImage.get()) l->SetActive(locked);
    if (ui::Button* b = Button()) b->interactable = !locked;
    if (eng::GameObject* c = completed.get()) c->SetActive(!locked && levelNumber <= cleared);
    // The selected level keeps the circle; a selection that is locked falls back to the next level.
    int shown = (selected >= 1 && selected <= cleared + 1) ? selected : cleared + 1;
    if (eng::GameObject* s = selectedCircle.get()) s->SetActive(!locked && levelNumber == shown);
}

void LevelBtnController::OnEnable() {
    // OnEnable runs again whenever the object is shown; without this flag each showing would add
    // another listener and one press would select several times.
    if (!wired_) {
        wired_ = true;
        if (ui::Button* b = Button()) b->onClick.Add<&LevelBtnController::OnClick>(this);
    }
    Refresh(Corventa::LevelsCleared(), Globals::currentLevelNumber);
}

void LevelBtnController::OnClick() {
    if (MainMenuController* m = MainMenuController::Instance()) m->levelSelected(levelNumber);
}

void MissionSelection::OnEnable() {
    auto* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
    Show(profile ? profile->SelectedMission() : 1);
}

void MissionSelection::Select(int number) {
    if (number < 1 || number > int(missions.size())) {
        eng::Log::Errorf("MissionSelection: mission %d is not in the list (%zu missions); ignored", number,
                         missions.size());
        return;
    }
    // Without a profile the choice is still shown, but not stored.
    if (auto* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager")) profile->SelectedMission(number);
    Show(number);
}

void MissionSelection::Show(int number) {
    // Every mission of an unlocked level can be played: no lock; the chosen one is tinted.
    for (size_t i = 0; i < missions.size(); ++i) {
        if (eng::GameObject* lock = missions[i].lockImage.get()) lock->SetActive(false);
        if (eng::GameObject* go = missions[i]._object.get())
            if (auto* img = go->GetComponent<ui::Image>()) img->color = int(i) + 1 == number ? selectedColor : normalColor;
    }
    if (ui::Text* t = selectedText.get()) t->text = "Mission " + std::to_string(number);
}
