#pragma once
namespace anim {
// Registers the Animator component and the loaders of controllers (content/animators/<name>.json)
// and clips (built in). Safe to call more than once.
void RegisterAnimationTypes();
}  // namespace anim
