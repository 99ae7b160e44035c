#pragma once
// Lays the active slots under this object out in rows of `columns` cells, left to right and top
// to bottom from the top-left corner, in sibling order (so the slot moved first shows first).
// Runs every LateUpdate, before the canvas's layout pass; cheap (a few dozen slots at most).
#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace Corventa::Inventory {

class SlotGrid : public eng::Component {
public:
    eng::Vec2 cellSize{140, 130};  // canvas units
    eng::Vec2 spacing{8, 8};
    int columns = 6;               // at least 1
    bool centerRows = false;       // each row centred in this rect instead of starting at its left

    void LateUpdate() override;
    void Arrange();

    BOOST_DESCRIBE_CLASS(SlotGrid, (), (cellSize, spacing, columns, centerRows), (), ())
};

}  // namespace Corventa::Inventory
