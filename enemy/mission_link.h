#pragma once
// What a dying enemy needs of the level's mission controller (core/mission_report.h).
#include "core/mission_report.h"

namespace Corventa::AI {
using IMissionReport = ::Corventa::IMissionReport;
}  // namespace Corventa::AI
