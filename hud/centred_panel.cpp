/*
 * Slides a panel's first child to the screen centre with an overshooting ease, first cancelling
 * the slide it started before; a childless panel does nothing.
 */
#include "hud/centred_panel.h"

#include "platform/ui/rect_transform.h"

namespace Corventa::GamePlay {

eng::Vec3 CentredPanel::ScreenCentre() {
    return {float(ui::Screen::width() / 2), float(ui::Screen::height() / 2), 0.f};
}

void CentredPanel::SlideIn() {
    eng::Transform* t = transform();
    if (t->childCount() == 0) return;
    tween::Cancel(slide_);
    slide_ = tween::Move(t->GetChild(0), ScreenCentre(), kPanelSlideSeconds).SetEase(tween::Ease::InOutBack);
}

}  // namespace Corventa::GamePlay
