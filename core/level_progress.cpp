/*
 * Treats a negative stored level as 0 and writes to the settings only when a cleared level beats
 * the stored one.
 */
#include "core/level_progress.h"

#include <algorithm>

#include "platform/engine/settings.h"

namespace Corventa {

int LevelsCleared() { return std::max(0, eng::StoredSettings::GetInt(kLevelsClearedKey, 0)); }

void RecordLevelCleared(int levelNumber) {
    if (levelNumber < 1) return;
    int stored = LevelsCleared();
    if (levelNumber > stored) eng::StoredSettings::SetInt(kLevelsClearedKey, levelNumber);
}

}  // namespace Corventa
