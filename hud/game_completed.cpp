/*
 * Wires the panel's two buttons to the inherited home and replay handlers and slides popUp to its
 * anchored origin, with a slight overshoot at both ends of the move.
 */
#include "hud/game_completed.h"

#include "platform/tween/ui_tween.h"

namespace Corventa::GamePlay {

void GameCompleted::Awake() { KeepFocus(replayButton.get(), nullptr); }

void GameCompleted::Start() {
    WireButton(homeButton.get(), true);
    WireButton(replayButton.get(), false);
}

void GameCompleted::SlideIn() {
    ui::RectTransform* rt = popUp.get();
    if (!rt) return;
    // A slide still running would move the same content.
    tween::Cancel(slide_);
    slide_ = tween::MoveAnchored(rt, eng::Vec2{0.f, 0.f}, kPanelSlideSeconds).SetEase(tween::Ease::InOutBack);
}

}  // namespace Corventa::GamePlay
