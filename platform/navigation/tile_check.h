#pragma once
// Checks Detour tile data read from outside (the navigation cache) before Detour sees it.
// Detour trusts its input: a count that disagrees with the buffer, a vertex index past the
// vertex list or a bounding-volume leaf naming a polygon that is not there makes it read out of
// bounds. This checks every count against the buffer size and every index against its list, so
// data that passes can be handed to dtNavMesh::init safely.
#include <cstddef>
#include <string>

namespace nav {

// True when `data` (`size` bytes) is one well-formed Detour tile; else false and `why`.
bool CheckTileData(const unsigned char* data, size_t size, std::string& why);

}  // namespace nav
