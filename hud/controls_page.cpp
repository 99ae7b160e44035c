/*
 * Turns the live input bindings into the two text columns of the controls page, and opens and
 * closes that page. Enabling the object runs Refresh, so Open only has to switch it on. Refresh
 * calls BindingsList once per device, which builds its lines from ActionTitle and InputsOf. Close
 * stores the mark that OpenIfFirstStart tests.
 */
#include "hud/controls_page.h"

#include "platform/engine/settings.h"

#include <cctype>
#include <string_view>

#include "platform/ui/focus.h"

namespace hud_text {

std::string ActionTitle(std::string_view action) {
    std::string out;
    for (char c : action) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            out += ' ';
            out += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (std::isdigit(static_cast<unsigned char>(c)) && !out.empty() && !std::isdigit(static_cast<unsigned char>(out.back()))) {
            // Only the first digit of a run gets a space: "slot12" becomes "Slot 12".
            out += ' ';
            out += c;
        } else {
            out += c;
        }
    }
    if (!out.empty()) out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string InputTitle(std::string_view in) {
    if (in.rfind("mouse:", 0) == 0) return std::string(in.substr(6)) + " mouse";
    size_t colon = in.find(':');
    // An input without a device prefix is shown whole.
    return std::string(colon == std::string_view::npos ? in : in.substr(colon + 1));
}

bool MenuOnly(std::string_view a) {
    return a == "submit" || a == "cancel" || a.rfind("ui", 0) == 0;
}

std::string InputsOf(const input::Bindings& b, std::string_view action, bool gamepad) {
    std::string bound;
    for (const auto& [name, inputs] : b.actions) {
        if (name != action) continue;
        for (const std::string& in : inputs) {
            // Whatever lacks the "pad:" prefix counts as keyboard and mouse, so an input lands in
            // exactly one column.
            if ((in.rfind("pad:", 0) == 0) != gamepad) continue;
            if (!bound.empty()) bound += ", ";
            bound += InputTitle(in);
        }
    }
    return bound.empty() ? "-" : bound;
}

std::string BindingsList(const input::Bindings& b, bool gamepad) {
    std::string out;
    for (const auto& [action, inputs] : b.actions) {
        if (MenuOnly(action)) continue;
        if (!out.empty()) out += '\n';
        out += ActionTitle(action) + ": " + InputsOf(b, action, gamepad);
    }
    return out;
}

}  // namespace hud_text

void ControlsPage::Refresh() {
    const input::Bindings& b = input::Input::bindings();
    if (ui::Text* t = keyboardText.get()) t->text = hud_text::BindingsList(b, false);
    if (ui::Text* t = gamepadText.get()) t->text = hud_text::BindingsList(b, true);
}

void ControlsPage::Awake() { ui::FocusScope::Ensure(gameObject())->onCancel.Add<&ControlsPage::Close>(this); }

void ControlsPage::Open() { gameObject()->SetActive(true); }

void ControlsPage::Close() {
    // Closing a page that is not open must not mark it as seen, or the first briefing would no
    // longer open it.
    if (!gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
    if (!eng::StoredSettings::HasKey(kSeenKey)) eng::StoredSettings::SetInt(kSeenKey, 1);
}

bool ControlsPage::OpenIfFirstStart() {
    if (!showOnFirstStart || eng::StoredSettings::GetInt(kSeenKey, 0) != 0) return false;
    Open();
    return true;
}

void ControlsPage::OnEnable() { Refresh(); }
