// The autopilot on a cover path: it stays behind the cover the path gives it and plays the HUD's
// cover buttons. At each point it shoots what it can see; when nothing has been in sight for a
// moment it peeks out left, then right (the right button from the left position is the way back
// to the middle, and so is the left one from the right), and once both sides are looked round
// and nobody near is left, or it has spent long enough there, it presses the next-cover button. At the last point it presses on only when the level's enemies are down.
// Like the rest of the autopilot it only presses widgets; it reads where the enemies and its own
// cover are as a player reads the screen.
#include <algorithm>

#include "app/autoplay.h"
#include "core/game_controller.h"
#include "enemy/ai.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "player/fps_player.h"
#include "player/input_control.h"

namespace app {

struct Autopilot::CoverState {
    int point = -1;
    Corventa::Generic::Cover cover = Corventa::Generic::Cover::None;
    uint64_t settledAt = 0;  // when the player last settled at a new position
    uint64_t lastSeen = 0;   // last frame an enemy was in sight
    int tried = 0;           // peeks pressed at this point: 1 left, 2 right
    uint64_t onPointSince = 0;
};

namespace {

constexpr float kNear = 28.f;        // metres: enemies this close are this point's business
constexpr uint64_t kLookAbout = 80;  // frames without a target before peeking elsewhere
constexpr uint64_t kGiveUp = 60 * 40;  // frames at one point before moving on regardless

eng::GameObject* Shown(eng::Transform* root, const char* name) {
    eng::Transform* t = root->Find(name);
    return t && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
}

}  // namespace

bool Autopilot::PlayCover() {
    using Corventa::Generic::Cover;
    auto* hub = Corventa::GameController::Instance();
    if (!hub || hub->pathType != Corventa::Generic::PathType::Cover) return false;
    InputControl* in = hub->inputControl.get();
    RFPSUIController* hud = hub->uiController.get();
    FPSPlayer* player = hub->fpsPlayer.get();
    if (!in || !hud || !player) return false;
    if (!cover_) cover_ = std::make_shared<CoverState>();
    CoverState& c = *cover_;
    standStill_ = true;  // the path moves the player; the stick stays put
    fightRange_ = kNear;

    eng::Transform* root = hud->transform();
    eng::GameObject* next = Shown(root, "NextCover");
    eng::GameObject* left = Shown(root, "LeftCover");
    eng::GameObject* right = Shown(root, "RightCover");
    Fight();  // aims and fires at whatever is in sight, running or settled
    if (!next) return true;  // on the move: the buttons come back once settled

    if (c.point != in->currentPoint) {
        c.point = in->currentPoint;
        c.tried = 0;
        c.onPointSince = ticks_;
    }
    if (c.cover != in->currentCover) {
        c.cover = in->currentCover;
        c.settledAt = ticks_;
    }

    eng::Vec3 me = player->transform()->position();
    int near = 0, alive = 0;
    bool seen = false;
    for (Corventa::AI::AI* ai : eng::World::Get().FindObjectsOfType<Corventa::AI::AI>()) {
        if (ai->isDied || ai->currentHealth <= 0.f) continue;
        ++alive;
        eng::Vec3 p = ai->transform()->position();
        if (eng::Vec3::Distance(p, me) >= kNear) continue;
        ++near;
        if (VisibleFromCamera(p + eng::Vec3{0, 1.25f, 0}, ai->transform())) seen = true;
    }
    if (seen) c.lastSeen = ticks_;
    bool lastPoint = in->currentPoint + 1 >= int(in->coverPoints.size());
    bool stale = !lastPoint && ticks_ > c.onPointSince + kGiveUp;
    uint64_t quiet = ticks_ - std::max(c.settledAt, c.lastSeen);
    if (quiet < kLookAbout && !stale) return true;

    // Clear only once both sides have been looked round too.
    bool clear = (lastPoint ? alive == 0 : near == 0) && c.tried == 3 && c.cover == Cover::Middle;
    if (clear || stale) {
        if (Click(next))
            eng::Log::Infof("autopilot: cover point %d done (%d enemies left), on to the next", in->currentPoint, alive);
        return true;
    }
    if (!(c.tried & 1) && c.cover == Cover::Middle && left) {
        if (Click(left)) {
            c.tried |= 1;
            eng::Log::Infof("autopilot: peeks left at cover point %d", in->currentPoint);
        }
        return true;
    }
    if (!(c.tried & 2) && right) {
        // From the left this is the way back to the middle; from the middle, the right peek.
        if (Click(right)) {
            eng::Log::Infof("autopilot: %s at cover point %d", c.cover == Cover::Middle ? "peeks right" : "back to the middle",
                            in->currentPoint);
            if (c.cover == Cover::Middle) c.tried |= 2;
        }
        return true;
    }
    if (c.cover == Cover::Right && left) {
        Click(left);  // back to the middle
    } else if (!lastPoint && c.cover == Cover::Middle) {
        Click(next);
    } else {
        c.tried = 0;  // look about again: the last enemies must come into sight
        c.settledAt = ticks_;
    }
    return true;
}

}  // namespace app
