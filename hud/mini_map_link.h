#pragma once
// The HUD's side of the mini map: the level's map registers in the hub and takes its view height
// from the level data. Markers are the objects' own (core/mini_map_marker.h).
#include <boost/describe.hpp>

#include "platform/engine/object.h"

namespace Corventa::MiniMap {

// Beside the mini-map widget: on creation it registers that map as the hub's miniMap, takes the
// view height from the level data and shows the markers enabled before the map was there.
class MiniMapLink : public eng::Component {
public:
    void Awake() override;
    BOOST_DESCRIBE_CLASS(MiniMapLink, (eng::Component), (), (), ())
};

}  // namespace Corventa::MiniMap
