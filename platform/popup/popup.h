#pragma once
// A popup made from a template: a heading, an instruction, an optional image and bottom line,
// and two answer buttons. Fill() writes the texts and shows it; either button calls the answer
// handler once (true for the positive one) and then destroys the popup object. A second press
// in the same frame is ignored.
#include <functional>
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace popup {

class PopupDialog : public eng::Component {
public:
    eng::Ref<ui::Text> headingText, instructionText, positiveText, negativeText, bottomText;
    eng::Ref<ui::Image> image;  // hidden when Fill gets no sprite
    eng::Ref<ui::Button> positiveButton, negativeButton;

    std::string popupName;  // which popup this is, for the answer handler and the log
    // Called once with the answer; may be empty (the buttons then only close the popup).
    std::function<void(bool positive)> onAnswer;

    void Fill(const std::string& name, const std::string& heading, const std::string& positive,
              const std::string& negative, const std::string& instruction, ui::Sprite* sprite,
              const std::string& bottomLine);
    void OnPositive() { Answer(true); }
    void OnNegative() { Answer(false); }
    bool answered() const { return answered_; }

    void Awake() override;

    BOOST_DESCRIBE_CLASS(PopupDialog, (eng::Component),
                         (headingText, instructionText, positiveText, negativeText, bottomText, image,
                          positiveButton, negativeButton, OnPositive, OnNegative), (), ())

private:
    void Answer(bool positive);
    bool answered_ = false;
    bool wired_ = false;
};

void RegisterPopupTypes();

}  // namespace popup
