/*
 * Drives the zombie levels with scripted input, frame by frame, and keeps the tally for the run's
 * report. Each tick goes to the level logic when a zombie level manager exists, or to the menu
 * logic when there is no game controller and the environment asks for zombies. The level logic
 * settles endings and dialogs first, then fights the nearest visible zombie, and walks to the key
 * or exit only when none is in sight. Everything it remembers sits in one static state shared by
 * the helpers, so held buttons, the aim finger and the counts carry over from tick to tick.
 */
#include "app/autoplay_zombie.h"
#include "app/autoplay_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/game_controller.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "platform/character/weapons.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/physics.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "platform/zombie/game_manager.h"
#include "platform/zombie/zombie_behaviour.h"
#include "platform/zombie/zombie_health_bar.h"
#include "platform/zombie/radar.h"
#include "player/fps_player.h"
#include "player/aim_area.h"
#include "zombie_story/zombie_level.h"

namespace app {

using namespace autopilot;

namespace {

using Corventa::Zombie::ZombieLevelManger;

// Degrees the view is taken to turn per pixel of drag; Look divides by it to turn an angle into
// finger travel.
constexpr float kDegPerPixel = 0.4f;
// Largest finger step per tick on each axis, so a big error is worked off over several ticks.
constexpr float kMaxPixels = 40.f;
// Degrees; yaw and pitch error must both be below this before the trigger is pressed.
constexpr float kFireCone = 3.f;
// Metres from the player within which a zombie is worth fighting; those beyond it are ignored and
// the walk goes on.
constexpr float kEngageRange = 26.f;
// Ticks between widget presses made through Click, whichever widget they are for.
constexpr int kClickGap = 20;

// Lives as long as the process. Level clears only what belongs to one load of the scene; the
// result, the counts and the first level run on across levels.
struct State {
    bool played = false;           // a zombie level was seen this run
    std::string result = "running";
    int completed = 0, failed = 0;
    int firstLevel = -1, level = -1;
    bool storyComplete = false;
    int kills = 0;
    eng::Ref<ZombieLevelManger> manager;
    bool levelDone = false;
    uint64_t doneTick = 0;
    uint64_t nextClick = 0;
    // Look drag.
    int pointerId = 1800;
    bool pointerDown = false;
    bool aimKnown = false;
    eng::Vec2 home{}, at{};
    bool firing = false;
    std::string fireButton, reloadButton;
    uint64_t nextReload = 0;
    // Walking.
    nav::NavMeshPath path;
    uint64_t nextPlan = 0;
    // Starts at 1 because the path is planned from the player's own position, so the first corner
    // is already reached.
    size_t corner = 1;
    eng::Vec3 lastPos{};
    uint64_t stuckSince = 0;
    int strafe = 1;
    // Dead zombies already counted, since a body can stay in the world for many ticks.
    std::vector<eng::Ref<zombie::ZombieBehaviour>> seenDead;
    // Kept between calls so that each sight check can reuse the buffer.
    std::vector<phys::RaycastHit> hits;
};

State& S() {
    static State s;
    return s;
}


// The gap starts before the press is sent, so a press that fails also uses it up. After a press at
// tick 100, further calls return false until tick 120.
bool Click(eng::GameObject* go, uint64_t tick) {
    State& s = S();
    ui::EventSystem* es = Events();
    if (!es || !Active(go) || tick < s.nextClick) return false;
    s.nextClick = tick + kClickGap;
    return es->Click(go->transform()->Path());
}

void ReleaseLook() {
    State& s = S();
    if (!s.pointerDown) return;
    if (ui::EventSystem* es = Events()) es->InjectPointer(s.pointerId, ui::PointerPhase::Up, s.at);
    s.pointerDown = false;
}

// Acts only on a change. A press that fails leaves firing false, so the next call tries again,
// while a release clears it whatever the event system answers.
void SetFire(bool down) {
    State& s = S();
    if (down == s.firing) return;
    ui::EventSystem* es = Events();
    if (!es || s.fireButton.empty()) return;
    bool ok = down ? es->Press(s.fireButton) : es->Release(s.fireButton);
    if (ok || !down) s.firing = down;
}

void Walk(float forward, float strafe) {
    input::Input::SetVirtualAxis("Vertical", forward);
    input::Input::SetVirtualAxis("Horizontal", strafe);
}

void ReleaseAll() {
    SetFire(false);
    ReleaseLook();
    Walk(0, 0);
}

bool FindAimPoint() {
    State& s = S();
    ui::EventSystem* es = Events();
    auto* hub = Corventa::GameController::Instance();
    if (!es || !hub || !hub->uiAim) return false;
    s.aimKnown = autopilot::FindAimSpot(*es, hub->uiAim->gameObject(), s.home);
    return s.aimKnown;
}

// Turns the view by dragging one finger over the aim area. The first call only puts the finger
// down at its home spot; movement starts with the next one, so a turn needs repeated calls.
void Look(float yawErr, float pitchErr) {
    State& s = S();
    ui::EventSystem* es = Events();
    if (!es || (!s.aimKnown && !FindAimPoint())) return;
    // Only 35% of the error is corrected per tick, which damps overshoot. An error of 10 degrees
    // gives 10 / 0.4 * 0.35 = 8.75 pixels; from about 46 degrees up the step is held at 40.
    float dx = std::clamp(yawErr / kDegPerPixel * 0.35f, -kMaxPixels, kMaxPixels);
    float dy = std::clamp(pitchErr / kDegPerPixel * 0.35f, -kMaxPixels, kMaxPixels);
    if (!s.pointerDown) {
        s.at = s.home;
        es->InjectPointer(s.pointerId, ui::PointerPhase::Down, s.at);
        s.pointerDown = true;
        return;
    }
    if (std::fabs(dx) < 0.05f && std::fabs(dy) < 0.05f) return;
    eng::Vec2 next = s.at + eng::Vec2{dx, dy};
    // Keeps the finger near its home spot. At 40 pixels a tick to one side it reaches 200 after
    // five moves; the sixth would make 240, so the finger lifts instead and the next call presses
    // at home again.
    if (std::fabs(next.x - s.home.x) > 220.f || std::fabs(next.y - s.home.y) > 150.f) {
        ReleaseLook();
        return;
    }
    s.at = next;
    es->InjectPointer(s.pointerId, ui::PointerPhase::Move, s.at);
}

// Whether the ray from the camera to `point` first meets `target` (the player's own body aside).
bool Visible(eng::Vec3 from, eng::Vec3 point, eng::Transform* target) {
    State& s = S();
    auto* hub = Corventa::GameController::Instance();
    FPSPlayer* player = hub ? hub->fpsPlayer.get() : nullptr;
    eng::Vec3 d = point - from;
    float dist = d.Magnitude();
    // Also keeps the division below from dividing by zero.
    if (dist < 0.01f) return true;
    // The loop judges by the first hit it does not skip, so it depends on the hits being ordered
    // from the nearest. The ray runs half a metre past the point to reach a body slightly behind
    // it.
    phys::Physics::RaycastAll(from, d / dist, s.hits, dist + 0.5f);
    for (const phys::RaycastHit& h : s.hits) {
        eng::GameObject* go = h.gameObject();
        if (!go || go->layer == 2) continue;
        if (hub && hub->FPSMAIN && go->transform()->IsChildOf(hub->FPSMAIN->transform())) continue;
        if (player && go->transform()->IsChildOf(player->transform())) continue;
        // A hit on a child object, such as a collider on a limb, counts as the target itself.
        return go->transform() == target || go->transform()->IsChildOf(target);
    }
    // Nothing but skipped objects lay on the ray, so nothing blocks the view.
    return true;
}

// While the zombie menu is open only its Story button is pressed. The early return keeps the
// search below from pressing the Zombies button at the same time.
void Menu(uint64_t tick) {
    const char* want = std::getenv("CORVENTA_AUTOPILOT_MENU");
    if (!want || std::string_view(want) != "Zombies") return;
    for (eng::GameObject* r : eng::World::Get().roots()) {
        if (r->name == "ZombieMenu" && Active(r)) {
            if (eng::GameObject* story = FindNamed(r->transform(), "Story")) Click(story, tick);
            return;
        }
    }
    for (eng::GameObject* r : eng::World::Get().roots())
        if (eng::GameObject* b = FindNamed(r->transform(), "Zombies")) {
            Click(b, tick);
            return;
        }
}

// Ends the run for good: nothing sets the result back to "running", and Level does no more than
// release the controls once it is anything else.
void Finish(const char* result) {
    State& s = S();
    s.result = result;
    ReleaseAll();
}

// Walks the mesh towards `goal`; returns the yaw error to the next corner.
void WalkTowards(eng::Vec3 me, eng::Vec3 camFwd, eng::Vec3 goal, uint64_t tick) {
    State& s = S();
    // Plans every 30 ticks, or on each tick while there is no path. With no corners the walk heads
    // straight for the goal.
    if (tick >= s.nextPlan || s.path.corners.empty()) {
        s.nextPlan = tick + 30;
        nav::NavMesh::CalculatePath(me, goal, nav::kAllAreas, &s.path);
        s.corner = 1;
    }
    eng::Vec3 next = goal;
    while (s.corner < s.path.corners.size()) {
        eng::Vec3 c = s.path.corners[s.corner];
        eng::Vec3 d = c - me;
        d.y = 0;
        // A corner is passed once it is within 0.8 m, ignoring height. The last one stays the
        // target however close it is, so the index never runs off the path here.
        if (d.Magnitude() > 0.8f || s.corner + 1 == s.path.corners.size()) {
            next = c;
            break;
        }
        ++s.corner;
    }
    eng::Vec3 d = next - me;
    float yawErr = eng::mathf::DeltaAngle(Yaw(camFwd), Yaw(d));
    // Brings the view back towards level at half strength: looking 10 degrees down asks for 5
    // degrees up.
    Look(yawErr, -Pitch(camFwd) * 0.5f);
    // Turns on the spot when facing too far off. Returning here also keeps the standstill from
    // starting the stuck clock below.
    if (std::fabs(yawErr) > 40.f) {
        Walk(0, 0);
        return;
    }
    // Level stores lastPos after each call, so this compares with the previous tick's position.
    if ((me - s.lastPos).Magnitude() < 0.01f) {
        if (!s.stuckSince) s.stuckSince = tick;
    } else {
        s.stuckSince = 0;
    }
    float side = 0.f;
    // Blocked from tick 1000 on, it strafes from 1031. At 1091 it picks the other side, restarts
    // the clock and asks for a new path, so it walks straight again until 1122 before trying that
    // side. Any real movement clears the clock.
    if (s.stuckSince && tick > s.stuckSince + 30) {
        side = float(s.strafe);
        if (tick > s.stuckSince + 90) {
            s.strafe = -s.strafe;
            s.stuckSince = tick;
            s.nextPlan = tick;
        }
    }
    Walk(1.f, side);
}

// Plays one tick of a zombie level. The order of the checks matters: a finished run, a won level,
// a lost one and an open dialog each return early, so aiming and walking happen only while the
// level is really in play.
void Level(ZombieLevelManger* m, uint64_t tick) {
    State& s = S();
    if (s.manager.get() != m) {
        // A new load of the zombie scene: a new level.
        s.manager = m;
        // The finger, the trigger and the button paths belong to the previous load, so they are
        // forgotten here and found afresh.
        s.levelDone = false;
        s.aimKnown = false;
        s.pointerDown = false;
        s.firing = false;
        s.fireButton.clear();
        s.reloadButton.clear();
        s.path.ClearCorners();
        s.seenDead.clear();
    }
    s.played = true;
    s.level = m->levelIndex;
    s.storyComplete = m->storyComplete;
    // Set once, at the first valid level. A story already complete is recorded as one past the
    // last index, for example 10 when there are 10 levels.
    if (s.firstLevel < 0 && (m->levelIndex >= 0 || m->storyComplete)) s.firstLevel = m->storyComplete ? int(m->levels.size()) : m->levelIndex;
    if (s.result != "running") {
        ReleaseAll();
        return;
    }
    if (m->storyComplete) {
        Finish("completed");
        return;
    }
    auto* hub = Corventa::GameController::Instance();
    FPSPlayer* player = hub ? hub->fpsPlayer.get() : nullptr;
    zombie::GameManager* gm = zombie::GameManager::Instance();
    if (gm && gm->isFinished) {
        // The win is counted once, though this branch runs on every tick until the next level
        // loads.
        if (!s.levelDone) {
            s.levelDone = true;
            s.doneTick = tick;
            ++s.completed;
            ReleaseAll();
            eng::Log::Infof("autopilot: zombie level %d done", m->levelIndex + 1);
            if (s.completed >= kZombieLevelsPerRun || m->levelIndex + 1 >= int(m->levels.size())) {
                Finish("completed");
                return;
            }
        }
        // Leaves the end screen up for a moment: done at tick 500, the first press comes at 591
        // and repeats every 20 ticks while the level stays finished.
        if (tick > s.doneTick + 90 && gm->nextButton) Click(gm->nextButton.get(), tick);
        return;
    }
    // Tested after the win, so a level that is both finished and ended counts as completed.
    if (hub && hub->levelEnded()) {
        ++s.failed;
        Finish("failed");
        return;
    }
    // The die dialog: end it (the level is lost).
    if (auto* dialog = Corventa::Controller::Dialog::Instance()) {
        Corventa::Controller::DialogBox* box = dialog->currentDialogBox.get();
        if (box && Active(box->gameObject())) {
            ReleaseAll();
            ui::Button* no = box->negativeButton.get();
            ui::Button* yes = box->positiveButton.get();
            // The negative button goes first; the positive one is used only when the other is
            // absent or hidden.
            if (no && Active(no->gameObject())) Click(no->gameObject(), tick);
            else if (yes && Active(yes->gameObject())) Click(yes->gameObject(), tick);
            return;
        }
    }
    eng::GameObject* camObj = player ? player->mainCamObj.get() : nullptr;
    if (!player || !camObj || player->isDead) {
        ReleaseAll();
        return;
    }
    // Looked up until found, then kept until the next load. The hub needs no check, as the player
    // was reached through it.
    if (s.fireButton.empty())
        if (auto* hud = hub->uiController.get())
            if (eng::GameObject* f = FindNamed(hud->transform(), "Fire")) s.fireButton = f->transform()->Path();
    if (s.reloadButton.empty())
        if (auto* hud = hub->uiController.get())
            if (eng::GameObject* r = FindNamed(hud->transform(), "Reload")) s.reloadButton = r->transform()->Path();

    eng::Transform* cam = camObj->transform();
    eng::Vec3 eye = cam->position(), fwd = cam->forward();
    eng::Vec3 me = player->transform()->position();

    // Count kills as the zombies fall.
    zombie::ZombieBehaviour* best = nullptr;
    float bestDist = 1e9f;
    if (std::getenv("CORVENTA_AUTOPILOT_DEBUG2") && tick % 60 == 0)
        for (zombie::ZombieBehaviour* z : eng::World::Get().FindObjectsOfType<zombie::ZombieBehaviour>()) {
            auto* bar = z->GetComponentInChildren<zombie::ZombieHealthBar>(true);
            auto* rad = z->GetComponent<zombie::RadarableObject>();
            eng::Vec3 p = z->transform()->position();
            eng::Log::Infof("  zombie %s %s state %d hp %.0f bar %d radar-hidden %d at (%.1f,%.1f,%.1f)", z->gameObject()->name.c_str(),
                            z->animator ? z->animator->GetCurrentStateInfo().name.c_str() : "-",
                            int(z->state), z->hitPoints, bar && bar->Holder ? int(bar->Holder->activeSelf()) : -1,
                            rad ? int(rad->hidden) : -1, p.x, p.y, p.z);
        }
    for (zombie::ZombieBehaviour* z : eng::World::Get().FindObjectsOfType<zombie::ZombieBehaviour>()) {
        if (z->isDead()) {
            eng::Ref<zombie::ZombieBehaviour> r(z);
            // Each body adds one kill, on the first tick it is seen dead.
            if (std::find(s.seenDead.begin(), s.seenDead.end(), r) == s.seenDead.end()) {
                s.seenDead.push_back(r);
                ++s.kills;
            }
            continue;
        }
        eng::Vec3 p = z->transform()->position() + eng::Vec3{0, 1.2f, 0};
        float d = (p - me).Magnitude();
        // Range and distance come before the sight check, so rays are cast only for zombies that
        // could replace the current best.
        if (d > kEngageRange || d >= bestDist) continue;
        if (!Visible(eye, p, z->transform())) continue;
        best = z;
        bestDist = d;
    }
    // Drops entries whose zombie is gone or alive again, so one that comes back and dies again is
    // counted again.
    if (!s.seenDead.empty())
        s.seenDead.erase(std::remove_if(s.seenDead.begin(), s.seenDead.end(),
                                        [](const eng::Ref<zombie::ZombieBehaviour>& r) { return !r || !r->isDead(); }),
                         s.seenDead.end());

    character::Weapon* w = player->CurrentWeapon();
    // An empty magazine: the reload button.
    if (w && !w->reloading && w->bulletsLeft <= 0 && w->ammo > 0 && tick >= s.nextReload && !s.reloadButton.empty()) {
        // The trigger is let go before reloading. This press bypasses Click and its shared gap,
        // and has its own spacing of 120 ticks.
        SetFire(false);
        if (ui::EventSystem* es = Events()) es->Click(s.reloadButton);
        s.nextReload = tick + 120;
    }
    if (best) {
        eng::Vec3 d = best->transform()->position() + eng::Vec3{0, 1.2f, 0} - eye;
        float yawErr = eng::mathf::DeltaAngle(Yaw(fwd), Yaw(d));
        float pitchErr = Pitch(d) - Pitch(fwd);
        Look(yawErr, pitchErr);
        bool onTarget = std::fabs(yawErr) < kFireCone && std::fabs(pitchErr) < kFireCone;
        // The trigger is also released while the weapon reloads or is empty, even with the aim on
        // target.
        SetFire(onTarget && w && !w->reloading && w->bulletsLeft > 0);
        if (std::getenv("CORVENTA_AUTOPILOT_DEBUG") && tick % 60 == 0)
            eng::Log::Infof("zombie autopilot: level %d me=(%.1f,%.1f,%.1f) fights %s at (%.1f,%.1f,%.1f) hp %.0f yawErr %.1f "
                            "pitchErr %.1f fire %d ammo %d",
                            m->levelIndex + 1, me.x, me.y, me.z, best->gameObject()->name.c_str(),
                            best->transform()->position().x, best->transform()->position().y,
                            best->transform()->position().z, best->hitPoints, yawErr, pitchErr, int(s.firing),
                            w ? w->bulletsLeft : -1);
        // Back off from one at arm's length.
        Walk(bestDist < 2.2f ? -1.f : 0.f, 0.f);
        // Kept current during a fight, so the stuck check does not compare with an old position
        // when walking resumes.
        s.lastPos = me;
        return;
    }
    SetFire(false);
    // Nothing in sight: the key, then the exit.
    const Corventa::Zombie::Level& lv = m->level;
    eng::GameObject* goal = Active(lv.KeyFX.get()) ? lv.KeyFX.get() : Active(lv.Exit.get()) ? lv.Exit.get() : nullptr;
    if (!goal) {
        Walk(0, 0);
        return;
    }
    WalkTowards(me, fwd, goal->transform()->position(), tick);
    s.lastPos = me;
    if (std::getenv("CORVENTA_AUTOPILOT_DEBUG") && tick % 60 == 0)
        eng::Log::Infof("zombie autopilot: level %d me=(%.1f,%.1f,%.1f) goal %s corners %zu/%zu stuck=%d",
                        m->levelIndex + 1, me.x, me.y, me.z, goal->name.c_str(), s.corner, s.path.corners.size(),
                        int(s.stuckSince != 0));
}

}  // namespace

// Returns true when it took the tick, including menu ticks on which nothing could be pressed. A
// level manager takes precedence over the menu, and a game controller without one means the level
// is not a zombie level.
bool TickZombieAutopilot(uint64_t tick) {
    if (!eng::World::Exists()) return false;
    if (ZombieLevelManger* m = ZombieLevelManger::Instance()) {
        Level(m, tick);
        return true;
    }
    if (!Corventa::GameController::Instance()) {
        const char* want = std::getenv("CORVENTA_AUTOPILOT_MENU");
        if (want && std::string_view(want) == "Zombies") {
            Menu(tick);
            return true;
        }
    }
    return false;
}

// Leaves the report untouched until a zombie level has been seen; after that it overwrites the
// shared result and kills entries with its own.
void FillZombieReport(nlohmann::json& r) {
    State& s = S();
    if (!s.played) return;
    r["result"] = s.result;
    r["levelsCompleted"] = s.completed;
    r["levelsFailed"] = s.failed;
    r["kills"] = s.kills;
    r["zombieFirstLevel"] = s.firstLevel;
    r["zombieLevel"] = s.level;
    r["storyComplete"] = s.storyComplete;
    // Read from the stored settings at the time of the report, not from the state, so saved
    // progress can be compared with the level played.
    r["storedZombieLevel"] = eng::StoredSettings::GetInt(Corventa::Zombie::kZombieLevelKey, 0);
}

}  // namespace app
