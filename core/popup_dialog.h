#pragma once
// The scene's popup dialog as modules below the HUD see it: the dialog service of
// core/interfaces.h, whose header states who owns an answer.
#include "core/interfaces.h"

namespace Corventa {
using IPopupDialog = IDialogService;
}  // namespace Corventa
