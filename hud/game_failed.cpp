#include "hud/game_failed.h"

void GameFailed::Start() {
    WireButton(homeButton.get(), true);
    WireButton(replayButton.get(), false);
}
