#pragma once
// SDL events as the window would deliver them, for tests that drive the game by keys and pad
// buttons through input::Input::HandleEvent.
#include <SDL.h>

#include "platform/input/input.h"

namespace testing_support {

inline SDL_Event KeyEvent(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    return e;
}

inline SDL_Event PadButtonEvent(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = uint8_t(b);
    return e;
}

inline void SendKey(SDL_Scancode sc, bool down) { input::Input::HandleEvent(KeyEvent(sc, down)); }
inline void SendPad(SDL_GameControllerButton b, bool down) { input::Input::HandleEvent(PadButtonEvent(b, down)); }

// Down, `step()` once, up, `step()` once more: a press a frame long.
template <class Step>
void TapKey(SDL_Scancode sc, Step&& step) {
    SendKey(sc, true);
    step();
    SendKey(sc, false);
    step();
}

}  // namespace testing_support
