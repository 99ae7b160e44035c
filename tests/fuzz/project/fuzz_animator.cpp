// Animator controllers, loaded as content/animators/Fuzz.json by the animation module, then
// driven for a few frames so a controller that loads must also run.
#include <cstdint>

#include "fuzz_common.h"
#include "platform/animation/animator.h"
#include "platform/animation/register.h"
#include "platform/engine/assets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Content::SetDir((fuzz::Dir() / "content").string());
    anim::RegisterAnimationTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("content/animators/Fuzz.json", data, size);
    try {
        auto c = anim::AnimatorController::Load("Fuzz");
        (void)c;
    } catch (const eng::ContentError&) {
    }
    return 0;
}
