/*
 * Focuses Replay and wires the two optional buttons to the inherited handlers.
 */
#include "hud/game_failed.h"

void GameFailed::Awake() { KeepFocus(replayButton.get(), nullptr); }

void GameFailed::Start() {
    WireButton(homeButton.get(), true);
    WireButton(replayButton.get(), false);
}
