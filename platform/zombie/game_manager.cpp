/*
 * Ends a level by marking it finished, filling in the panel and offering a way onward. FinishGame
 * returns early once isFinished is set, while ShowEnd has no such guard and can replace a title
 * already showing.
 */
#include "platform/zombie/game_manager.h"

#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"

namespace zombie {

void GameManager::Awake() {
    if (!_instance) _instance = this;
    if (eng::GameObject* p = finishPanel.get()) p->SetActive(false);
}

void GameManager::ShowEnd(std::string_view title, bool offerNext) {
    // Set before the panel is looked up, so the level counts as finished even without one.
    isFinished = true;
    if (ui::Text* t = titleText.get()) t->text = std::string(title);
    if (eng::GameObject* b = nextButton.get()) b->SetActive(offerNext);
    if (eng::GameObject* p = finishPanel.get()) p->SetActive(true);
    else eng::Log::Warning("GameManager: no finish panel to show");
}

void GameManager::FinishGame() {
    if (isFinished) return;
    eng::Log::Info("FinishGame");
    ShowEnd(completeTitle, hasNextLevel);
}

void GameManager::NextLevel() {
    eng::World& w = eng::World::Get();
    w.LoadScene(levelScene.empty() ? std::string_view(w.sceneName()) : std::string_view(levelScene));
}

void GameManager::MainMenu() { eng::World::Get().LoadScene(menuScene); }

}  // namespace zombie
