/*
 * Places active children in a grid, in two passes: the first counts them so that a short last row
 * can be centred, the second assigns cells.
 */
#include "inventory/slot_grid.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"

namespace Corventa::Inventory {

void SlotGrid::LateUpdate() { Arrange(); }

void SlotGrid::Arrange() {
    const int cols = std::max(1, columns);
    int count = 0;
    for (eng::Transform* ch : transform()->children())
        if (ch->gameObject()->activeSelf() && !ch->gameObject()->isDestroying()) ++count;
    float width = 0;
    if (auto* own = GetComponent<ui::RectTransform>()) width = own->rect().width;
    int i = 0;
    for (eng::Transform* ch : transform()->children()) {
        eng::GameObject* go = ch->gameObject();
        if (!go->activeSelf() || go->isDestroying()) continue;
        auto* rt = go->GetComponent<ui::RectTransform>();
        if (!rt) continue;
        const int row = i / cols, col = i % cols;
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->sizeDelta = cellSize;
        float x0 = 0;
        if (centerRows) {
            // With 6 columns and 8 slots, row 1 holds min(6, 8 - 6) = 2. At the default cell size
            // they span 288, so a 900 wide rect starts them at 306. A row wider than the rect
            // starts at 0.
            const int inRow = std::min(cols, count - row * cols);
            x0 = std::max(0.f, (width - (inRow * cellSize.x + (inRow - 1) * spacing.x)) * 0.5f);
        }
        rt->anchoredPosition = {x0 + col * (cellSize.x + spacing.x), -row * (cellSize.y + spacing.y)};
        ++i;
    }
}

}  // namespace Corventa::Inventory
