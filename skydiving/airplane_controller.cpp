/*
 * Flies the plane in the fixed step as a small state machine. The first step after Fly() puts the
 * plane on the start marker, shows the line and hands the camera to the diver; later steps carry
 * it towards the target. The plane and the diver share isJumped: the diver's JumpButton sets it,
 * and the forced jump goes through that same JumpButton. On arrival the plane reports a diver
 * still aboard, then switches its own object off.
 */
#include "skydiving/airplane_controller.h"

#include <algorithm>

#include "core/enums.h"
#include "core/game_controller.h"
#include "platform/engine/time.h"
#include "platform/minimap/minimap.h"
#include "skydiving/sky_diver.h"

namespace Corventa::SkyDiver {

namespace {
// Null without a hub, or when the hub's map is of another type, so callers test the result.
minimap::MiniMap* Map() {
    GameController* hub = GameController::Instance();
    return hub ? dynamic_cast<minimap::MiniMap*>(hub->miniMap.get()) : nullptr;
}
}  // namespace

void AirplaneController::Awake() {
    if (SkyDiver* d = SkyDiver::Instance()) d->airplaneControls = this;
}

void AirplaneController::Fly() {
    isStart = true;
    forced_ = false;
}

void AirplaneController::Jump() {
    isJumped = true;
    ShowLine(false);
}

// The turn is applied in the wing's own axes and scaled by frame time: 720 degrees per second over
// 0.02 s adds 14.4 degrees.
void AirplaneController::WingsRotation() {
    float dt = eng::Time::deltaTime();
    for (Wings& w : wings)
        if (eng::Transform* t = w.wingTransform.get())
            t->setLocalRotation(t->localRotation() * eng::Quat::Euler(w.rotation * dt));
}

void AirplaneController::ShowLine(bool show) {
    eng::GameObject* line = lineRenderer.get();
    if (!line) return;
    auto& kids = line->transform()->children();
    minimap::MiniMap* map = Map();
    if (show && kids.size() >= 2 && startPoint && targetPoint) {
        eng::Transform* a = kids[0];
        eng::Transform* b = kids[1];
        // The ends keep their own height and take just x and z, so the line stays at its map
        // level.
        a->setPosition({startPoint->position().x, a->position().y, startPoint->position().z});
        b->setPosition({targetPoint->position().x, b->position().y, targetPoint->position().z});
    }
    line->SetActive(show);
    if (!map) return;
    for (size_t i = 0; i < kids.size() && i < 2; ++i) {
        if (show) {
            minimap::MarkerStyle st;
            st.color = {1.f, 0.85f, 0.2f, 1.f};
            st.size = 14.f;
            st.info = i == 0 ? "flight start" : "flight target";
            map->AddItem(kids[i]->gameObject(), int(MiniMap::MM_ItemType::AirPlane), st);
        } else {
            map->RemoveItem(kids[i]->gameObject());
        }
    }
}

void AirplaneController::FixedUpdate() {
    if (isStart) Step(eng::Time::fixedDeltaTime());
}

void AirplaneController::Step(float dt) {
    switch (currentState) {
    case States::Idle: {
        ShowLine(true);
        // isJumped is not cleared here: a diver who jumped before this first step stays jumped.
        if (startPoint) {
            transform()->setPosition(startPoint->position());
            transform()->setLocalRotation(startPoint->localRotation());
        }
        if (targetPoint) {
            eng::Vec3 d = targetPoint->position() - transform()->position();
            // The height difference is dropped so the nose stays level, though the flight itself
            // may climb or sink. A target straight above or below gives no heading, and the
            // rotation is left alone.
            d.y = 0;
            if (d.Magnitude() > 1e-4f) transform()->setRotation(eng::Quat::LookRotation(d.Normalized()));
        }
        if (minimap::MiniMap* map = Map()) map->target = transform();
        if (SkyDiver* diver = SkyDiver::Instance())
            if (cameraPoint) diver->ChangeCamerPosition(cameraPoint.get());
        currentState = States::Target;
        break;
    }
    case States::Target: {
        if (!targetPoint) {
            isStart = false;
            break;
        }
        eng::Vec3 here = transform()->position(), goal = targetPoint->position();
        distance = eng::Vec3::Distance(here, goal);
        // Arrival first: the step below divides by the distance left.
        if (distance <= 1.f) {
            isStart = false;
            ShowLine(false);
            currentState = States::Jump;
            SkyDiver* diver = SkyDiver::Instance();
            if (diver && diver->OnPlane()) diver->PlaneLeftWithDiver();
            gameObject()->SetActive(false);
            break;
        }
        // The share of the remaining way covered in this step, which keeps the speed constant: 6
        // m/s over 0.02 s with 60 m left gives 0.002, or 0.12 m. The clamp stops an overshoot when
        // the step is longer than the way left.
        tempTime = std::clamp(dt * speed / distance, 0.f, 1.f);
        transform()->setPosition(here + (goal - here) * tempTime);
        // With 10 m and 6 m/s the diver is pushed out about 1.5 s before the arrival test at 1 m
        // ends the flight.
        if (distance < forceJumpDistance && !isJumped && !forced_) {
            forced_ = true;  // asked once; a diver who cannot jump fails the level there
            if (SkyDiver* diver = SkyDiver::Instance()) diver->JumpButton();
        }
        break;
    }
    default: break;
    }
}

}  // namespace Corventa::SkyDiver
