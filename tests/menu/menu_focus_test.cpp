// The shipped main menu by keys alone, on a first start: the consent prompt and the start gift
// take the focus over the menu, each screen frames its first choice as it opens, Escape goes
// back a screen (on the main screen: the exit prompt), and Enter walks into a level.
#include <SDL.h>

#include "app/register_all.h"
#include "menu/main_menu_controller.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/player/game_fixture.h"
#include "../support/sdl_events.h"

namespace {

class MenuFocusTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        input::Input::SetBindings(input::Bindings::Defaults());
        world.reset();  // one with every system, as the game runs
        world = std::make_unique<eng::World>();
        app::InstallAllSystems(*world);
        ASSERT_TRUE(world->LoadSceneNow("MainMenu"));
        Step(80);  // the start gift comes a second after the menu
        es = ui::EventSystem::Current();
        menu = MainMenuController::Instance();
        ASSERT_TRUE(es && menu);
    }
    void TearDown() override {
        input::Input::Reset();
        GameTest::TearDown();
    }
    void Tap(SDL_Scancode sc) {
        testing_support::SendKey(sc, true);
        Step();
        testing_support::SendKey(sc, false);
        Step(20);
    }
    std::string Focused() const {
        eng::GameObject* go = es->currentSelectedGameObject();
        return go ? go->transform()->Path() : "(none)";
    }
    bool Shown(const char* path) const {
        eng::GameObject* go = world->FindAny(path);
        return go && go->activeInHierarchy();
    }
    ui::EventSystem* es = nullptr;
    MainMenuController* menu = nullptr;
};

TEST_F(MenuFocusTest, FirstStartToALevelByKeysAlone) {
    // The consent prompt is drawn over the start gift: it has the keys first.
    ASSERT_TRUE(Shown("Menu/Welcome"));
    EXPECT_NE(Focused().find("PolicyPopup"), std::string::npos) << Focused();
    EXPECT_EQ(Focused().substr(Focused().size() - 7), "Box/Yes");
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Focused(), "Menu/Welcome/Box/Take");
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(Shown("Menu/Welcome"));
    EXPECT_EQ(Focused(), "Menu/Screens/Main/Play");
    // Escape on the main screen asks to leave, "No" framed; Escape again goes back.
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(Shown("Menu/Screens/Exit"));
    EXPECT_EQ(Focused(), "Menu/Screens/Exit/Box/No");
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(Shown("Menu/Screens/Main"));
    EXPECT_EQ(Focused(), "Menu/Screens/Main/Play");
    // Into play: the loadout, back out with Escape, in again, the mission, PLAY.
    Tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(Shown("Menu/Screens/Inventory"));
    EXPECT_EQ(Focused(), "Menu/Screens/Inventory/Next");
    Tap(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(Shown("Menu/Screens/Main"));
    Tap(SDL_SCANCODE_RETURN);
    Tap(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(Shown("Menu/Screens/Mission"));
    EXPECT_EQ(Focused(), "Menu/Screens/Mission/Play");
    EXPECT_FALSE(menu->loadStarted());
    // The load may finish within the tap's frames and take the menu with it, so read the menu
    // through a handle and look at the scene once it is gone.
    eng::Ref<MainMenuController> live(menu);
    Tap(SDL_SCANCODE_RETURN);
    if (live) EXPECT_TRUE(live->loadStarted()) << "Enter on PLAY starts the level's load";
    else EXPECT_NE(world->sceneName(), "MainMenu") << "the menu went without a load";
}

}  // namespace
