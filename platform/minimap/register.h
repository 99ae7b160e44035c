#pragma once
namespace minimap {
// Registers the MiniMap component; safe to call more than once.
void RegisterMiniMapTypes();
}  // namespace minimap
