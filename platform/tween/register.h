#pragma once
namespace tween {
// Tweens have no scene components; this exists so the app's start-up calls every module alike.
void RegisterTweenTypes();
}  // namespace tween
