#pragma once
// Campaign progress kept in stored settings: "LevelsCleared" is the highest level number cleared.
// Completing level N stores max(stored, N): a replay or a second completion of the same level
// unlocks nothing new, and completing an earlier level never lowers it.
namespace Corventa {

inline constexpr const char* kLevelsClearedKey = "LevelsCleared";

int LevelsCleared();
// Records that level `levelNumber` (1-based) was cleared; numbers below 1 are ignored.
void RecordLevelCleared(int levelNumber);

}  // namespace Corventa
