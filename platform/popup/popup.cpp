/*
 * Carries a popup from wiring to answer. Awake connects the two buttons, Fill writes the content
 * and shows the object, and a press reaches Answer, which reports the choice through onAnswer and
 * destroys the object. The answered_ flag ties the last two together: Fill clears it and Answer
 * sets it.
 */
#include "platform/popup/popup.h"

#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace popup {

void PopupDialog::Awake() {
    // A second Awake would add both handlers again.
    if (wired_) return;
    wired_ = true;
    if (ui::Button* b = positiveButton.get()) b->onClick.Add<&PopupDialog::OnPositive>(this);
    if (ui::Button* b = negativeButton.get()) b->onClick.Add<&PopupDialog::OnNegative>(this);
}

void PopupDialog::Fill(const std::string& name, const std::string& heading, const std::string& positive,
                       const std::string& negative, const std::string& instruction, ui::Sprite* sprite,
                       const std::string& bottomLine) {
    popupName = name;
    answered_ = false;
    if (ui::Text* t = headingText.get()) t->text = heading;
    if (ui::Text* t = positiveText.get()) t->text = positive;
    if (ui::Text* t = negativeText.get()) t->text = negative;
    if (ui::Text* t = instructionText.get()) t->text = instruction;
    if (ui::Text* t = bottomText.get()) {
        t->text = bottomLine;
        t->gameObject()->SetActive(!bottomLine.empty());
    }
    if (ui::Image* i = image.get()) {
        i->sprite = sprite;
        i->gameObject()->SetActive(sprite != nullptr);
    }
    gameObject()->SetActive(true);
}

void PopupDialog::Answer(bool positive) {
    if (answered_) return;
    answered_ = true;
    eng::Log::Infof("popup \"%s\": %s", popupName.c_str(), positive ? "positive" : "negative");
    // Moved to a local first, so onAnswer is already empty when the handler runs and the handler
    // may assign a new one.
    auto handler = std::move(onAnswer);
    onAnswer = nullptr;
    if (handler) handler(positive);
    eng::Destroy(gameObject());
}

void RegisterPopupTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::Registry::RegisterComponent<PopupDialog>("PopupDialog");
}

}  // namespace popup
