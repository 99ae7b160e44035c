#pragma once
// The scene's popup dialog as modules below the HUD see it (the HUD's Dialog implements it).
//
// Answers belong to the caller that asked: a caller passes itself as `owner` to Show and adds its
// handlers (methods of that same object) to Yes() and No(). When a later Show names another
// owner, the earlier owner's handlers are dropped, so a dialog that replaces another never runs
// the first caller's answers. Handlers of an owner that is destroyed are skipped.
#include "core/sprite.h"
#include "platform/engine/event.h"
#include "platform/engine/world.h"

namespace Corventa {

class IPopupDialog {
public:
    virtual ~IPopupDialog() = default;
    // Null texts hide their part; see the HUD's Dialog for the layout rules.
    virtual void Show(const char* title, const char* positiveButtonText, const char* negativeButtonText,
                      const char* instruction, Sprite* image, bool fullScreen, eng::Object* owner) = 0;
    // Hides the popup now showing.
    virtual void DeActive() = 0;
    virtual eng::Event<>& Yes() = 0;
    virtual eng::Event<>& No() = 0;

    // The dialog of the loaded scene, or null.
    static IPopupDialog* Find() {
        if (!eng::World::Exists()) return nullptr;
        return eng::World::Get().FindObjectOfType<IPopupDialog>(false);
    }
};

}  // namespace Corventa
