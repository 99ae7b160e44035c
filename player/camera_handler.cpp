/*
 * Drives the camera's height from the sine of a running phase while either movement input is
 * non-zero, after registering the handler with the hub on Start.
 */
#include "player/camera_handler.h"

#include <cmath>

#include "core/game_controller.h"

void CameraHandler::Start() {
    if (Corventa::GameController* gc = Corventa::GameController::Instance()) gc->cameraHandler = this;
}

void CameraHandler::Update() {
    if (isBobbing) Bob();
}

void CameraHandler::Bob() {
    if (horizontal != 0.f || vertical != 0.f) {
        waveSlice = std::sin(timer);
        timer += bobbingSpeed;
        if (timer > 6.2831855f) timer -= 6.2831855f;
        if (waveSlice == 0.f) {
            tempPos.y = midPoint;
        } else {
            // Inputs of 1 and 1 add up to 2 and are capped at 1, so a diagonal bobs no higher.
            totalAxes = std::min(std::fabs(horizontal) + std::fabs(vertical), 1.f);
            translateChange = waveSlice * bobbingAmount * totalAxes;
            tempPos.y = midPoint + translateChange;
        }
    } else {
        timer = 0.f;
        tempPos.y = midPoint;
    }
    transform()->setLocalPosition(transform()->localPosition() + tempPos);
}
