#include "hud/start_message.h"

#include "hud/controls_page.h"

#include <string>

#include "core/game_controller.h"
#include "core/level_events.h"
#include "hud/rfps_ui_controller.h"
#include "platform/tween/ui_tween.h"
#include "platform/engine/random.h"
#include "platform/ui/focus.h"
#include "platform/ui/rect_transform.h"

namespace Corventa::UI {

void StartMessage::Slide(eng::Vec2 to) {
    ui::RectTransform* rt = ui::RectOf(_PopUp.get());
    if (!rt) return;
    tween::Cancel(slide_);
    slide_ = tween::MoveAnchored(rt, to, 0.25f).SetEase(tween::Ease::InOutBack);
}

namespace {
void HoldFight(bool held) {
    if (GameController* hub = GameController::Instance()) hub->fightHeld = held;
}
}  // namespace

void StartMessage::Awake() { ui::FocusScope::Ensure(gameObject()); }

void StartMessage::OnEnable() {
    if (auto* scope = GetComponent<ui::FocusScope>()) scope->setEnabled(true);
    if (!_PopUp) _PopUp = gameObject();
    HoldFight(true);  // the level waits for START
    Slide({0.f, 0.f});
    Message();
    if (ControlsPage* page = firstControls.get()) page->OpenIfFirstStart();
}

void StartMessage::Message() {
    GameController* hub = GameController::Instance();
    // The campaign level sets the range of the draw and may tell its own story; a target of 0
    // (a mission level) is not drawn and shows no kill counter.
    const LevelData* level = hub ? hub->levelData : nullptr;
    int lo = level ? level->killTargetMin : 5, hi = level ? level->killTargetMax : 9;
    randomEnemy = hi > 0 ? eng::Random::Range(lo, hi + 1) : 0;
    std::string story = level && !level->briefing.empty()
                            ? " " + level->briefing
                            : std::string(" It is the survival of the fittest situation where you have to gun down all the "
                                          "passengers landed along, before they take on you. Make sure you are the last man "
                                          "standing to win the game!");
    if (ui::Text* t = description.get())
        t->text = randomEnemy > 0 ? "Kill :" + std::to_string(randomEnemy) + "  Enemy " + "\n" + story
                                  : (level ? level->name : std::string()) + "\n" + story;
    if (!hub) return;
    hub->maxLevelEnemies = randomEnemy;
    if (randomEnemy <= 0) return;  // a mission level shows no kill counter
    Corventa::LevelEvents::killCountChanged.Raise(0, randomEnemy);  // the HUD's counter
}

void StartMessage::OnDisable() { HoldFight(false); }

void StartMessage::StartMission() {
    HoldFight(false);  // the fight begins at the press, while the panel slides away
    if (GameController* hub = GameController::Instance()) hub->OnPlayBegan();
    // Going away: the focus leaves with the press (a second Enter is not a second START).
    if (auto* scope = GetComponent<ui::FocusScope>()) scope->setEnabled(false);
    Slide({0.f, 800.f});
    CancelInvoke("Close");
    Invoke<&StartMessage::Close>("Close", 0.5f);
}

void StartMessage::Close() {
    CancelInvoke("Close");
    HoldFight(false);
    gameObject()->SetActive(false);
}

}  // namespace Corventa::UI
