/*
 * Plays the game without a person by pressing widgets, dragging a pointer and setting movement
 * axes. Tick is the entry point and does one frame's work: it answers prompts, gives the zombie
 * autopilot first refusal, then goes on to Menu or Level. Level runs a chain of handlers in which
 * the first to return true ends the tick, and Fight comes last. Held input (the look pointer, the
 * fire button, the walk axes) lives in members between ticks, so a path that stops steering calls
 * ReleaseAll. Timing is counted in ticks, not seconds.
 */
#include "app/autoplay.h"
#include "app/autoplay_screen.h"

#include <utility>
#include "app/autoplay_zombie.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/game_controller.h"
#include "enemy/ai.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "platform/character/camera_rig.h"
#include "platform/character/weapons.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "player/fps_player.h"
#include "player/aim_area.h"
#include "waves/waves_handler.h"

namespace app {

using json = nlohmann::json;

using namespace autopilot;

namespace {

constexpr float kDegPerPixel = 0.4f;   // the look turns about this much per pixel of drag
// With the factors in Look, this limit is reached at an error of about 46 degrees.
constexpr float kMaxPixels = 40.f;     // per frame, so a turn looks like a thumb
// Applied to yaw and pitch separately. At 20 m, 2.5 degrees is about 0.87 m to the side.
constexpr float kFireCone = 2.5f;      // degrees off target still worth a shot
// One gap is shared by everything that goes through Click, so a press on one widget also delays
// the next press on another.
constexpr int kClickGap = 20;          // frames between widget presses

eng::GameObject* ChildButton(eng::GameObject* root) {
    if (!root) return nullptr;
    auto* b = root->GetComponentInChildren<ui::Button>();
    return b ? b->gameObject() : nullptr;
}


eng::Vec3 AimTarget(Corventa::AI::AI* ai) {
    eng::Transform* t = ai->transform();
    // The chest: a big target that stays put while the enemy crouches and turns.
    return t->position() + eng::Vec3{0, ai->getIsCrouch() ? 0.9f : 1.25f, 0};
}

}  // namespace

Autopilot::Autopilot() = default;
Autopilot::~Autopilot() = default;

// Const, yet it refreshes the stored report and returns a reference to it. A later call changes
// what an earlier caller still refers to, so copy the result to keep a snapshot.
const json& Autopilot::Report() const {
    json& r = report_;
    r["result"] = result_;
    r["kills"] = kills_;
    r["killTarget"] = killTarget_;
    r["survivalTime"] = survival_;
    r["levelsCompleted"] = completed_;
    r["levelsFailed"] = failed_;
    FillZombieReport(r);
    return r;
}

// Returns false without pressing while the gap from the last press is running, so callers can
// simply ask again every tick. The gap starts before the event system is asked, so a press that it
// refuses also uses up the gap.
bool Autopilot::Click(eng::GameObject* go) {
    ui::EventSystem* es = Events();
    if (!es || !Active(go) || ticks_ < nextClick_) return false;
    nextClick_ = ticks_ + kClickGap;
    return es->Click(go->transform()->Path());
}

// The tick count goes up even when no world exists, because the click, reload and fire timers are
// measured against it. Prompts are looked for only while there is no game controller, and before
// the zombie autopilot gets its turn.
void Autopilot::Tick() {
    ++ticks_;
    if (!eng::World::Exists()) return;
    if (!Corventa::GameController::Instance() && AnswerMenuPrompts()) return;
    if (TickZombieAutopilot(ticks_)) return;
    if (Corventa::GameController::Instance()) Level();
    else Menu();
}

// ---- menus: the way into play ----

bool Autopilot::AnswerMenuPrompts() {
    // (the prompt's object, the button that answers it)
    static constexpr std::pair<std::string_view, std::string_view> kPrompts[] = {{"PolicyPopup", "Yes"},
                                                                                 {"Welcome", "Take"}};
    for (eng::GameObject* r : eng::World::Get().roots())
        for (auto [prompt, answer] : kPrompts)
            if (eng::GameObject* p = FindNamed(r->transform(), prompt))
                if (eng::GameObject* b = FindNamed(p->transform(), answer); b && b->GetComponent<ui::Button>()) {
                    Click(b);
                    // True even if Click was held back by its gap: the tick belongs to the prompt,
                    // and nothing behind it gets pressed meanwhile.
                    return true;
                }
    return false;
}

// Runs each tick spent outside a level. It drops held input and forgets the aim point and the
// end-of-level state, so the next level starts by finding its own aim point.
void Autopilot::Menu() {
    ReleaseAll();
    aimPointKnown_ = false;
    levelOver_ = false;
    endTick_ = 0;
    // Play leads through the inventory screen ("Next") and the mission screen ("Play") into the level.
    for (std::string_view name : {"Next", "Play"})
        for (eng::GameObject* r : eng::World::Get().roots())
            if (eng::GameObject* b = FindNamed(r->transform(), name); b && b->GetComponent<ui::Button>()) {
                // All roots are searched for "Next" before any is searched for "Play", so "Next"
                // wins when both are present. Returning here limits the menu to one attempt per
                // tick.
                Click(b);
                return;
            }
}

// ---- the level ----

void Autopilot::Level() {
    // Tick has already checked that the controller exists; the handlers called from here rely on
    // that.
    auto* hub = Corventa::GameController::Instance();
    RFPSUIController* hud = hub->uiController.get();
    killTarget_ = hub->maxLevelEnemies;
    kills_ = Corventa::Waves::WavesHandler::killedEnemies;
    // The kill figures are read before this check, so they stay current even without a HUD.
    if (!hud) return;

    bool completed = hud->_gameCompleted && Active(hud->_gameCompleted->gameObject());
    bool failedNow = hud->_gameFailed && Active(hud->_gameFailed->gameObject());
    if (completed || failedNow) {
        // The end panel stays up for many ticks. This latch makes the result count once, and it
        // opens again when neither panel is showing or the menu is reached.
        if (!levelOver_) {
            levelOver_ = true;
            endTick_ = ticks_;
            result_ = completed ? "completed" : "failed";
            (completed ? completed_ : failed_) += 1;
            survival_ = hub->SurvivalSeconds();
            ReleaseAll();
            eng::Log::Infof("autopilot: level %s with %d of %d kills after %d s", result_.c_str(), kills_,
                            killTarget_, survival_);
        }
        // Play on after a few seconds (soak runs); a single run has stopped by then.
        if (ticks_ > endTick_ + 180) {
            Corventa::GamePlay::EndPanel* panel = completed ? static_cast<Corventa::GamePlay::EndPanel*>(hud->_gameCompleted.get())
                                                            : static_cast<Corventa::GamePlay::EndPanel*>(hud->_gameFailed.get());
            if (eng::GameObject* replay = FindNamed(panel->transform(), "Replay")) Click(replay);
        }
        return;
    }
    levelOver_ = false;
    // Not reached while an end panel is showing, so the time taken on the panel's first tick is
    // the one that stays in the report.
    survival_ = hub->SurvivalSeconds();
    if (hud->_pause && Active(hud->_pause->gameObject())) {
        ReleaseAll();
        if (hud->_pause->resumeButton) Click(hud->_pause->resumeButton->gameObject());
        return;
    }
    if (PlayMissions()) return;
    if (PlaySkyDive()) return;
    if (AnswerDialog()) return;
    if (CloseBriefing()) return;
    // Both limits on Fight are reset on each tick that gets this far, so a restriction lasts only
    // if it is set again below. A range of 1e9 means no limit.
    standStill_ = false;
    fightRange_ = 1e9f;
    if (PlayCover()) return;  // autoplay_cover.cpp
    if (Inventory()) return;
    Fight();
}

bool Autopilot::AnswerDialog() {
    auto* dialog = Corventa::Controller::Dialog::Instance();
    if (!dialog) return false;
    Corventa::Controller::DialogBox* box = dialog->currentDialogBox.get();
    if (!box || !Active(box->gameObject())) return false;
    ReleaseAll();
    // The negative answer ends what is asked (the die dialog's "End"), the positive one accepts.
    ui::Button* no = box->negativeButton.get();
    ui::Button* yes = box->positiveButton.get();
    if (no && Active(no->gameObject())) Click(no->gameObject());
    else if (yes && Active(yes->gameObject())) Click(yes->gameObject());
    // An open box holds the tick even when neither button can be pressed yet, so no fighting goes
    // on behind it.
    return true;
}

// Returns true for as long as the briefing is showing, including the ticks spent waiting for it to
// settle, which keeps Fight from running underneath.
bool Autopilot::CloseBriefing() {
    auto* hub = Corventa::GameController::Instance();
    RFPSUIController* hud = hub->uiController.get();
    Corventa::UI::StartMessage* brief = hud ? hud->startMessage.get() : nullptr;
    if (!brief || !Active(brief->gameObject())) return false;
    ReleaseAll();
    // Wait for the slide to settle so the button is where a thumb would find it.
    if (auto* rt = ui::RectOf(brief->gameObject()))
        if (std::fabs(rt->anchoredPosition.y) > 2.f) return true;
    Click(ChildButton(brief->gameObject()));
    return true;
}

// ---- fighting ----

bool Autopilot::FindAimPoint() {
    ui::EventSystem* es = Events();
    auto* hub = Corventa::GameController::Instance();
    if (!es || !hub || !hub->uiAim) return false;
    // The spot found becomes the home position from which Look starts its drags. Look does not
    // search again until Menu clears the flag.
    aimPointKnown_ = autopilot::FindAimSpot(*es, hub->uiAim->gameObject(), pointerHome_);
    return aimPointKnown_;
}

// Turns the view by dragging a held pointer. The first call only puts the pointer down at its home
// position; turning begins with the next call.
void Autopilot::Look(float yawErr, float pitchErr) {
    ui::EventSystem* es = Events();
    if (!es || (!aimPointKnown_ && !FindAimPoint())) return;
    float dx = std::clamp(yawErr / kDegPerPixel * 0.35f, -kMaxPixels, kMaxPixels);
    float dy = std::clamp(pitchErr / kDegPerPixel * 0.35f, -kMaxPixels, kMaxPixels);
    if (!pointerDown_) {
        pointerAt_ = pointerHome_;
        es->InjectPointer(pointerId_, ui::PointerPhase::Down, pointerAt_);
        pointerDown_ = true;
        return;
    }
    // Errors below about 0.06 degrees on both axes send no move.
    if (std::fabs(dx) < 0.05f && std::fabs(dy) < 0.05f) return;
    eng::Vec2 next = pointerAt_ + eng::Vec2{dx, dy};
    // Lift and put the thumb down again before it runs into the buttons.
    if (std::fabs(next.x - pointerHome_.x) > 220.f || std::fabs(next.y - pointerHome_.y) > 150.f) {
        // Only the lift happens now. The next call presses again at the home position and the one
        // after that drags on, so a long turn pauses briefly here.
        ReleaseLook();
        return;
    }
    pointerAt_ = next;
    es->InjectPointer(pointerId_, ui::PointerPhase::Move, pointerAt_);
}

void Autopilot::ReleaseLook() {
    if (!pointerDown_) return;
    if (ui::EventSystem* es = Events()) es->InjectPointer(pointerId_, ui::PointerPhase::Up, pointerAt_);
    pointerDown_ = false;
}

void Autopilot::SetFire(bool down) {
    if (down == firing_) return;
    ui::EventSystem* es = Events();
    if (!es || fireButton_.empty()) return;
    bool ok = down ? es->Press(fireButton_) : es->Release(fireButton_);
    // A refused press leaves the state at not firing, so it can be tried again. A release clears
    // the state whatever the event system answers, so firing is not believed to be held for ever.
    if (ok || !down) firing_ = down;
}

void Autopilot::Walk(float forward, float strafe) {
    input::Input::SetVirtualAxis("Vertical", forward);
    input::Input::SetVirtualAxis("Horizontal", strafe);
}

void Autopilot::ReleaseAll() {
    SetFire(false);
    ReleaseLook();
    Walk(0, 0);
}

bool Autopilot::VisibleFromCamera(eng::Vec3 point, eng::Transform* target) const {
    auto* hub = Corventa::GameController::Instance();
    FPSPlayer* player = hub ? hub->fpsPlayer.get() : nullptr;
    eng::GameObject* cam = player ? player->mainCamObj.get() : nullptr;
    if (!cam) return false;
    eng::Vec3 from = cam->transform()->position();
    phys::RaycastHit hit;
    eng::Vec3 d = point - from;
    float dist = d.Magnitude();
    // Also keeps the division by the distance below away from zero.
    if (dist < 0.01f) return true;
    std::vector<phys::RaycastHit> hits;
    phys::Physics::RaycastAll(from, d / dist, hits, dist + 0.5f);
    for (const phys::RaycastHit& h : hits) {
        eng::GameObject* go = h.gameObject();
        if (!go) continue;
        // The player's own body does not block the view.
        if (hub->FPSMAIN && go->transform()->IsChildOf(hub->FPSMAIN->transform())) continue;
        if (player && go->transform()->IsChildOf(player->transform())) continue;
        // The first hit that is not the player's own decides, so the answer depends on the order
        // of the list. Hitting the target or one of its children counts as seeing it.
        return go->transform() == target || go->transform()->IsChildOf(target);
    }
    // Nothing but the player was hit, so the view is open.
    return true;
}

void Autopilot::Fight() {
    auto* hub = Corventa::GameController::Instance();
    RFPSUIController* hud = hub->uiController.get();
    FPSPlayer* player = hub->fpsPlayer.get();
    eng::GameObject* camObj = player ? player->mainCamObj.get() : nullptr;
    // Input is dropped here because a fire button or walk axis set on an earlier tick would
    // otherwise stay set.
    if (!player || !camObj || player->isDead || player->isDialog) {
        ReleaseAll();
        return;
    }
    // The paths are looked up once and kept; the search repeats while either is still empty.
    if (fireButton_.empty() || reloadButton_.empty()) {
        eng::GameObject* root = hud->gameObject();
        if (eng::GameObject* f = FindNamed(root->transform(), "Fire")) fireButton_ = f->transform()->Path();
        if (eng::GameObject* r = FindNamed(root->transform(), "Reload")) reloadButton_ = r->transform()->Path();
    }
    eng::Transform* cam = camObj->transform();
    eng::Vec3 eye = cam->position();
    eng::Vec3 fwd = cam->forward();
    eng::Vec3 me = player->transform()->position();

    // The nearest enemy in sight, else the nearest one at all.
    Corventa::AI::AI* best = nullptr;
    bool bestVisible = false;
    float bestDist = 1e9f;
    for (Corventa::AI::AI* ai : eng::World::Get().FindObjectsOfType<Corventa::AI::AI>()) {
        if (ai->isDied || ai->currentHealth <= 0.f) continue;
        eng::Vec3 p = AimTarget(ai);
        float d = (p - me).Magnitude();
        if (d > fightRange_) continue;
        bool vis = VisibleFromCamera(p, ai->transform());
        // Sight outranks distance: a visible enemy at 30 m replaces a hidden one at 5 m, and
        // distance decides only between two that are equally visible.
        if ((vis && !bestVisible) || (vis == bestVisible && d < bestDist)) {
            best = ai;
            bestVisible = vis;
            bestDist = d;
        }
    }

    // Reload when the magazine is empty (the HUD's reload button).
    character::Weapon* w = player->CurrentWeapon();
    if (w && !w->reloading && w->bulletsLeft <= 0 && w->ammo > 0 && ticks_ >= nextReload_ && !reloadButton_.empty()) {
        SetFire(false);
        if (ui::EventSystem* es = Events()) es->Click(reloadButton_);
        // Leaves 120 ticks for the reload to take hold before the button is pressed again.
        nextReload_ = ticks_ + 120;
    }

    eng::Vec3 goal{};
    bool haveGoal = false;
    if (best) {
        goal = AimTarget(best);
        haveGoal = true;
        if (bestVisible) lastSeenTick_ = ticks_;
    } else {
        // Nobody about: walk towards the nearest spawn marker still waiting.
        float nd = 1e9f;
        for (auto* m : eng::World::Get().FindObjectsOfType<Corventa::Waves::ShadowObject>()) {
            eng::Vec3 p = m->transform()->position() + eng::Vec3{0, 1.25f, 0};
            float d = (p - me).Magnitude();
            if (d < nd) {
                nd = d;
                goal = p;
                haveGoal = true;
            }
        }
    }
    if (!haveGoal) {
        ReleaseAll();
        return;
    }

    // Angles are measured from the camera, since that is what the drag turns, while distances are
    // measured from the player's position.
    eng::Vec3 d = goal - eye;
    // The difference is taken the short way round, so going from 350 to 10 degrees is a turn of
    // 20, not 340.
    float yawErr = eng::mathf::DeltaAngle(Yaw(fwd), Yaw(d));
    float pitchErr = Pitch(d) - Pitch(fwd);
    if (!best) pitchErr = -Pitch(fwd);  // walking: look level
    Look(yawErr, pitchErr);

    bool onTarget = best && bestVisible && std::fabs(yawErr) < kFireCone && std::fabs(pitchErr) < kFireCone;
    bool canShoot = w && !w->reloading && w->bulletsLeft > 0;
    if (!(onTarget && canShoot)) {
        SetFire(false);
    } else if (w->automatic) {
        SetFire(true);
    } else {
        // A semi-automatic weapon fires once per press: tap at its fire rate.
        uint64_t gap = uint64_t(std::ceil(w->fireRate * 60.f)) + 2;
        // With a fire rate of 0.25 the gap is 15 + 2 = 17 ticks: pressed at tick 100, the button
        // is let go from 102 and pressed again from 117.
        if (firing_ && ticks_ >= firePressTick_ + 2) SetFire(false);
        else if (!firing_ && ticks_ >= firePressTick_ + gap) {
            SetFire(true);
            firePressTick_ = ticks_;
        }
    }

    // Walk: towards a marker, or towards an enemy that has been out of sight for a while; stand
    // and shoot otherwise. Strafe round whatever stops the walk.
    float dist = (goal - me).Magnitude();
    // A marker is approached to within 6 m. A hidden enemy is approached only after 120 ticks
    // without any chosen target in sight, and to within 4 m, so a brief loss of sight does not
    // start a walk.
    bool approach = !best ? dist > 6.f : (!bestVisible && ticks_ > lastSeenTick_ + 120 && dist > 4.f);
    if (standStill_) approach = false;
    // Beyond 35 degrees the player turns on the spot first, as walking forward would lead away
    // from the goal.
    if (approach && std::fabs(yawErr) < 35.f) {
        // Less than 2 cm since the last recorded position counts as stuck. Zero in stuckSince_
        // means not stuck.
        if ((me - lastPos_).Magnitude() < 0.02f) {
            if (stuckSince_ == 0) stuckSince_ = ticks_;
        } else {
            stuckSince_ = 0;
        }
        float strafe = 0.f;
        if (stuckSince_ && ticks_ > stuckSince_ + 30) {
            strafe = float(strafeSign_);
            if (ticks_ > stuckSince_ + 120) {
                // After 30 ticks stuck the walk slips to one side; past 120 the side is swapped
                // and the timer restarts, so the other side is tried after another 30 ticks of
                // walking straight.
                strafeSign_ = -strafeSign_;
                stuckSince_ = ticks_;
            }
        }
        Walk(1.f, strafe);
    } else {
        stuckSince_ = 0;
        Walk(0.f, 0.f);
    }
    // Recorded after the stuck test, which needs the position from the previous pass.
    lastPos_ = me;
    lastYawErr_ = yawErr;
    // Setting the variable to any value turns this on; it then logs every 30th tick.
    if (std::getenv("CORVENTA_AUTOPILOT_DEBUG") && ticks_ % 30 == 0)
        eng::Log::Infof("autopilot t=%.1f hp=%.0f target=%s vis=%d dist=%.1f yawErr=%.1f pitchErr=%.1f fire=%d "
                        "ammo=%d/%d me=(%.1f,%.1f) ptr=(%.0f,%.0f) down=%d",
                        eng::Time::time(), player->hitPoints, best ? best->gameObject()->name.c_str() : "-",
                        int(bestVisible), dist, yawErr, pitchErr, int(firing_), w ? w->bulletsLeft : -1,
                        w ? w->ammo : -1, me.x, me.z, pointerAt_.x, pointerAt_.y, int(pointerDown_));
}

}  // namespace app
