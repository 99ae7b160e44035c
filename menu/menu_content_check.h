#pragma once
// The content check's rule for menus: a MainMenuController with isClearPlayerPrefs set would wipe
// every player's stored settings at each menu start, so content carrying it is refused.
#include <string>
#include <vector>

#include "platform/engine/object.h"

void CheckMenuContent(const std::string& file, const std::vector<eng::GameObject*>& roots, std::vector<std::string>& errs);
