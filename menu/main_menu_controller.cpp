#include "menu/main_menu_controller.h"

#include "platform/engine/log.h"

void MainMenuController::Awake() {
    if (!_instance) _instance = this;
}

void MainMenuController::OnLoadingButtonClick() {
    if (eng::GameObject* m = menuScreen.get()) m->SetActive(false);
    if (eng::GameObject* l = loadingScreen.get()) l->SetActive(true);
    if (!_loading && loadingScreen) _loading = loadingScreen->GetComponentInChildren<Loading>(true);
    Loading* loading = _loading.get();
    if (!loading) {
        eng::Log::Error("MainMenuController: no Loading on the loading screen; cannot start \"Gameplay\"");
        return;
    }
    loading->LoadScene(std::string("Gameplay"));
}

void MainMenuController::OnMoreGameButtonClick() {
    if (!moreGamesScreen) return;
    if (eng::GameObject* m = menuScreen.get()) m->SetActive(false);
    moreGamesScreen->SetActive(true);
}

void MainMenuController::OnBackToMainMenu() {
    if (eng::GameObject* g = moreGamesScreen.get()) g->SetActive(false);
    if (eng::GameObject* m = menuScreen.get()) m->SetActive(true);
}
