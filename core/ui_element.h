#pragma once
// A value display: a text "value/max" and a fill bar (health, hunger, thirst, kill counter).
// Every operation does nothing for a widget that is not set. Callers pass a positive maximum.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace ui { class Text; class Image; }

namespace Corventa::Controller {

class UIElement : public eng::Component {
public:
    eng::Ref<ui::Text> uiText;
    eng::Ref<ui::Image> uiImage;   // a Filled image used as the bar
    bool isMaxToMinFiller = false; // true: fill = value/max; false: (max - value)/max

    void SetImageValue(float value, float maxValue);
    // Whole numbers with at least two digits: 7 of 100 reads "07/100".
    void SetTextValue(float value, float maxValue);
    void SetTextValue(const std::string& value, const std::string& maxValue);
    void SetTextColor(eng::Color color);
    void SetTextColor(float r, float g, float b, float a) { SetTextColor(eng::Color(r, g, b, a)); }
    void SetImageColor(eng::Color color);
    void SetImageColor(float r, float g, float b, float a) { SetImageColor(eng::Color(r, g, b, a)); }

    // The number text as written ("07/100").
    static std::string ValueText(float value, float maxValue);

    BOOST_DESCRIBE_CLASS(UIElement, (eng::Component), (uiText, uiImage, isMaxToMinFiller), (), ())
};

}  // namespace Corventa::Controller
