/*
 * Builds random SDL events from one seeded generator and hands each directly to the input module,
 * without SDL's event queue. The order of the draws fixes the whole sequence, so adding, removing
 * or moving a pick changes what an old seed replays. The window size only scales the coordinates
 * and does not shift later draws.
 */
#include "app/monkey.h"

#include <SDL.h>

#include "platform/input/input.h"

namespace app {

namespace {
// Keys the game binds, drawn more often than the rest of the keyboard.
constexpr SDL_Scancode kBound[] = {SDL_SCANCODE_W,     SDL_SCANCODE_A,      SDL_SCANCODE_S,     SDL_SCANCODE_D,
                                   SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_R,
                                   SDL_SCANCODE_C,     SDL_SCANCODE_LSHIFT, SDL_SCANCODE_1,     SDL_SCANCODE_2,
                                   SDL_SCANCODE_3,     SDL_SCANCODE_TAB,    SDL_SCANCODE_E,     SDL_SCANCODE_F11};
}  // namespace

uint64_t Monkey::Send(int count) {
    // Gives 0 to n-1; n must be above 0, since it is the divisor.
    auto pick = [this](int n) { return int(rng_() % uint64_t(n)); };
    // The top 53 bits times 2^-53 give a double in [0, 1); narrowing to float can still round the
    // largest ones up to 1.
    auto unit = [this] { return float(double(rng_() >> 11) * (1.0 / 9007199254740992.0)); };
    eng::Vec2 size = input::Input::windowSize();
    // The fallback size keeps pick from dividing by zero when no window size is known.
    int w = size.x > 0 ? int(size.x) : 1280, h = size.y > 0 ? int(size.y) : 720;
    for (int i = 0; i < count; ++i) {
        SDL_Event e{};
        // Nine equal chances: keys and touch own two cases each, so each comes up twice as often
        // as mouse motion, buttons, wheel, pad axes or pad buttons.
        switch (pick(9)) {
            case 0:
            case 1: {
                e.type = pick(2) ? SDL_KEYDOWN : SDL_KEYUP;
                // Three draws in four take a bound key; the rest may hit any scancode, including
                // ones with no key.
                e.key.keysym.scancode = pick(4) ? kBound[pick(int(std::size(kBound)))] : SDL_Scancode(pick(SDL_NUM_SCANCODES));
                e.key.repeat = pick(20) == 0;
                break;
            }
            case 2: {
                e.type = SDL_MOUSEMOTION;
                e.motion.x = pick(w);
                e.motion.y = pick(h);
                e.motion.xrel = pick(201) - 100;
                e.motion.yrel = pick(201) - 100;
                break;
            }
            case 3: {
                e.type = pick(2) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                // Gives 1 to 6, one more than the five buttons SDL names.
                e.button.button = Uint8(1 + pick(6));
                e.button.x = pick(w);
                e.button.y = pick(h);
                break;
            }
            case 4: {
                e.type = SDL_MOUSEWHEEL;
                e.wheel.y = pick(7) - 3;
                e.wheel.x = pick(3) - 1;
                break;
            }
            case 5:
            case 6: {
                int f = pick(4);
                // A finger that is up goes down first; one that is down moves two times in three
                // and lifts otherwise. The state outlives the call, so a touch can span several
                // frames.
                e.type = !fingerDown_[f] ? SDL_FINGERDOWN : (pick(3) ? SDL_FINGERMOTION : SDL_FINGERUP);
                if (pick(30) == 0) e.type = SDL_FINGERUP;  // an up with no down
                fingerDown_[f] = e.type != SDL_FINGERUP;
                e.tfinger.fingerId = f;
                e.tfinger.x = unit();
                e.tfinger.y = unit();
                e.tfinger.dx = unit() - 0.5f;
                e.tfinger.dy = unit() - 0.5f;
                break;
            }
            case 7: {
                e.type = SDL_CONTROLLERAXISMOTION;
                e.caxis.axis = Uint8(pick(SDL_CONTROLLER_AXIS_MAX));
                e.caxis.value = Sint16(pick(65536) - 32768);
                break;
            }
            default: {
                e.type = pick(2) ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
                // The range runs two past SDL's last button, so unknown button numbers are sent
                // too.
                e.cbutton.button = Uint8(pick(SDL_CONTROLLER_BUTTON_MAX + 2));
                break;
            }
        }
        input::Input::HandleEvent(e);
        ++sent_;
    }
    return sent_;
}

}  // namespace app
