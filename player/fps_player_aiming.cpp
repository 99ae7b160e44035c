// The player's hooks into its aiming helpers (FPSPlayerAim).
#include "player/fps_player.h"

void FPSPlayer::StartAiming() { aim.Start(*this); }
void FPSPlayer::UpdateAiming() { aim.Update(*this); }
void FPSPlayer::LateUpdateAiming() { aim.LateUpdate(*this); }
void FPSPlayer::UpdateHitTime() { aim.UpdateHitTime(*this); }
// Death ends bullet time at once; the easing brings the time scale back.
void FPSPlayer::StopBulletTime() { aim.bulletTimeActive = false; }
