/*
 * Writes a value and its maximum to an optional text and an optional fill bar, each of which is
 * looked up again on every call.
 */
#include "core/ui_element.h"

#include <cmath>

#include "platform/engine/format.h"
#include "platform/ui/graphic.h"

namespace Corventa::Controller {

void UIElement::SetImageValue(float value, float maxValue) {
    ui::Image* img = uiImage.get();
    if (!img) return;
    // With 25 of 100 the bar fills to 0.25 when the flag is set and to 0.75 when it is not.
    img->fillAmount = isMaxToMinFiller ? value / maxValue : (maxValue - value) / maxValue;
}

// Each number is rounded by itself, so 99.5 of 100 reads "100/100".
std::string UIElement::ValueText(float value, float maxValue) {
    // "00" rounds halves away from zero.
    return eng::fmt::Two(std::llround(value)) + "/" + eng::fmt::Two(std::llround(maxValue));
}

void UIElement::SetTextValue(float value, float maxValue) {
    if (ui::Text* t = uiText.get()) t->text = ValueText(value, maxValue);
}

void UIElement::SetTextValue(const std::string& value, const std::string& maxValue) {
    if (ui::Text* t = uiText.get()) t->text = value + "/" + maxValue;
}

void UIElement::SetTextColor(eng::Color color) {
    if (ui::Text* t = uiText.get()) t->color = color;
}

void UIElement::SetImageColor(eng::Color color) {
    if (ui::Image* img = uiImage.get()) img->color = color;
}

}  // namespace Corventa::Controller
