#pragma once
// Panels whose content (the first child) slides to the middle of the screen, at whole pixels.
#include "hud/end_panel.h"

namespace Corventa::GamePlay {

class CentredPanel : public EndPanel {
public:
    // The screen centre the content slides to: halves of the screen size by integer division.
    static eng::Vec3 ScreenCentre();
    BOOST_DESCRIBE_CLASS(CentredPanel, (EndPanel), (), (), ())

protected:
    void SlideIn() override;
};

}  // namespace Corventa::GamePlay
