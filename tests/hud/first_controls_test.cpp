// The controls page over the first briefing a player sees: opened only for a player at the
// window, over the briefing and holding the keys, closed by Escape for good; the briefing's
// START has the keys again afterwards.
#include <SDL.h>
#include <gtest/gtest.h>

#include "../support/sdl_events.h"

#include "app/register_all.h"
#include "core/game_controller.h"
#include "hud/controls_page.h"
#include "hud/rfps_ui_controller.h"
#include "hud/start_message.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace {

using input::Input;

class FirstControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        // A fixed seed makes each run draw the same random numbers.
        eng::Random::Seed(1);
        Input::Reset();
        Input::SetBindings(input::Bindings::Defaults());
        // The key lives in the stored settings and outlasts the world. Left over from an earlier
        // run, it would keep the page from opening, so it is deleted both before and after each
        // test.
        eng::StoredSettings::DeleteKey(ControlsPage::kSeenKey);
        app::InstallAllSystems(world);
    }
    void TearDown() override {
        // The flag is static, so a test that sets it would change the ones after it.
        ControlsPage::showOnFirstStart = false;
        eng::StoredSettings::DeleteKey(ControlsPage::kSeenKey);
        Input::Reset();
    }
    void Load() {
        ASSERT_TRUE(world.LoadSceneNow("Gameplay"));
        Step(30);
        // Fetched again on each load, since the scene brings its own HUD and the old pointer no
        // longer applies.
        hud = Corventa::GameController::Instance()->uiController.get();
        ASSERT_NE(hud, nullptr);
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60);
    }
    void Escape() { testing_support::TapKey(SDL_SCANCODE_ESCAPE, [&] { Step(); }); }
    bool PageUp() const {
        // A briefing without a controls page counts as the page being closed.
        ControlsPage* p = hud->startMessage->firstControls.get();
        return p && p->gameObject()->activeInHierarchy();
    }
    std::string Focused() const {
        eng::GameObject* go = ui::EventSystem::Current()->currentSelectedGameObject();
        return go ? go->transform()->Path() : "(none)";
    }

    eng::World world;
    RFPSUIController* hud = nullptr;
};

TEST_F(FirstControlsTest, OpensOnceOverTheFirstBriefingForAPlayerAtTheWindow) {
    ControlsPage::showOnFirstStart = true;
    Load();
    ASSERT_TRUE(PageUp()) << "the first briefing shows the controls";
    EXPECT_TRUE(hud->startMessage->gameObject()->activeInHierarchy()) << "the briefing waits under it";
    // rfind from position 0 is a starts-with test: the focus must be on something inside the page.
    // The added slash rules out the page itself and siblings whose names merely begin alike.
    EXPECT_EQ(Focused().rfind(hud->startMessage->firstControls->transform()->Path() + "/", 0), 0u) << Focused();
    Escape();
    EXPECT_FALSE(PageUp());
    EXPECT_TRUE(hud->startMessage->gameObject()->activeInHierarchy()) << "closing the page left the briefing";
    EXPECT_EQ(Focused(), hud->startMessage->transform()->Path() + "/Start");
    EXPECT_EQ(eng::StoredSettings::GetInt(ControlsPage::kSeenKey), 1);

    // showOnFirstStart is still true here, so only the stored key keeps the page closed.
    Load();  // the next level, or a replay
    EXPECT_FALSE(PageUp()) << "the page came back after it was closed";
}

TEST_F(FirstControlsTest, TheAutopilotScenariosAndTestsNeverMeetIt) {
    ControlsPage::showOnFirstStart = false;
    Load();
    EXPECT_FALSE(PageUp());
    // The key must stay unwritten as well, or a run without a player would use up the page's one
    // showing.
    EXPECT_FALSE(eng::StoredSettings::HasKey(ControlsPage::kSeenKey));
}

}  // namespace
