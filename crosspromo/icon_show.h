#pragma once
// A small cross-promotion button: hidden with its glow at start, it shows the first game of the
// catalogue whose icon arrives, and LoadIconURL opens that game's store page.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class IconShow : public eng::Component {
public:
    eng::Ref<ui::Button> iconButton;
    eng::Ref<eng::GameObject> glow;
    std::string iconLink;  // the store page of the game shown ("" until one is)

    void LoadIconURL();
    void Start() override;

    BOOST_DESCRIBE_CLASS(IconShow, (eng::Component), (iconButton, glow, LoadIconURL), (), ())

private:
    eng::Routine WaitForIcon();
};
