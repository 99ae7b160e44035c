#pragma once
// The controls page: every action with what it is bound to now, keyboard and mouse in one
// column and the gamepad in the other, read from the live bindings (bindings.json) each time the
// page opens, so a remap or an edited file shows at once. Opened from the pause panel, and once
// over the first briefing a player sees (until it is closed, stored as "ControlsSeen").
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/input/input.h"
#include "platform/ui/graphic.h"

namespace hud_text {
// One line per action, "Fire: Left mouse", with the action's inputs of one device ("" when it
// has none there: "Jump: -"). Actions are in the order of the bindings; the menu-only actions
// (submit, cancel, uiUp...) are left out.
std::string BindingsList(const input::Bindings& b, bool gamepad);
// "nextWeapon" -> "Next weapon".
std::string ActionTitle(std::string_view action);
// "mouse:Left" -> "Left mouse", "key:R" -> "R", "pad:RightTrigger" -> "RightTrigger".
std::string InputTitle(std::string_view input);
// The menu-only actions (submit, cancel, uiUp...), which the page and the remapping leave out.
bool MenuOnly(std::string_view action);
// The action's inputs of one device as the page writes them ("C, Left Ctrl"), "-" for none.
std::string InputsOf(const input::Bindings& b, std::string_view action, bool gamepad);
}  // namespace hud_text

class ControlsPage : public eng::Component {
public:
    eng::Ref<ui::Text> keyboardText;  // keyboard and mouse column
    eng::Ref<ui::Text> gamepadText;   // gamepad column

    // Set by the desktop front end for a player at the window (not the autopilot, a scenario or
    // a test): only then does the first briefing open the page.
    static inline bool showOnFirstStart = false;
    static constexpr const char* kSeenKey = "ControlsSeen";  // stored int, 1 once closed
    // Opens the page when it has never been closed and the front end asks for it.
    bool OpenIfFirstStart();

    // Writes both columns from the live bindings.
    void Refresh();
    void Open();
    void Close();

    void Awake() override;  // focus stays on the page while it is open; cancel closes it
    void OnEnable() override;

    BOOST_DESCRIBE_CLASS(ControlsPage, (eng::Component), (keyboardText, gamepadText, Refresh, Open, Close,
                                                          OpenIfFirstStart), (), ())
};
