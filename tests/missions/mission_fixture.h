/*
 * Builds a small playable level for each test without loading a scene. SetUp creates the hub,
 * FakeHud and player in one world and links them through the hub's pointers, so mission code
 * reaches the HUD and the profile through the hub. A test then advances time with Step or
 * StepSeconds and plays the user by raising the HUD's events. Results are read back from FakeHud's
 * counters, the captured log and the profile's totals.
 */
#pragma once
// A level built in code for the mission parts: the hub with its level data and profile, a
// stand-in HUD that records what it is asked to show, and a player object to measure from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/hud_services.h"
#include "core/player_profile.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"

namespace missiontest {

// Records the HUD services the mission parts use; the button ownership works as the real HUD's.
class FakeHud : public eng::Component, public Corventa::IHudServices {
public:
    std::vector<std::string> dialogs;  // titles, in order
    bool dialogUp = false;
    int hides = 0;
    bool actionShown = false, defuseShown = false;
    // Both start at -1 so that a test can tell a shown 0 from nothing shown yet.
    float defuseTime = -1.f, timerLabel = -1.f;
    int timerStarts = 0, timerStops = 0, fades = 0;
    bool visible = true;
    eng::Handle actionOwner{}, defuseOwner{};
    eng::Event<> clicked, defused, timerEnd, yes, no, fadeSwitch;

    // Showing takes the button over from whoever had it and needs a non-null object. Hiding is
    // ignored while a different live object owns the button: if A shows, then B shows, A's late
    // hide leaves B's button up. Once the owner's handle no longer resolves, a hide from elsewhere
    // goes through.
    void ShowActionButton(Corventa::Sprite*, bool show, const eng::Object* o) override {
        if (show) { actionOwner = o->handle(); actionShown = true; return; }
        if (eng::ObjectTable::Get(actionOwner) && eng::ObjectTable::Get(actionOwner) != o) return;
        actionOwner = {};
        actionShown = false;
    }
    // The null check matters: with no owner the lookup gives null too, and a null object would
    // otherwise count as the owner.
    bool OwnsActionButton(const eng::Object* o) const override { return o && eng::ObjectTable::Get(actionOwner) == o; }
    eng::Event<>& ActionClicked() override { return clicked; }
    void ShowDefuseButton(bool show, float t, const eng::Object* o) override {
        if (show) { defuseOwner = o->handle(); defuseShown = true; defuseTime = t; return; }
        if (eng::ObjectTable::Get(defuseOwner) && eng::ObjectTable::Get(defuseOwner) != o) return;
        defuseOwner = {};
        defuseShown = false;
    }
    bool OwnsDefuseButton(const eng::Object* o) const override { return o && eng::ObjectTable::Get(defuseOwner) == o; }
    eng::Event<>& BombDefused() override { return defused; }
    void ShowTimerText(float t) override { timerLabel = t; }
    void StartTimer(float) override { ++timerStarts; }
    void StopTimer() override { ++timerStops; }
    eng::Event<>& TimerEnd() override { return timerEnd; }
    void ShowDialog(const char* title, const char*, const char*, const char*, bool) override {
        // A null title is stored as an empty string, because a std::string cannot be built from
        // null.
        dialogs.push_back(title ? title : "");
        dialogUp = true;
    }
    void HideDialog() override { ++hides; dialogUp = false; }
    eng::Event<>& DialogYes() override { return yes; }
    eng::Event<>& DialogNo() override { return no; }
    // The switch event is raised inside the call, so its handlers have run by the time Fade
    // returns and no frames need to pass.
    void Fade(float) override { ++fades; fadeSwitch.Raise(); }
    eng::Event<>& FadeSwitch() override { return fadeSwitch; }
    void SetHudVisible(bool v) override { visible = v; }
    // The dialog's negative button hides the popup itself, then tells.
    void PressNo() { dialogUp = false; no.Raise(); }
    // Unlike PressNo this leaves dialogUp alone; it only falls if a handler calls HideDialog.
    void PressYes() { yes.Raise(); }
    int Count(const std::string& title) const {
        int n = 0;
        for (auto& d : dialogs) n += d == title;
        return n;
    }
};

class MissionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        // The clock and the random seed are reset so that each test starts from the same state.
        eng::Time::Reset();
        eng::Random::Seed(3);
        eng::Log::SetCapture(true);
        eng::Log::ClearCaptured();
        eng::GameObject* h = world.CreateObject("Hub");
        hub = h->AddComponent<Corventa::GameController>();
        hub->gameData = &data;
        hub->menuManager = &profile;
        profile.gameAchievements.resize(5);
        for (int i = 0; i < 5; ++i) {
            // Entry i holds type i, which lets Achievement and Statistic index by the type's
            // value.
            profile.gameAchievements[size_t(i)].type = Corventa::Achievements::Type(i);
            profile.gameAchievements[size_t(i)].max = 100;
        }
        profile.gameStats.resize(5);
        for (int i = 0; i < 5; ++i) {
            profile.gameStats[size_t(i)].type = Corventa::Statistics::Type(i);
            profile.gameStats[size_t(i)].max = 100;
        }
        hud = world.CreateObject("HUD")->AddComponent<FakeHud>();
        hub->hudServices = hud;
        player = world.CreateObject("Player");
        player->tag = "Player";
    }
    void TearDown() override { eng::Log::SetCapture(false); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(1.f / 60);
    }
    // The half rounds to the nearest frame instead of cutting off: 5.2 s is 312 frames even if the
    // float product lands just below 312.
    void StepSeconds(float s) { Step(int(s * 60.f + 0.5f)); }
    bool Logged(const std::string& text) const {
        for (auto& l : eng::Log::Captured())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    int Achievement(Corventa::Achievements::Type t) const { return profile.gameAchievements[size_t(t)].current; }
    int Statistic(Corventa::Statistics::Type t) const { return profile.gameStats[size_t(t)].current; }

    eng::World world;
    Corventa::GameController* hub = nullptr;
    Corventa::Controller::GameData data;
    MainMenuManager profile;
    FakeHud* hud = nullptr;
    eng::GameObject* player = nullptr;
};

}  // namespace missiontest
