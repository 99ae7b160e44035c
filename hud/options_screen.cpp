/*
 * Keeps the options widgets, the stored GameOptions and the input bindings in step.
 * SaveFromWidgets loads the stored options, overwrites those that have a widget, saves, and shows
 * the result through ShowOptions; showing_ is set during both so that neither sets off another
 * save or redraw. Remapping runs from BeginRebind through the polling in Update to a captured
 * input or EndCapture, and captureAction_ is empty whenever no capture is under way. LateUpdate
 * shrinks the panel to the room it has and keeps the UI scale note current.
 */
#include "hud/options_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hud/controls_page.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/input/capture.h"
#include "platform/input/input.h"

namespace hud_text {

// With ok false, problem says why nothing changed; with ok true, a non-empty problem means the new
// binding works but was not saved. swappedAction is the action that had the input before, and an
// empty swappedInput means it got nothing in return.
std::string RebindLine(std::string_view action, std::string_view input, const input::RebindResult& r) {
    const std::string title = ActionTitle(action);
    if (!r.ok) return title + " unchanged: " + r.problem;
    std::string line = title + " now on " + InputTitle(input);
    if (!r.swappedAction.empty()) {
        line += ", " + ActionTitle(r.swappedAction);
        line += r.swappedInput.empty() ? " lost it" : " took " + InputTitle(r.swappedInput);
    }
    if (!r.problem.empty()) line += "; not saved (kept for this session): " + r.problem;
    return line;
}

// The decimals follow the steps SaveFromWidgets stores: 34.6 with "%" reads "35 %", 1.15 with "x"
// reads "1.15x", and other units get one decimal for steps of 0.1.
std::string SliderValue(float value, std::string_view unit) {
    char buf[32];
    if (unit == "%") std::snprintf(buf, sizeof buf, "%d %%", int(std::lround(value)));
    else if (unit == "x") std::snprintf(buf, sizeof buf, "%.2fx", double(value));
    else std::snprintf(buf, sizeof buf, "%.1f", double(value));
    return buf;
}

std::string UiScaleNote(float requested, float effective) {
    // The margin hides differences that two decimals would barely show: 1.20 asked and 1.197 given
    // makes no note, 1.10 given does. The negated comparison also returns no note for a NaN.
    if (!(effective < requested - 0.005f)) return "";
    char buf[120];
    std::snprintf(buf, sizeof buf, "UI scale %.2fx asked: this screen's layout has room for %.2fx", double(requested),
                  double(effective));
    return buf;
}

}  // namespace hud_text

namespace {
using Corventa::GameOptions;

// The text beside a slider: its sibling "Value".
ui::Text* ValueText(ui::Slider* s) {
    if (!s || !s->transform()->parent()) return nullptr;
    eng::Transform* t = s->transform()->parent()->Find("Value");
    return t ? t->gameObject()->GetComponent<ui::Text>() : nullptr;
}

// Slider values in the steps a player can tell apart (a drag gives any value in between).
float Stepped(float v, float step) { return std::round(v / step) * step; }

int FpsCapIndex(int cap) {
    // A stored cap that is not in kFpsCaps shows as the first entry.
    int best = 0;
    for (int i = 0; i < int(std::size(OptionsScreen::kFpsCaps)); ++i)
        if (OptionsScreen::kFpsCaps[i] == cap) best = i;
    return best;
}
}  // namespace

void OptionsScreen::Awake() {
    // Each widget is optional, here and in the methods below.
    for (ui::Slider* s : {lookSensitivity.get(), aimSensitivity.get(), stickLookSensitivity.get(),
                          stickAimSensitivity.get(), painFlash.get(), uiScale.get()})
        if (s) s->onValueChanged.Add<&OptionsScreen::OnSliderChanged>(this);
    for (ui::Toggle* t : {invertY.get(), vsync.get(), showFps.get()})
        if (t) t->onValueChanged.Add<&OptionsScreen::OnToggleChanged>(this);
    for (ui::Dropdown* d : {tiltSource.get(), graphics.get(), fpsCap.get(), palette.get()})
        if (d) d->onValueChanged.Add<&OptionsScreen::OnChoiceChanged>(this);
    GameOptions::changed.Add<&OptionsScreen::OnOptionsChanged>(this);
    // Every action the controls page lists has a row; one without is unreachable from here.
    if (eng::GameObject* r = rows.get()) {
        for (const auto& [action, inputs] : input::Input::bindings().actions)
            if (!hud_text::MenuOnly(action) && !r->transform()->Find(action))
                eng::Log::Warning("OptionsScreen: no remapping row for \"" + action + "\"");
    } else {
        eng::Log::Warning("OptionsScreen: no rows, so no remapping");
    }
}

// `changed` is static and outlives this screen, so the handler has to come off here.
void OptionsScreen::OnDestroy() { GameOptions::changed.Remove<&OptionsScreen::OnOptionsChanged>(this); }

void OptionsScreen::OnEnable() {
    // counted_ lets this screen count only once, and OnDisable subtracts only what was added, so
    // openCount_ stays balanced.
    if (!counted_) ++openCount_;
    counted_ = true;
    SetStatus("");
    // page_ survives closing, so the screen reopens on the page last shown.
    ShowPage(page_);
    Refresh();
}

void OptionsScreen::OnDisable() {
    if (counted_) {
        --openCount_;
        closedFrame_ = eng::Time::frameCount();
    }
    counted_ = false;
    // Update no longer polls once the screen is disabled, so a waiting capture is dropped here.
    // EndCapture is not used because it would also rewrite the labels and the status.
    if (!captureAction_.empty()) {
        input::CancelCapture();
        std::string ignored;
        input::PollCapture(ignored);
        captureAction_.clear();
    }
}

// A screen closed in frame 100 still counts as open until frame 101, so code asking after the
// close in that frame gets the same answer as code that asked before it.
bool OptionsScreen::AnyOpen() { return openCount_ > 0 || closedFrame_ == eng::Time::frameCount(); }

void OptionsScreen::Open() { gameObject()->SetActive(true); }

void OptionsScreen::Close() {
    if (!captureAction_.empty()) EndCapture("");
    // The calls run before the screen is hidden, so their targets still find it active.
    ui::InvokeCalls(onCloseCalls, "OptionsScreen.onClose");
    if (hideOnClose) gameObject()->SetActive(false);
}

void OptionsScreen::ShowPage(int index) {
    if (pages.empty()) return;
    // An index out of range goes to the nearest page: with 4 pages, 7 shows page 3. The early
    // return above keeps the upper bound from being -1.
    page_ = std::clamp(index, 0, int(pages.size()) - 1);
    for (size_t i = 0; i < pages.size(); ++i)
        if (eng::GameObject* p = pages[i].get()) p->SetActive(int(i) == page_);
    // Tabs match pages by index, so both lists must be in the same order.
    for (size_t i = 0; i < tabs.size(); ++i)
        if (ui::Image* t = tabs[i].get())
            t->color = int(i) == page_ ? eng::Color{0.85f, 0.62f, 0.15f, 1.f} : eng::Color{0.2f, 0.24f, 0.3f, 1.f};
}

void OptionsScreen::Refresh() {
    ShowOptions(GameOptions::Load());
    ShowBindings();
}

void OptionsScreen::OnOptionsChanged(const GameOptions& o) {
    // Someone else saved (the pause slider, F3): show it, unless this screen is writing.
    if (!showing_ && gameObject()->activeInHierarchy()) ShowOptions(o);
}

void OptionsScreen::ShowOptions(const GameOptions& o) {
    // While this is set SaveFromWidgets returns at once, so half-filled widgets cannot be saved
    // even if a setter led to a change handler.
    showing_ = true;
    auto slider = [](ui::Slider* s, float v) { if (s) s->SetValueWithoutNotify(v); };
    auto toggle = [](ui::Toggle* t, bool v) { if (t) t->SetIsOnWithoutNotify(v); };
    auto choice = [](ui::Dropdown* d, int v) { if (d) d->SetValueWithoutNotify(v); };
    slider(lookSensitivity.get(), o.lookSensitivity);
    slider(aimSensitivity.get(), o.aimSensitivity);
    slider(stickLookSensitivity.get(), o.stickLookSensitivity);
    slider(stickAimSensitivity.get(), o.stickAimSensitivity);
    toggle(invertY.get(), o.invertY);
    // The index is cast to the enum and back, so the list's entries must stand in the enum's
    // order. The same holds for the palette.
    choice(tiltSource.get(), int(o.tiltSource));
    choice(graphics.get(), o.graphics);
    toggle(vsync.get(), o.vsync);
    choice(fpsCap.get(), FpsCapIndex(o.fpsCap));
    // Stored as a fraction but shown as a percentage: 0.35 sits at 35 on the slider, and
    // SaveFromWidgets divides it back.
    slider(painFlash.get(), o.painFlash * 100.f);
    toggle(showFps.get(), o.showFps);
    slider(uiScale.get(), o.uiScale);
    choice(palette.get(), int(o.palette));
    showing_ = false;
    // The values were set without notifying, so the numbers beside the sliders are refreshed here.
    ShowSliderValues();
}

void OptionsScreen::ShowSliderValues() {
    auto show = [](ui::Slider* s, std::string_view unit) {
        if (ui::Text* t = ValueText(s)) t->text = hud_text::SliderValue(s->value, unit);
    };
    show(lookSensitivity.get(), "");
    show(aimSensitivity.get(), "");
    show(stickLookSensitivity.get(), "");
    show(stickAimSensitivity.get(), "");
    show(painFlash.get(), "%");
    show(uiScale.get(), "x");
}

void OptionsScreen::SaveFromWidgets() {
    if (showing_) return;
    // Options this screen has no widget for keep their stored values.
    GameOptions o = GameOptions::Load();
    // With a step of 0.1 a drag to 1.234 is stored as 1.2, since 12.34 rounds to 12.
    if (ui::Slider* s = lookSensitivity.get()) o.lookSensitivity = Stepped(s->value, 0.1f);
    if (ui::Slider* s = aimSensitivity.get()) o.aimSensitivity = Stepped(s->value, 0.1f);
    if (ui::Slider* s = stickLookSensitivity.get()) o.stickLookSensitivity = Stepped(s->value, 0.1f);
    if (ui::Slider* s = stickAimSensitivity.get()) o.stickAimSensitivity = Stepped(s->value, 0.1f);
    if (ui::Toggle* t = invertY.get()) o.invertY = t->isOn;
    if (ui::Dropdown* d = tiltSource.get()) o.tiltSource = Corventa::TiltSource(d->value);
    if (ui::Dropdown* d = graphics.get()) o.graphics = d->value;
    if (ui::Toggle* t = vsync.get()) o.vsync = t->isOn;
    if (ui::Dropdown* d = fpsCap.get())
        o.fpsCap = kFpsCaps[std::clamp(d->value, 0, int(std::size(kFpsCaps)) - 1)];
    // Rounded to a whole percent before dividing: 34.6 becomes 35 and is stored as 0.35.
    if (ui::Slider* s = painFlash.get()) o.painFlash = Stepped(s->value, 1.f) / 100.f;
    if (ui::Toggle* t = showFps.get()) o.showFps = t->isOn;
    if (ui::Slider* s = uiScale.get()) o.uiScale = Stepped(s->value, 0.05f);
    if (ui::Dropdown* d = palette.get()) o.palette = Corventa::ColourPalette(d->value);
    showing_ = true;  // our own save: the widgets show it below
    o.Save();
    showing_ = false;
    ShowOptions(GameOptions::Load());  // the stepped and clamped values
}

// ---- remapping ----

ui::Text* OptionsScreen::RowLabel(std::string_view action, bool gamepad) const {
    // Rows are found by name: a child of `rows` named after the action, with its label under
    // "Keyboard" or "Gamepad". Renaming either breaks the link; a missing step gives null and
    // callers skip that label.
    eng::GameObject* r = rows.get();
    eng::Transform* row = r ? r->transform()->Find(action) : nullptr;
    eng::Transform* label = row ? row->Find(gamepad ? "Gamepad/Label" : "Keyboard/Label") : nullptr;
    return label ? label->gameObject()->GetComponent<ui::Text>() : nullptr;
}

void OptionsScreen::ShowBindings() {
    const input::Bindings& b = input::Input::bindings();
    for (const auto& [action, inputs] : b.actions) {
        if (hud_text::MenuOnly(action)) continue;
        for (bool pad : {false, true})
            if (ui::Text* t = RowLabel(action, pad)) t->text = hud_text::InputsOf(b, action, pad);
    }
    // Must come after the loop, which has just written the current inputs into the waiting label
    // as well.
    if (!captureAction_.empty())
        if (ui::Text* t = RowLabel(captureAction_, captureGamepad_)) t->text = captureGamepad_ ? kPressButton : kPressKey;
}

void OptionsScreen::BeginRebind(const std::string& action, bool gamepad) {
    // A second request replaces the first. This has to precede the assignments below, because
    // EndCapture clears captureAction_.
    if (!captureAction_.empty()) EndCapture("");
    captureAction_ = action;
    captureGamepad_ = gamepad;
    input::BeginCapture(gamepad ? input::Device::Gamepad : input::Device::KeyboardMouse);
    // Called once captureAction_ and captureGamepad_ are set, so that the label shows the prompt.
    ShowBindings();
    SetStatus((gamepad ? "Press a gamepad button for " : "Press a key or mouse button for ") +
              hud_text::ActionTitle(action) + " (Escape cancels)");
}

void OptionsScreen::EndCapture(const std::string& status) {
    input::CancelCapture();
    std::string ignored;
    // Polled once more with the answer discarded, so this cancellation is not left to be read as
    // the outcome of a later capture.
    input::PollCapture(ignored);
    // Cleared before ShowBindings, or the label would keep its prompt instead of the current
    // input.
    captureAction_.clear();
    ShowBindings();
    SetStatus(status);
}

void OptionsScreen::ResetToDefaults() {
    // Ended first, so that a waiting capture cannot rebind an action on top of the defaults.
    if (!captureAction_.empty()) EndCapture("");
    std::string problem;
    // The result tells only whether the defaults were stored; they apply for this session either
    // way.
    bool saved = input::ResetBindingsAndSave(problem);
    ShowBindings();
    SetStatus(saved ? "Every control is back on its default"
                    : "Every control is back on its default; not saved (kept for this session): " + problem);
}

void OptionsScreen::SetStatus(const std::string& s) {
    if (ui::Text* t = statusText.get()) t->text = s;
}

bool OptionsScreen::ListOpen() const {
    for (ui::Dropdown* d : {tiltSource.get(), graphics.get(), fpsCap.get(), palette.get()})
        if (d && d->IsExpanded()) return true;
    return false;
}

void OptionsScreen::Update() {
    if (!captureAction_.empty()) {
        std::string name;
        switch (input::PollCapture(name)) {
        case input::CaptureState::Captured: {
            std::string action = captureAction_;
            // The capture has finished by itself, so there is nothing to cancel. The name is
            // copied first because the rebind and the status line still need it.
            captureAction_.clear();
            input::RebindResult r = input::RebindAndSave(action, name);
            if (!r.problem.empty()) eng::Log::Warning("OptionsScreen: " + r.problem);
            ShowBindings();
            SetStatus(hud_text::RebindLine(action, name, r));
            break;
        }
        case input::CaptureState::Cancelled: {
            std::string action = captureAction_;
            EndCapture(hud_text::ActionTitle(action) + " unchanged");
            break;
        }
        case input::CaptureState::Waiting: break;
        case input::CaptureState::Idle:  // someone else ended it
            EndCapture("");
            break;
        }
        return;  // the Escape that cancels a capture closes nothing
    }
    // Escape and B reach the Back button through the screen's focus scope (an open list takes
    // them first), so there is one way back and it fires once.
}

void OptionsScreen::LateUpdate() {
    // On the accessibility page, say when the layout holds the UI scale back (and take the note
    // away on the other pages).
    if (ui::Text* t = statusText.get(); t && captureAction_.empty()) {
        ui::Slider* s = uiScale.get();
        const ui::Canvas* c = GetComponentInParent<ui::Canvas>();
        const bool shown = s && c && s->gameObject()->activeInHierarchy();
        const std::string note = shown ? hud_text::UiScaleNote(s->value, c->EffectiveUiScale()) : std::string();
        // The status line is shared: the note replaces only an empty text or its own earlier
        // wording, so a remapping message stays. An empty note removes the old one by the same
        // test.
        if (note != scaleNote_ && (t->text.empty() || t->text == scaleNote_)) t->text = note;
        scaleNote_ = note;
    }
    ui::RectTransform* p = panel.get();
    ui::RectTransform* me = ui::RectOf(gameObject());
    // A panel without a size would mean dividing by zero below.
    if (!p || !me || p->sizeDelta.x <= 0.f || p->sizeDelta.y <= 0.f) return;
    const eng::Vec2 room = me->rect().size();
    if (room.x <= 0.f || room.y <= 0.f) return;  // not laid out yet
    // The tighter ratio wins and 1 is the limit, so the panel shrinks but never grows: 1200 x 900
    // in a room of 1000 x 900 gets 1000 / 1200, about 0.83.
    const float fit = std::min({1.f, room.x / p->sizeDelta.x, room.y / p->sizeDelta.y});
    // Small differences are ignored, so a settled layout is not written to every frame.
    if (std::fabs(p->transform()->localScale().x - fit) > 1e-3f) p->transform()->setLocalScale({fit, fit, 1.f});
}

// ---- row buttons ----

void RebindButton::Awake() {
    if (auto* b = GetComponent<ui::Button>()) b->onClick.Add<&RebindButton::Click>(this);
}

void RebindButton::Click() {
    // The screen is looked up at the click, so a row needs no reference to it, only a place
    // somewhere below it.
    if (OptionsScreen* s = GetComponentInParent<OptionsScreen>()) s->BeginRebind(action, gamepad);
    else eng::Log::Warning("RebindButton \"" + action + "\": no options screen above it");
}
