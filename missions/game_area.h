#pragma once
// An area with enemy waves of its own. The player entering it pauses the level's waves handler
// (remembered, so leaving the area hands the level its waves back) and switches the area's own
// waves on exactly when the level's were running. In a level without waves the area's waves run
// unless a mission does. With a mission handler, the default pickups show exactly when the
// area's waves are off. Kills counted towards the level's target are kept across the hand-over.
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"

#include "waves/waves_handler.h"

namespace Corventa::Area {

class GameArea : public eng::Component {
public:
    eng::Ref<Waves::WavesHandler> handler;       // the area's own waves
    bool isActive = false;                       // the area's waves were switched on at the last entry
    eng::Ref<Waves::WavesHandler> pausedHandler;  // the level's waves, paused while the player is here

    void OnTriggerEnterAction();
    void OnTriggerExitAction();

    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    BOOST_DESCRIBE_CLASS(GameArea, (eng::Component), (handler, isActive, OnTriggerEnterAction, OnTriggerExitAction),
                         (), ())
};

}  // namespace Corventa::Area
