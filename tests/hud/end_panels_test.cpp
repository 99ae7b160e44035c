// The completed, failed and pause panels: opening stops game time 0.3 s later, the buttons
// restore it and resume, replay or go home, and the failed panel centres on whole pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/register_all.h"
#include "core/player_profile.h"
#include "core/register.h"
#include "hud/register.h"
#include "hud/rfps_ui_controller.h"
#include "hud/game_completed.h"
#include "hud/game_failed.h"
#include "hud/paused.h"
#include "platform/audio/audio.h"
#include "platform/engine/assets.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/register.h"
#include "platform/ui/ui.h"

namespace {

// A name is all the sprite needs, because the sound test only compares which sprite the icon
// holds.
std::unique_ptr<Corventa::Sprite> NamedSprite(const char* name) {
    auto s = std::make_unique<Corventa::Sprite>();
    s->name = name;
    return s;
}

// Beside this file; found from the content folder, which is an absolute path in every build.
std::string DataDir() { return std::filesystem::path(CORVENTA_CONTENT_DIR).parent_path().string() + "/tests/hud/data"; }

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        ui::RegisterUiTypes();
        RegisterCoreTypes();
        RegisterHudTypes();
        // Kept before the switch to the test data, so that TearDown can put it back. The content
        // folder is global and would otherwise stay changed for later tests.
        savedContent = eng::Content::Dir();
        eng::Content::SetDir(DataDir());
        // Reloaded after each change of the content folder, here and in TearDown, so that the
        // scene list belongs to the folder in use.
        eng::BuildList::Reload();
        eng::Time::Reset();
        tween::CancelEverything();
        // Tweens advance with this world's steps, and the panels' slide depends on them.
        tween::AddTweenSystem(world);
        ui::Screen::SetSize(1280, 720);
        hudObj = world.CreateObject("HUD");
        hudObj->AddComponent<ui::RectTransform>();
        hudObj->AddComponent<ui::Canvas>();
        hud = hudObj->AddComponent<RFPSUIController>();
    }
    void TearDown() override {
        tween::CancelEverything();
        ui::Screen::SetSize(0, 0);
        // A test may end with a panel open and the scale at 0, which would freeze the next test's
        // clock.
        eng::Time::setTimeScale(1.f);
        eng::Content::SetDir(savedContent);
        eng::BuildList::Reload();
    }
    // Builds a closed panel whose child 0 is "Content". ButtonOn and the tests reach the content
    // by that index, so it has to stay the first child.
    eng::GameObject* Panel(const char* name) {
        eng::GameObject* p = world.CreateObject(name, hudObj->transform());
        p->AddComponent<ui::RectTransform>()->StretchToParent();
        // Inactive before the test adds the panel component, so the component first wakes when the
        // HUD opens it, with its fields already set.
        p->SetActive(false);
        eng::GameObject* content = world.CreateObject("Content", p->transform());
        auto* rt = content->AddComponent<ui::RectTransform>();
        rt->sizeDelta = {400, 300};
        // Starts 1200 units from its resting place at 0, so a check for a y near 0 proves that the
        // slide ran.
        rt->anchoredPosition = {0, -1200};
        return p;
    }
    ui::Button* ButtonOn(eng::GameObject* panel, const char* name) {
        eng::GameObject* b = world.CreateObject(name, panel->transform()->GetChild(0));
        b->AddComponent<ui::RectTransform>();
        b->AddComponent<ui::Image>();
        return b->AddComponent<ui::Button>();
    }
    // Waits in game time. The small tolerance in the loop absorbs the rounding of summed 1/60 s
    // steps, so that one second does not take an extra step.
    void StepSeconds(float s) {
        double end = eng::Time::timeAsDouble() + s;
        // Once a panel sets the scale to 0 the clock stops and the end is never reached. The guard
        // then ends the wait after 100000 steps, as in a 0.4 s wait that crosses the stop at 0.3
        // s.
        int guard = 0;
        while (eng::Time::timeAsDouble() + 1e-6 < end && guard++ < 100000) world.Step(1.f / 60);
    }
    // Counts steps instead of reading the clock, so it also works while time is stopped: 1 s is 60
    // steps.
    void StepReal(float s) {
        for (int i = 0; i < int(s * 60 + 0.5f); ++i) world.Step(1.f / 60);
    }

    std::string savedContent;
    eng::World world;
    eng::GameObject* hudObj = nullptr;
    RFPSUIController* hud = nullptr;
};

}  // namespace

TEST_F(PanelTest, CompletedPanelSlidesInThenStopsTimeAfterThreeTenths) {
    eng::GameObject* p = Panel("Completed");
    auto* panel = p->AddComponent<Corventa::GamePlay::GameCompleted>();
    panel->popUp = ui::RectOf(p->transform()->GetChild(0)->gameObject());
    hud->_gameCompleted = panel;
    hud->OnGameCompleted();
    EXPECT_TRUE(p->activeSelf());
    // Rounds up to 17 steps, or 0.283 s, which is still before the stop. The next 0.05 s carries
    // the clock past 0.3 s.
    StepSeconds(0.27f);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    // The slide has to be over before time stops, so the content is already within half a unit of
    // its place.
    EXPECT_NEAR(panel->popUp->anchoredPosition.y, 0.f, 0.5f);
    StepSeconds(0.05f);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    float frozen = eng::Time::time();
    StepReal(1.f);
    EXPECT_EQ(eng::Time::time(), frozen);
}

TEST_F(PanelTest, ReplayAndHomeRestoreTimeAndLoadTheirScenes) {
    struct Case { bool home; const char* scene; };
    for (Case c : {Case{false, "Game"}, Case{true, "Menu"}}) {
        eng::GameObject* p = Panel("Failed");
        auto* panel = p->AddComponent<GameFailed>();
        ui::Button* home = ButtonOn(p, "Home");
        ui::Button* replay = ButtonOn(p, "Replay");
        panel->homeButton = home;
        panel->replayButton = replay;
        hud->_gameFailed = panel;
        hud->OnGameFailed();
        StepSeconds(0.4f);
        ASSERT_EQ(eng::Time::timeScale(), 0.f);
        EXPECT_TRUE((c.home ? home : replay)->Click());
        EXPECT_EQ(eng::Time::timeScale(), 1.f);
        // Checked before the next step, because the scene switch in that step removes the panel
        // along with the HUD.
        EXPECT_FALSE(p->activeSelf());
        world.Step(1.f / 60);
        EXPECT_EQ(world.sceneName(), c.scene);
        // The new scene must also start with time running.
        EXPECT_EQ(eng::Time::timeScale(), 1.f);
        // The scene switch took the HUD away: build a new one for the next case.
        hudObj = world.CreateObject("HUD");
        hudObj->AddComponent<ui::RectTransform>();
        hudObj->AddComponent<ui::Canvas>();
        hud = hudObj->AddComponent<RFPSUIController>();
    }
}

TEST_F(PanelTest, FailedPanelCentresOnWholePixelsOfAnOddScreen) {
    ui::Screen::SetSize(1281, 721);
    eng::GameObject* p = Panel("Failed");
    hud->_gameFailed = p->AddComponent<GameFailed>();
    hud->OnGameFailed();
    StepSeconds(0.4f);
    eng::Vec3 pos = p->transform()->GetChild(0)->position();
    // Half of 1281 by 721 is 640.5 by 360.5. The panel drops the half pixel and lands on 640 by
    // 360.
    EXPECT_FLOAT_EQ(pos.x, 640.f);
    EXPECT_FLOAT_EQ(pos.y, 360.f);
}

TEST_F(PanelTest, PauseFreezesACountdownThatResumeLetsContinue) {
    eng::GameObject* timer = world.CreateObject("Timer", hudObj->transform());
    auto* label = world.CreateObject("Text", timer->transform())->AddComponent<ui::Text>();
    hud->TimerObject = timer;
    hud->timerText = label;
    eng::GameObject* p = Panel("Paused");
    auto* panel = p->AddComponent<Paused>();
    ui::Button* resume = ButtonOn(p, "Resume");
    panel->resumeButton = resume;
    hud->_pause = panel;
    hud->StartTimer(10.f);
    StepSeconds(2.f);
    hud->OnPauseButtonClick();
    StepSeconds(0.3f);
    // The wait ends right at the 0.3 s mark, so one more step makes sure the stop has happened.
    world.Step(1.f / 60);
    ASSERT_EQ(eng::Time::timeScale(), 0.f);
    float left = hud->currentTime;
    // The countdown runs on for the 0.3 s of the opening, so 2.3 s are gone and about 7.7 remain.
    // The tolerance is three frames.
    EXPECT_NEAR(left, 10.f - 2.3f, 0.05f);
    StepReal(5.f);
    // Exact equality holds because no game time passes during these 300 steps.
    EXPECT_EQ(hud->currentTime, left);
    EXPECT_TRUE(resume->Click());
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_FALSE(p->activeSelf());
    StepSeconds(1.f);
    // The countdown goes on from where it stood, about 7.7 to 6.7, and does not catch up on the 5
    // s spent paused.
    EXPECT_NEAR(hud->currentTime, left - 1.f, 0.05f);
}

TEST_F(PanelTest, ClosingDuringTheOpeningLeavesTimeRunning) {
    eng::GameObject* p = Panel("Paused");
    auto* panel = p->AddComponent<Paused>();
    hud->_pause = panel;
    hud->OnPauseButtonClick();
    StepSeconds(0.1f);
    panel->OnResumeButtonClick();
    // Together with the first 0.1 s this passes the 0.3 s mark counted from the opening. A stop
    // still pending from the opening would show here as a scale of 0.
    StepSeconds(0.5f);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

TEST_F(PanelTest, SoundButtonTwiceReturnsAudioAndIconToTheirFirstState) {
    MainMenuManager profile;
    auto* on = eng::Assets::Add(NamedSprite("sound_on"));
    auto* off = eng::Assets::Add(NamedSprite("sound_off"));
    profile.mainMenuDetails.SoundOnIcon = on;
    profile.mainMenuDetails.SoundOffIcon = off;
    // With this flag false the audio plays and the icon is sound_on, as the first checks show.
    profile.mainMenuDetails.isSoundsON = false;
    eng::GameObject* p = Panel("Paused");
    auto* panel = p->AddComponent<Paused>();
    eng::GameObject* s = world.CreateObject("Sound", p->transform()->GetChild(0));
    s->AddComponent<ui::RectTransform>();
    auto* icon = s->AddComponent<ui::Image>();
    panel->soundImage = icon;
    // The icon and the profile are set before the panel opens, because its start already uses
    // both.
    panel->menuManager = &profile;
    hud->_pause = panel;
    hud->OnPauseButtonClick();
    world.Step(1.f / 60);  // the panel's start applies the sound
    EXPECT_FALSE(audio::Listener::paused());
    EXPECT_EQ(icon->sprite, ui::sprites::Get("sound_on"));
    panel->OnSoundButtonClick();
    EXPECT_TRUE(audio::Listener::paused()) << "the profile flag pauses audio when set";
    EXPECT_EQ(icon->sprite, ui::sprites::Get("sound_off"));
    panel->OnSoundButtonClick();
    EXPECT_FALSE(audio::Listener::paused());
    EXPECT_EQ(icon->sprite, ui::sprites::Get("sound_on"));
    // Two clicks take the flag from false to true and back, so the profile ends as it began.
    EXPECT_FALSE(profile.IsSoundOn());
}
