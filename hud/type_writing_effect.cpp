/*
 * Keeps a copy of the label's text, empties the label after the delay, then appends the copy back
 * from a routine, one UTF-8 character per wait.
 */
#include "hud/type_writing_effect.h"

#include "platform/ui/graphic.h"

void TypeWritingEffect::Start() {
    textComponent = GetComponent<ui::Text>();
    if (!textComponent) return;
    textData = textComponent->text;
    StartRoutine(Type());
}

eng::Routine TypeWritingEffect::Type() {
    if (startDelay > 0.f) co_await eng::WaitSeconds(startDelay);
    if (!textComponent) co_return;
    textComponent->text.clear();
    // Characters, not bytes: a multi-byte letter appears whole.
    size_t i = 0;
    while (i < textData.size()) {
        size_t n = 1;
        unsigned char c = static_cast<unsigned char>(textData[i]);
        // The lead byte gives the length: 0x41 is 1 byte, 0xC3 starts 2, 0xE2 starts 3, 0xF0
        // starts 4.
        if (c >= 0xF0) n = 4; else if (c >= 0xE0) n = 3; else if (c >= 0xC0) n = 2;
        if (!textComponent) co_return;
        textComponent->text.append(textData, i, n);
        i += n;
        co_await eng::WaitSeconds(speed);
    }
}
