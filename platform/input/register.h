#pragma once
// The input module has no scene components; the function exists so start-up treats every
// module alike.
namespace input {
void RegisterInputTypes();
}
