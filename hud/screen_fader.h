#pragma once
// The full-screen fade: covers the screen with a colour, holds, and uncovers, raising Switch
// half-way through the hold so a caller can swap cameras or controls unseen.
//
// Fader protocol: add a handler to Switch, call Fade(t); the handler removes itself from Switch,
// then swaps. The cover is shown by Fade and never hidden by the fader.
#include <boost/describe.hpp>

#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"

namespace ui { class Image; }

namespace Corventa::Controller {

class ScreenFader : public eng::Component {
public:
    static inline eng::Ref<ScreenFader> _instance;
    static inline eng::Event<> Switch;
    eng::Ref<ui::Image> fadeImage;  // the cover; this object's image when not set
    float fadeSpeed = 1.f;          // seconds of each half (cover, uncover)
    eng::Color fadeColor{0, 0, 0, 1};  // only r, g, b are used
    float fadeDelay = 0.f;          // seconds held covered, set by each Fade

    static ScreenFader* Instance() { return eng::FindInstance(_instance); }

    // Cover, hold `time` seconds (Switch raised half-way), uncover. A running fade is replaced.
    void Fade(float time);
    void NowSwitch();
    bool fading() const { return bool(running_); }

    void Awake() override;

    BOOST_DESCRIBE_CLASS(ScreenFader, (eng::Component), (fadeImage, fadeSpeed, fadeColor, fadeDelay, NowSwitch, Fade, Switch), (), ())

private:
    eng::Routine FadeRoutine();
    void SetAlpha(float a);
    eng::RoutineHandle running_;
};

}  // namespace Corventa::Controller
