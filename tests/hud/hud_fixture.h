#pragma once
// A small gameplay scene built in code: the hub, a player input record and a HUD whose widgets
// are made one by one, so each test sees exactly the widgets it checks.
#include <gtest/gtest.h>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/register.h"
#include "hud/register.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/register.h"
#include "platform/ui/ui.h"
#include "player/input_control.h"

namespace hudtest {

inline void RegisterTypes() {
    app::RegisterAllTypes();
    ui::RegisterUiTypes();
    RegisterCoreTypes();
    RegisterHudTypes();
}

class HudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTypes();
        eng::Time::Reset();
        eng::Random::Seed(7);
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        RFPSUIController::onClick.Clear();
        RFPSUIController::OnBombDefused.Clear();
        tween::CancelEverything();
        tween::AddTweenSystem(world);
        hubObj = world.CreateObject("Hub");
        hub = hubObj->AddComponent<Corventa::GameController>();
        playerObj = world.CreateObject("Player");
        input = playerObj->AddComponent<InputControl>();
        hub->inputControl = input;
        hudObj = world.CreateObject("HUD");
        hudObj->AddComponent<ui::RectTransform>();
        hudObj->AddComponent<ui::Canvas>();
        hudObj->SetActive(false);  // widgets are wired before the HUD wakes up
        hud = hudObj->AddComponent<RFPSUIController>();
    }
    void TearDown() override {
        tween::CancelEverything();
        eng::Log::SetCapture(false);
    }

    // Wakes the HUD (registers it in the hub) once the widgets are set.
    void Wake() {
        hudObj->SetActive(true);
        Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(1.f / 60);
    }
    // Steps until `seconds` of game time have passed.
    void StepSeconds(float seconds) {
        double end = eng::Time::timeAsDouble() + seconds;
        while (eng::Time::timeAsDouble() + 1e-6 < end) world.Step(1.f / 60);
    }
    eng::GameObject* Widget(const char* name, bool active = true) {
        eng::GameObject* go = world.CreateObject(name, hudObj->transform());
        go->AddComponent<ui::RectTransform>();
        go->SetActive(active);
        return go;
    }
    ui::Text* TextWidget(const char* name) { return Widget(name)->AddComponent<ui::Text>(); }
    ui::Image* ImageWidget(const char* name) { return Widget(name)->AddComponent<ui::Image>(); }

    eng::World world;
    eng::GameObject* hubObj = nullptr;
    Corventa::GameController* hub = nullptr;
    eng::GameObject* playerObj = nullptr;
    InputControl* input = nullptr;
    eng::GameObject* hudObj = nullptr;
    RFPSUIController* hud = nullptr;
};

// Counts raises of a process-wide event.
struct Counter : eng::Component {
    int n = 0;
    void Hit() { ++n; }
};

}  // namespace hudtest
