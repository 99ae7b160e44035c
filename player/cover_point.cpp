/*
 * Adds the point to the input controller's path after a delay that grows with its index.
 */
#include "player/cover_point.h"

#include "core/game_controller.h"
#include "platform/engine/log.h"
#include "player/input_control.h"

void CoverPoint::Awake() {
    mainCover.myTransform = transform();
    StartRoutine(Join());
}

eng::Routine CoverPoint::Join() {
    // An index of 5 waits half a second; the hub is looked up only after that.
    co_await eng::WaitSeconds(prorityIndex / 10.f);
    Corventa::GameController* hub = Corventa::GameController::Instance();
    InputControl* input = hub ? hub->inputControl.get() : nullptr;
    if (!input) {
        eng::Log::Warningf("cover point %s: no input controller on the hub to join", gameObject()->name.c_str());
        co_return;
    }
    input->coverPoints.push_back(this);
    joined = true;
}
