/*
 * Carries saved game options over to the renderer, the engine, the window and the profile.
 * InstallOptionAppliers applies everything once and subscribes OnChanged, which then compares each
 * save with gApplied and passes on only what differs.
 */
#include "core/options_appliers.h"

#include <algorithm>

#include "core/player_profile.h"
#include "platform/engine/application.h"
#include "platform/engine/assets.h"
#include "platform/engine/settings.h"
#include "platform/render/render_settings.h"
#include "platform/render/window.h"

namespace Corventa {

namespace {
// What was last applied from the options (a save that leaves a value alone leaves an override
// of it alone too).
struct Applied {
    int graphics = -1, vsync = -1, fpsCap = -1;
};
Applied gApplied;
bool gInstalled = false;

void ApplyGraphics(int level) {
    render::SetQualityLevel(level);
    eng::Application::SetQualityLevel(level);
}

void ProfileAgrees(int level) {
    // Writes only on a difference, since the setter marks the profile as needing a save.
    if (auto* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager"))
        if (int(profile->GetGraphicsSettingsLevel()) != level) profile->SetGraphicsSettingsLevel(GraphicsSettings(level));
}

void OnChanged(const GameOptions& o) {
    if (o.graphics != gApplied.graphics) {
        gApplied.graphics = o.graphics;
        ApplyGraphics(o.graphics);
    }
    // Runs on each save, so a profile that has drifted from the options is brought back even when
    // the preset is unchanged.
    ProfileAgrees(o.graphics);
    render::Window* w = render::Window::Get();
    if (int(o.vsync) != gApplied.vsync) {
        gApplied.vsync = int(o.vsync);
        if (w) w->SetVsync(o.vsync);
    }
    if (o.fpsCap != gApplied.fpsCap) {
        gApplied.fpsCap = o.fpsCap;
        if (w) w->SetMaxFps(o.fpsCap);
    }
}
}  // namespace

int StoredGraphicsPreset() {
    if (!eng::StoredSettings::HasKey(GameOptions::kGraphics))
        if (auto* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager"))
            return std::clamp(int(profile->GetGraphicsSettingsLevel()), 0, 2);
    return GameOptions::Load().graphics;
}

void InstallOptionAppliers(const OptionOverrides& overrides) {
    // Without this a second install would subscribe OnChanged twice.
    UninstallOptionAppliers();
    GameOptions o = GameOptions::Load();
    // A player who chose a preset in the menu before the options had their own key keeps it.
    if (!eng::StoredSettings::HasKey(GameOptions::kGraphics) && o.graphics != StoredGraphicsPreset()) {
        o.graphics = StoredGraphicsPreset();
        // OnChanged is not subscribed at this point, so this save does not reach it.
        o.Save();
    }
    // Records the stored values, not the overrides. With vsync stored as 1 and overridden to 0, a
    // save that changes only the preset compares 1 with 1 and leaves the window's vsync off.
    gApplied = {o.graphics, int(o.vsync), o.fpsCap};
    ApplyGraphics(overrides.preset >= 0 ? overrides.preset : o.graphics);
    ProfileAgrees(o.graphics);
    if (render::Window* w = render::Window::Get()) {
        w->SetVsync(overrides.vsync >= 0 ? overrides.vsync != 0 : o.vsync);
        w->SetMaxFps(overrides.fpsCap >= 0 ? overrides.fpsCap : o.fpsCap);
    }
    GameOptions::changed.Add(&OnChanged);
    gInstalled = true;
}

void UninstallOptionAppliers() {
    if (!gInstalled) return;
    GameOptions::changed.Remove(&OnChanged);
    gInstalled = false;
}

}  // namespace Corventa
