#pragma once
// One point of the player's cover path: the middle position (the point itself) and a left and a
// right position beside it, each of which may be closed or make the departure a vault. Points
// join the path `prorityIndex` / 10 seconds after they are created, so the path runs in the
// order of prorityIndex. Registered as "PlayerCoverPoint": "CoverPoint" is the enemies' cover spot.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

class CoverPoint : public eng::Component {
public:
    // One position of the point.
    struct Cover {
        bool isAvailable = true;             // the position can be taken
        eng::Ref<eng::Transform> myTransform;  // where the player stands; mainCover: the point
        bool isJump = true;                  // leaving from here vaults over the cover
        BOOST_DESCRIBE_CLASS(Cover, (), (isAvailable, myTransform, isJump), (), ())
    };

    float prorityIndex = 0.f;  // place on the path; joins after prorityIndex / 10 s
    Cover mainCover, leftCover, rightCover;
    bool isSlideOffset = true;  // arriving here uses the slide camera offset
    bool joined = false;        // on the hub's input controller's path

    void Awake() override;

    BOOST_DESCRIBE_CLASS(CoverPoint, (eng::Component),
                         (prorityIndex, mainCover, leftCover, rightCover, isSlideOffset, joined), (), ())

private:
    eng::Routine Join();
};
