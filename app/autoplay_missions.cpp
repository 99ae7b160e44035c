// The autopilot's missions: it accepts the offered mission, walks to the mission's target along
// the navigation mesh, presses the HUD's action button at a planting point, holds the plant
// button through the planting scene, holds the defuse button at a bomb, and leaves snipers and
// hostage guards to the fight. Like the rest of the autopilot it only presses widgets and moves
// the stick; it reads where things are as a player reads the screen and the map.
#include <cmath>
#include <cstdlib>

#include "app/autoplay.h"
#include "core/game_controller.h"
#include "enemy/ai.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "missions/bomb_planting.h"
#include "missions/mission_handler.h"
#include "missions/planted_bomb.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/navigation/navmesh.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "player/fps_player.h"

namespace app {

struct Autopilot::MissionState {
    std::string held;          // path of the widget held down, "" when none
    uint64_t nextPath = 0;     // when to plan the walk again
    nav::NavMeshPath path;
    size_t corner = 0;
    eng::Vec3 pathGoal{};
    uint64_t stuckSince = 0;
    eng::Vec3 lastPos{};
};

namespace {

bool Shown(const eng::GameObject* go) { return go && go->activeInHierarchy(); }

std::string Heading(Corventa::Controller::DialogBox* box) {
    ui::Text* t = box ? box->headingText.get() : nullptr;
    return t ? t->text : std::string();
}

float YawOf(eng::Vec3 d) { return std::atan2(d.x, d.z) * eng::kRad2Deg; }
float PitchOf(eng::Vec3 d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * eng::kRad2Deg; }

// An enemy close enough to deal with before walking on.
bool EnemyNear(eng::Vec3 me, float range) {
    for (Corventa::AI::AI* ai : eng::World::Get().FindObjectsOfType<Corventa::AI::AI>())
        if (!ai->isDied && ai->currentHealth > 0.f && eng::Vec3::Distance(ai->transform()->position(), me) < range)
            return true;
    return false;
}

}  // namespace

void Autopilot::Hold(const std::string& path, bool down) {
    if (!mission_) return;
    ui::EventSystem* es = ui::EventSystem::Current();
    if (!es) return;
    std::string& held = mission_->held;
    if (down && held != path) {
        if (!held.empty()) es->Release(held);
        held = es->Press(path) ? path : std::string();
    } else if (!down && held == path) {
        es->Release(held);
        held.clear();
    }
}

bool Autopilot::WalkTo(eng::Vec3 goal, float arrive) {
    auto* hub = Corventa::GameController::Instance();
    FPSPlayer* player = hub ? hub->fpsPlayer.get() : nullptr;
    eng::GameObject* camObj = player ? player->mainCamObj.get() : nullptr;
    if (!player || !camObj) return false;
    MissionState& m = *mission_;
    eng::Vec3 me = player->transform()->position();
    eng::Vec3 flat{goal.x - me.x, 0, goal.z - me.z};
    if (flat.Magnitude() < arrive) {
        Walk(0, 0);
        return true;
    }
    if (ticks_ >= m.nextPath || eng::Vec3::Distance(goal, m.pathGoal) > 0.5f) {
        m.pathGoal = goal;
        m.nextPath = ticks_ + 60;
        m.corner = 0;
        if (!nav::NavMesh::CalculatePath(me, goal, nav::kAllAreas, &m.path)) m.path.ClearCorners();
    }
    eng::Vec3 next = goal;
    while (m.corner < m.path.corners.size()) {
        eng::Vec3 c = m.path.corners[m.corner];
        if (eng::Vec3{c.x - me.x, 0, c.z - me.z}.Magnitude() > 0.7f) {
            next = c;
            break;
        }
        ++m.corner;
    }
    eng::Vec3 fwd = camObj->transform()->forward();
    eng::Vec3 d = next - me;
    float yawErr = eng::mathf::DeltaAngle(YawOf(fwd), YawOf(d));
    Look(yawErr, -PitchOf(fwd));
    float strafe = 0.f, forward = std::fabs(yawErr) < 40.f ? 1.f : 0.f;
    if ((me - m.lastPos).Magnitude() < 0.02f) {
        if (m.stuckSince == 0) m.stuckSince = ticks_;
    } else if (ticks_ > m.stuckSince + 150) {
        m.stuckSince = 0;
    }
    // Stopped by something low: jump it, as a thumb on the jump button would; still stuck, back
    // off sideways and plan again.
    std::string jump;
    if (RFPSUIController* hud = hub->uiController.get())
        if (eng::Transform* j = hud->transform()->Find("Jump")) jump = j->Path();
    uint64_t stuckFor = m.stuckSince ? ticks_ - m.stuckSince : 0;
    if (!jump.empty()) Hold(jump, stuckFor > 20 && stuckFor < 28);
    if (stuckFor > 60) {
        strafe = float(strafeSign_);
        forward = stuckFor < 110 ? -0.6f : 0.6f;
        m.nextPath = ticks_;
        if (stuckFor > 150) {
            strafeSign_ = -strafeSign_;
            m.stuckSince = 0;
        }
    }
    m.lastPos = me;
    Walk(forward, strafe);
    return false;
}

bool Autopilot::PlayMissions() {
    using namespace Corventa;
    auto* handler = Mission::MissionHandler::Instance();
    if (!handler) return false;
    if (!mission_) mission_ = std::make_shared<MissionState>();
    auto* hub = GameController::Instance();
    RFPSUIController* hud = hub->uiController.get();
    ui::EventSystem* es = ui::EventSystem::Current();
    if (!hud || !es) return false;

    // The dialogs a mission opens: take the offer, close what only informs.
    if (auto* dialog = Controller::Dialog::Instance()) {
        Controller::DialogBox* box = dialog->currentDialogBox.get();
        if (box && Shown(box->gameObject())) {
            std::string title = Heading(box);
            ui::Button* yes = box->positiveButton.get();
            if ((title.rfind("Mission :", 0) == 0 || title.rfind("Don't have", 0) == 0) && yes && Shown(yes->gameObject())) {
                ReleaseAll();
                Hold(mission_->held, false);
                Click(yes->gameObject());
                return true;
            }
            return false;  // the others (die, time over) are the main pilot's
        }
    }

    // The planting scene: hold the plant button until the bomb is armed.
    if (auto* planting = Bomb::BombPlantingController::Instance(); planting && planting->inScene) {
        ReleaseAll();
        Bomb::BombPlantingUI* screen = planting->ui.get();
        eng::GameObject* plant = screen ? screen->plantButton.get() : nullptr;
        if (!planting->isProgressCompleted && Shown(plant)) Hold(plant->transform()->Path(), true);
        else if (plant) Hold(plant->transform()->Path(), false);
        return true;
    }

    FPSPlayer* player = hub->fpsPlayer.get();
    if (!handler->hasMission || !handler->currentMission || !player || player->isDead) {
        if (!mission_->held.empty()) Hold(mission_->held, false);
        return false;
    }
    Mission::Mission* m = handler->currentMission;
    eng::Vec3 me = player->transform()->position();

    // Snipers and hostage guards are fought; so is anyone standing in the way.
    if (m->type == Mission::MissionType::SniperEnemy || m->type == Mission::MissionType::HostageRescue) return false;

    // Holding the defuse button: keep holding while it is up.
    eng::GameObject* defuse = hud->defuseButton.get();
    std::string defusePath = defuse ? defuse->transform()->Path() : std::string();
    if (defuse && Shown(defuse)) {
        ReleaseAll();
        Hold(defusePath, true);
        return true;
    }
    if (!defusePath.empty()) Hold(defusePath, false);
    if (hud->defusingRunning()) return true;  // the last second of "Bomb Has Been Defused.."

    if (EnemyNear(me, 12.f)) return false;

    // The action button at a planting point.
    ui::Button* action = hud->genericButton.get();
    if (action && Shown(action->gameObject())) {
        ReleaseAll();
        Click(action->gameObject());
        return true;
    }

    eng::Transform* target = m->getTarget();
    if (!target) return false;
    WalkTo(target->position(), 0.6f);
    if (std::getenv("CORVENTA_AUTOPILOT_DEBUG") && ticks_ % 60 == 0)
        eng::Log::Infof("autopilot mission %s: me=(%.1f,%.1f) target %s (%.1f,%.1f) corners=%zu",
                        eng::EnumName(m->type).c_str(), me.x, me.z, target->gameObject()->name.c_str(),
                        target->position().x, target->position().z, mission_->path.corners.size());
    return true;
}

}  // namespace app
