// The autopilot's sky dive: it waits in the lobby, picks the stick on the chooser, presses the
// HUD's jump button as the plane nears the landing zone, presses the canopy button at a height,
// steers to the landing zone with the stick and lands; the fight on foot is the usual one. Like
// the rest of the autopilot it only presses widgets and moves the stick, reading where the plane,
// the diver and the landing zone are as a player reads the screen and the map. Under the canopy
// it steers as a thumb does: one scripted finger held on the stick and slid over its base.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/autoplay.h"
#include "core/game_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/drag_area.h"
#include "skydiving/airplane_controller.h"
#include "skydiving/sky_diver.h"
#include "skydiving/sky_diver_ui.h"

namespace app {

namespace {

constexpr float kJumpLead = 65.f;      // metres before the landing zone the jump is pressed
constexpr float kCanopyHeight = 55.f;  // metres above the ground the canopy is opened

bool Up(const eng::GameObject* go) { return go && go->activeInHierarchy(); }

float YawOf(eng::Vec3 d) { return std::atan2(d.x, d.z) * eng::kRad2Deg; }

// The finger on the sky-dive stick: which stick it holds (empty when lifted) and where.
constexpr int kStickFinger = 1720;
struct StickFinger {
    eng::Ref<eng::GameObject> stick;
    eng::Vec2 at{};
    bool sent = false;  // the press has had a frame to arrive
};
StickFinger& Finger() {
    static StickFinger f;
    return f;
}

// Holds the finger on `stick` (pressing at its centre first) and slides it to (x, y) of the
// base's radius from the centre, as the stick reads it.
void SteerStick(ui::EventSystem& es, eng::GameObject* stick, float x, float y) {
    auto* rt = stick->GetComponent<ui::RectTransform>();
    if (!rt || !rt->laidOut()) return;
    ui::Rect r = rt->ScreenRect();
    eng::Vec2 centre = r.center();
    float radius = std::min(r.width, r.height) * 0.5f;
    StickFinger& f = Finger();
    auto* joystick = stick->GetComponent<ui::Joystick>();
    // A press that did not take (the stick had only just been shown): lift and press again.
    bool missed = f.stick.get() == stick && f.sent && joystick && !joystick->isPressed();
    if (missed) es.InjectPointer(kStickFinger, ui::PointerPhase::Up, f.at);
    if (f.stick.get() != stick || missed) {
        es.InjectPointer(kStickFinger, ui::PointerPhase::Down, centre);
        f.stick = stick;
        f.at = centre;
        f.sent = false;
        return;
    }
    f.sent = true;
    eng::Vec2 to = centre + eng::Vec2(x, y) * radius;
    if ((to - f.at).Magnitude() > 0.5f) {
        es.InjectPointer(kStickFinger, ui::PointerPhase::Move, to);
        f.at = to;
    }
}

void LiftStick(ui::EventSystem* es) {
    StickFinger& f = Finger();
    if (!f.stick) return;
    if (es) es->InjectPointer(kStickFinger, ui::PointerPhase::Up, f.at);
    f.stick = nullptr;
}

eng::Transform* LandingZone() {
    for (auto* g : eng::World::Get().FindObjectsOfType<Corventa::SkyDiver::GroundTarget>())
        if (g->gameObject()->name == "Landing Zone") return g->transform();
    return nullptr;
}

}  // namespace

bool Autopilot::PlaySkyDive() {
    using namespace Corventa::SkyDiver;
    SkyDiver* diver = SkyDiver::Instance();
    if (!diver || !diver->gameObject()->activeInHierarchy()) return false;
    SkyDiverUI* hud = diver->uiController.get();
    ui::EventSystem* es = ui::EventSystem::Current();
    if (!hud || !es) return true;
    if (diver->currentState != DiverState::Parachute) LiftStick(es);
    const UIElements& el = hud->uiElements;
    eng::Transform* lz = LandingZone();
    eng::Vec3 me = diver->transform()->position();
    nlohmann::json& landing = report_["landing"];
    if (diver->hasLanded && landing.is_null()) {
        landing = {{"position", {diver->landingPoint.x, diver->landingPoint.y, diver->landingPoint.z}},
                   {"speed", diver->landingSpeed},
                   {"landing", diver->landedSafely ? "safe" : "hard"},
                   {"fromZone", lz ? eng::Vec3::Distance(diver->landingPoint, lz->position()) : -1.f}};
    }
    switch (diver->currentState) {
    case DiverState::Idle:
    case DiverState::Stop: {
        Walk(0, 0);
        // The chooser first: the stick.
        if (Up(el.ControlsButton.get())) {
            if (eng::GameObject* b = el.ControlsButton->transform()->Find("Stick") ? el.ControlsButton->transform()->Find("Stick")->gameObject() : nullptr)
                Click(b);
            return true;
        }
        AirplaneController* plane = diver->airplaneControls.get();
        if (!plane || !lz || !Up(el.jumpButton.get())) return true;
        eng::Vec3 p = plane->transform()->position();
        eng::Vec3 to{lz->position().x - p.x, 0, lz->position().z - p.z};
        eng::Vec3 f = plane->transform()->forward();
        float along = to.x * f.x + to.z * f.z;  // still ahead along the flight
        if (along < kJumpLead) Click(el.jumpButton.get());
        return true;
    }
    case DiverState::FreeFall:
        Walk(0, 0);
        if (me.y < kCanopyHeight && Up(el.parachuteButton.get())) Click(el.parachuteButton.get());
        return true;
    case DiverState::Parachute: {
        // The stick writes the steering axes itself: writing them here too would fight it.
        eng::GameObject* stick = el.inputControls.size() > size_t(SteeringInput::Joystick)
                                      ? el.inputControls[size_t(SteeringInput::Joystick)].get() : nullptr;
        if (!Up(stick)) return true;
        if (!lz) {
            SteerStick(*es, stick, 0, 0);
            return true;
        }
        eng::Vec3 to{lz->position().x - me.x, 0, lz->position().z - me.z};
        float dist = to.Magnitude();
        eng::Vec3 f = diver->transform()->forward();
        float err = eng::mathf::DeltaAngle(YawOf(f), YawOf(to));
        float x = std::clamp(err / 25.f, -1.f, 1.f);
        // Full drive when facing the zone, the stick pulled back (no drive) while turning or over it.
        float y = std::fabs(err) > 50.f || dist < 6.f ? -1.f : dist > 25.f ? 1.f : 0.5f;
        SteerStick(*es, stick, x, y);
        if (std::getenv("CORVENTA_AUTOPILOT_DEBUG") && ticks_ % 30 == 0)
            eng::Log::Infof("autopilot canopy at (%.1f, %.1f, %.1f) %.0f m from the zone, heading error %.0f, stick %.2f %.2f",
                            me.x, me.y, me.z, dist, err, x, y);
        return true;
    }
    case DiverState::Ground:
        Walk(0, 0);
        return true;
    default:
        Walk(0, 0);
        return true;
    }
}

}  // namespace app
