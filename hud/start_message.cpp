#include "hud/start_message.h"

#include <string>

#include "core/game_controller.h"
#include "core/level_events.h"
#include "hud/rfps_ui_controller.h"
#include "platform/tween/ui_tween.h"
#include "platform/engine/random.h"
#include "platform/ui/rect_transform.h"

namespace Corventa::UI {

void StartMessage::Slide(eng::Vec2 to) {
    ui::RectTransform* rt = ui::RectOf(_PopUp.get());
    if (!rt) return;
    tween::Cancel(slide_);
    slide_ = tween::MoveAnchored(rt, to, 0.25f).SetEase(tween::Ease::InOutBack);
}

void StartMessage::OnEnable() {
    if (!_PopUp) _PopUp = gameObject();
    Slide({0.f, 0.f});
    Message();
}

void StartMessage::Message() {
    randomEnemy = eng::Random::Range(5, 10);
    if (ui::Text* t = description.get())
        t->text = "Kill :" + std::to_string(randomEnemy) + "  Enemy " + "\n" +
                  " It is the survival of the fittest situation where you have to gun down all the passengers "
                  "landed along, before they take on you. Make sure you are the last man standing to win the "
                  "game!";
    GameController* hub = GameController::Instance();
    if (!hub) return;
    hub->maxLevelEnemies = randomEnemy;
    Corventa::LevelEvents::killCountChanged.Raise(0, randomEnemy);  // the HUD's counter
}

void StartMessage::StartMission() {
    Slide({0.f, 800.f});
    CancelInvoke("Close");
    Invoke<&StartMessage::Close>("Close", 0.5f);
}

void StartMessage::Close() {
    CancelInvoke("Close");
    gameObject()->SetActive(false);
}

}  // namespace Corventa::UI
