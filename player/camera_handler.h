#pragma once
// Head bob of the camera while moving, and the hub's camera handler.
#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

class CameraHandler : public eng::Component {
public:
    bool isBobbing = false;
    float bobbingSpeed = 0.18f;   // radians per frame
    float bobbingAmount = 0.2f;   // metres
    float midPoint = 0.f;
    float waveSlice = 0.f, timer = 0.f, translateChange = 0.f, totalAxes = 0.f;
    float horizontal = 0.f, vertical = 0.f;  // movement inputs
    eng::Vec3 tempPos{};

    void Start() override;
    void Update() override;
    // One bob step (Update calls it).
    void Bob();

    BOOST_DESCRIBE_CLASS(CameraHandler, (eng::Component),
                         (isBobbing, bobbingSpeed, bobbingAmount, midPoint, waveSlice, timer, translateChange,
                          totalAxes, horizontal, vertical, tempPos),
                         (), ())
};
