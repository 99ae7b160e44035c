/*
 * Registers the MiniMap component on the first call and turns later calls into no-ops.
 */
#include "platform/minimap/register.h"

#include "platform/engine/reflect.h"
#include "platform/minimap/minimap.h"

namespace minimap {
void RegisterMiniMapTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<MiniMap>("MiniMap");
}
}  // namespace minimap
