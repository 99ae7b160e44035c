#pragma once
// Reveals the text on its object one character at a time when the object starts.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace ui { class Text; }

class TypeWritingEffect : public eng::Component {
public:
    float speed = 0.1f;       // seconds per character
    float startDelay = 0.f;   // seconds before typing starts (the full text shows meanwhile)
    eng::Ref<ui::Text> textComponent;
    std::string textData;     // the full text

    void Start() override;

    BOOST_DESCRIBE_CLASS(TypeWritingEffect, (eng::Component), (speed, startDelay), (), ())

private:
    eng::Routine Type();
};
