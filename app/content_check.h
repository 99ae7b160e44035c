#pragma once
// --check-content: every file in content/ read as the game reads it, plus the value ranges the
// component headers document and rules a level needs to be playable.
#include <string>
#include <vector>

namespace app {

// The problems found in eng::Content::Dir(), one line each (file, object path, field, problem).
std::vector<std::string> CheckContentProblems();

}  // namespace app
