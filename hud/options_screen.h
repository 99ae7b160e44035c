#pragma once
// The options screen, one panel reached from the pause panel and from the main menu's settings,
// with four pages: Controls (remapping), Look, Display and Accessibility. Every widget shows the
// stored value (GameOptions::Load()) whenever the screen opens, and a change is saved at once
// through GameOptions::Save(), whose `changed` event makes the look, the window, the renderer
// and the HUD follow. The screen only sets options; it applies none itself.
//
// Remapping: a row per action (the ones the controls page lists), with a button for its
// keyboard/mouse inputs and one for its gamepad inputs. Pressing one makes it say "Press a
// key..." and the next key or mouse button (or pad button or trigger) becomes the action's input
// through input::RebindAndSave; an input taken from another action is swapped and the status
// line says so ("Fire now on F, Jump took Left mouse"). Escape cancels the capture. "Reset to
// defaults" puts every binding back. A bindings file that cannot be written is shown on the
// status line; the new binding stays for the session.
//
// "Back", Escape or the cancel action (while nothing is being captured and no list is open)
// closes the screen: it runs `onCloseCalls`, and hides itself when `hideOnClose`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "core/game_options.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/input/rebind.h"
#include "platform/ui/events.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace hud_text {
// The status line after a rebind of `action` to `input`: "Fire now on F", with the swap when
// there was one ("Fire now on F, Jump took Left mouse", or "..., Jump lost it" when that action
// had nothing to take in exchange), the refusal ("Fire unchanged: unknown ...") or the save
// problem ("...; not saved (kept for this session): ...").
std::string RebindLine(std::string_view action, std::string_view input, const input::RebindResult& r);
// "1.25x", "75 %", "4.0": how the screen writes a slider's value.
std::string SliderValue(float value, std::string_view unit);
// The line under the pages when the layout on screen cannot grow as far as the UI scale asked
// (a dense HUD stops where its widgets would meet): "" when it can.
std::string UiScaleNote(float requested, float effective);
}  // namespace hud_text

class OptionsScreen : public eng::Component {
public:
    static constexpr const char* kPressKey = "Press a key...";
    static constexpr const char* kPressButton = "Press a button...";
    // The frame-rate caps of the "FPS cap" list, in its order (0 = none).
    static constexpr int kFpsCaps[] = {0, 30, 60, 120, 144};

    // Pages and the tab buttons showing them, in the order Controls, Look, Display, Accessibility.
    std::vector<eng::Ref<eng::GameObject>> pages;
    std::vector<eng::Ref<ui::Image>> tabs;  // the tab buttons' images, tinted for the open page
    // Look.
    eng::Ref<ui::Slider> lookSensitivity, aimSensitivity, stickLookSensitivity, stickAimSensitivity;
    eng::Ref<ui::Toggle> invertY;
    eng::Ref<ui::Dropdown> tiltSource;  // Mouse, Gamepad
    // Display.
    eng::Ref<ui::Dropdown> graphics;    // Low, Medium, High
    eng::Ref<ui::Toggle> vsync;
    eng::Ref<ui::Dropdown> fpsCap;      // kFpsCaps
    eng::Ref<ui::Slider> painFlash;     // 0..100 %
    eng::Ref<ui::Toggle> showFps;
    // Accessibility.
    eng::Ref<ui::Slider> uiScale;       // GameOptions::kMinUiScale..kMaxUiScale
    eng::Ref<ui::Dropdown> palette;     // Standard, Deuteranopia, Protanopia, Tritanopia
    // Controls: one child per action, named after it ("fire"), each with a "Keyboard" and a
    // "Gamepad" button whose child "Label" shows the inputs.
    eng::Ref<eng::GameObject> rows;
    eng::Ref<ui::Text> statusText;
    // The panel, shrunk to fit the room the screen has (a large UI scale, a small window), so
    // its Back button and every setting stay on screen.
    eng::Ref<ui::RectTransform> panel;
    bool hideOnClose = true;
    std::vector<ui::PersistentCall> onCloseCalls;

    void Open();   // shows the screen (the values are read as it becomes active)
    void Close();  // ends a capture, runs onCloseCalls, hides when hideOnClose
    void ShowPage(int index);
    void ShowControls() { ShowPage(0); }
    void ShowLook() { ShowPage(1); }
    void ShowDisplay() { ShowPage(2); }
    void ShowAccessibility() { ShowPage(3); }
    // Every widget from the stored options and the live bindings.
    void Refresh();
    // Waits for the next input of the row's device for `action` (a row button calls this).
    void BeginRebind(const std::string& action, bool gamepad);
    void ResetToDefaults();
    const std::string& capturingAction() const { return captureAction_; }
    int page() const { return page_; }

    // An options screen is open, or one closed during this frame (the Escape that closed it must
    // not also resume the pause panel, whichever of the two reads it first).
    static bool AnyOpen();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(OptionsScreen, (eng::Component),
                         (pages, tabs, lookSensitivity, aimSensitivity, stickLookSensitivity, stickAimSensitivity,
                          invertY, tiltSource, graphics, vsync, fpsCap, painFlash, showFps, uiScale, palette, rows,
                          statusText, panel, hideOnClose, onCloseCalls, Open, Close, ShowControls, ShowLook, ShowDisplay,
                          ShowAccessibility, Refresh, BeginRebind, ResetToDefaults),
                         (), ())

private:
    std::string scaleNote_;  // the UI scale note last written to the status line
    // The widgets' values into the options, saved (a widget's change handler calls it).
    void SaveFromWidgets();
    void OnSliderChanged(float) { SaveFromWidgets(); }
    void OnToggleChanged(bool) { SaveFromWidgets(); }
    void OnChoiceChanged(int) { SaveFromWidgets(); }
    void OnOptionsChanged(const Corventa::GameOptions& o);
    void ShowOptions(const Corventa::GameOptions& o);
    void ShowBindings();
    void ShowSliderValues();
    void EndCapture(const std::string& status);
    void SetStatus(const std::string& s);
    ui::Text* RowLabel(std::string_view action, bool gamepad) const;
    bool ListOpen() const;

    std::string captureAction_;
    bool captureGamepad_ = false;
    bool showing_ = false;  // writing widgets: their change handlers save nothing
    bool counted_ = false;
    int page_ = 0;
    static inline int openCount_ = 0;
    static inline uint64_t closedFrame_ = ~uint64_t(0);
};

// A remapping row's button: calls the screen above it with its action and device.
class RebindButton : public eng::Component {
public:
    std::string action;
    bool gamepad = false;
    void Click();
    void Awake() override;
    BOOST_DESCRIBE_CLASS(RebindButton, (eng::Component), (action, gamepad, Click), (), ())
};
