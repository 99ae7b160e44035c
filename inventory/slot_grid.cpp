#include "inventory/slot_grid.h"

#include <algorithm>

#include "platform/ui/rect_transform.h"

namespace Corventa::Inventory {

void SlotGrid::LateUpdate() { Arrange(); }

void SlotGrid::Arrange() {
    const int cols = std::max(1, columns);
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
        rt->anchoredPosition = {col * (cellSize.x + spacing.x), -row * (cellSize.y + spacing.y)};
        ++i;
    }
}

}  // namespace Corventa::Inventory
