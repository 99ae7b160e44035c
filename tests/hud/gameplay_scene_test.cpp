// The shipped gameplay scene: its HUD is wired to the hub, the player and the mini map, the
// briefing opens with a target the waves can reach, and its start button closes it.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "app/register_all.h"
#include "core/game_controller.h"
#include "core/mini_map_marker.h"
#include "core/rfps_sound_controller.h"
#include "platform/audio/audio.h"
#include "hud/rfps_ui_controller.h"
#include "core/ui_element.h"
#include "player/aim_area.h"
#include "platform/character/weapons.h"
#include "player/fps_player.h"
#include "player/smooth_mouse_look.h"
#include "platform/engine/settings.h"
#include "platform/input/input.h"

#include <SDL.h>
#include <cmath>
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "waves/waves_handler.h"

namespace {

// Runs the shipped "Gameplay" scene in a fresh world for each test, then reaches the HUD and the
// player through the hub. Tests act by clicks on UI paths, by SDL events or by direct calls, and
// step the world at 1/60 s so the effect shows before they check it. The scene opens behind the
// briefing, so a test that needs live play clicks Start first. Raw pointers taken from the hub
// belong to the loaded scene: after another load they have to be fetched again.
class GameplaySceneTest : public ::testing::Test {
protected:
    // The clock and the seed are set before the scene loads, so the draws made while it starts are
    // repeatable. A failed ASSERT in here keeps the test body from running, so the bodies can use
    // hub and hud without checking them for null.
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        eng::Random::Seed(1);
        app::InstallAllSystems(world);
        ASSERT_TRUE(world.LoadSceneNow("Gameplay"));
        // Thirty frames, half a second, let the scene's objects start up and settle before the hub
        // is read.
        for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
        hub = Corventa::GameController::Instance();
        ASSERT_NE(hub, nullptr);
        hud = hub->uiController.get();
        ASSERT_NE(hud, nullptr);
    }
    // The pause panel stops time through a static scale that outlives this world, so it goes back
    // to 1 whichever way the test ended.
    void TearDown() override { eng::Time::setTimeScale(1.f); }
    eng::World world;
    Corventa::GameController* hub = nullptr;
    RFPSUIController* hud = nullptr;
};

}  // namespace

TEST_F(GameplaySceneTest, EveryHudWidgetIsWired) {
    EXPECT_TRUE(hud->iconImage && hud->sprintIcon && hud->_pause && hud->_gameFailed && hud->_gameCompleted);
    EXPECT_TRUE(hud->leftCoverButton && hud->rightCoverButton && hud->startMessage);
    EXPECT_TRUE(hud->progressDialog && hud->progressImage && hud->progressIcon && hud->progressMsg);
    EXPECT_TRUE(hud->defuseButton && hud->TimerObject && hud->timerText && hud->genericButton && hud->killCount);
    // The loop below passes on an empty list, so the list is first shown to hold something.
    EXPECT_FALSE(hud->hideOnThirstAlert.empty());
    for (auto& r : hud->hideOnThirstAlert) EXPECT_TRUE(r);
    EXPECT_TRUE(hub->uiAim) << "the aim area registers itself";
    minimap::MiniMap* map = Corventa::MiniMap::LevelMiniMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->viewCamera && map->background);
    // Exactly one: 0 would mean the player's marker never reached the map, 2 that it was added
    // twice.
    EXPECT_EQ(map->CountOfKind(int(Corventa::MiniMap::MM_ItemType::Player)), 1);
}

TEST_F(GameplaySceneTest, BriefingSetsAReachableTargetAndStartClosesIt) {
    Corventa::UI::StartMessage* brief = hud->startMessage.get();
    ASSERT_TRUE(brief->gameObject()->activeInHierarchy());
    // The target is drawn at random, so the test checks its range, 5 to 9, and then holds the
    // other places to the number actually drawn.
    int target = brief->randomEnemy;
    EXPECT_GE(target, 5);
    EXPECT_LE(target, 9);
    EXPECT_EQ(hub->maxLevelEnemies, target);
    auto* waves = hub->wavesHandler.get();
    ASSERT_NE(waves, nullptr);
    // Compared with 9, the top of the range, and not with the target of this run: a low draw such
    // as 5 would otherwise hide a scene with too few enemies.
    EXPECT_GE(waves->waveEnemy.maxEnemy, 9) << "each marker spawns once: enough for the largest target";
    // Enemies already alerted are added to the shadow list, so the check does not depend on how
    // many have spawned by now.
    EXPECT_GE(int(waves->waveEnemy.shadowList.size()) + waves->alertEnemies, 9);
    auto* killText = hud->killCount->uiText.get();
    // The single "0" before the target relies on the target having one digit: 7 gives "00/07".
    EXPECT_EQ(killText->text, "00/0" + std::to_string(target));

    // The path is asked of the briefing itself, so the click still finds the button if the panel
    // moves in the scene tree.
    ASSERT_TRUE(ui::EventSystem::Current()->Click(brief->transform()->Path() + "/Start"));
    // One second of frames gives the panel time to close before its state is read.
    for (int i = 0; i < 60; ++i) world.Step(1.f / 60);
    EXPECT_FALSE(brief->gameObject()->activeInHierarchy());
}

TEST_F(GameplaySceneTest, PauseButtonOpensThePanelAndStopsTime) {
    // The briefing is answered first, so the pause is pressed in live play and not with the
    // briefing still up.
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    for (int i = 0; i < 60; ++i) world.Step(1.f / 60);
    ASSERT_TRUE(ui::EventSystem::Current()->Click("HUD/Pause"));
    // The world is still stepped while the pause takes hold: the panel has to open even though
    // game time comes to a stop.
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    EXPECT_TRUE(hud->_pause->gameObject()->activeInHierarchy());
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
}

// The fight waits for START: ten seconds of an unanswered briefing spawn nobody, hurt nobody and
// cost no hunger or thirst; the press starts the waves.
TEST_F(GameplaySceneTest, TheBriefingHoldsTheFightUntilStart) {
    Corventa::UI::StartMessage* brief = hud->startMessage.get();
    ASSERT_TRUE(brief->gameObject()->activeInHierarchy());
    EXPECT_TRUE(hub->fightHeld);
    // The hub's player reference is turned into a component and then cast to FPSPlayer, whose
    // vitals are read below. The cast gives null if some other type fills the slot, which the next
    // ASSERT reports.
    auto* player = Corventa::AsComponent(hub->fpsPlayer);
    ASSERT_NE(player, nullptr);
    auto* vitals = dynamic_cast<FPSPlayer*>(player);
    ASSERT_NE(vitals, nullptr);
    // Read after the half second in SetUp and compared exactly later, without tolerance: even a
    // tiny drain of hunger or thirst behind the briefing counts as a failure.
    const float health = vitals->hitPoints, hunger = vitals->hungerPoints, thirst = vitals->thirstPoints;
    auto* waves = hub->wavesHandler.get();
    ASSERT_NE(waves, nullptr);
    // 600 frames of 1/60 s are the ten seconds in which nothing may happen.
    for (int i = 0; i < 600; ++i) world.Step(1.f / 60);
    EXPECT_EQ(waves->alertEnemies, 0) << "nobody spawns behind the briefing";
    EXPECT_EQ(vitals->hitPoints, health);
    EXPECT_EQ(vitals->hungerPoints, hunger);
    EXPECT_EQ(vitals->thirstPoints, thirst);

    ASSERT_TRUE(ui::EventSystem::Current()->Click(brief->transform()->Path() + "/Start"));
    // One frame only: the hold has to end with the press and not when the panel has finished
    // closing.
    world.Step(1.f / 60);
    EXPECT_FALSE(hub->fightHeld) << "the fight begins at the press";
    // Stops at the first alerted enemy, and after 1200 frames (20 s) at the latest, so waves that
    // never start fail the check below instead of hanging the test.
    for (int i = 0; i < 60 * 20 && waves->alertEnemies == 0; ++i) world.Step(1.f / 60);
    EXPECT_GT(waves->alertEnemies, 0) << "the waves run once START is pressed";
}

// A panel or a dialog over the briefing closes it first, and with it the hold.
TEST_F(GameplaySceneTest, APanelOrDialogOverTheBriefingClosesIt) {
    // The opener is a plain function pointer, so the lambdas below cannot capture and get the HUD
    // as their argument.
    struct Case { const char* what; void (*open)(RFPSUIController*); };
    const Case cases[] = {
        {"pause", [](RFPSUIController* h) { h->OnPauseButtonClick(); }},
        {"failed panel", [](RFPSUIController* h) { h->OnGameFailed(); }},
        {"dialog", [](RFPSUIController* h) { h->ShowDialog("You Are Dead", "Yes", "End", nullptr, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before closed the briefing, so each round opens it again, and the ASSERT below
        // proves that it was open before the panel came over it.
        hud->ShowStartMessage();
        world.Step(1.f / 60);
        ASSERT_TRUE(hud->startMessage->gameObject()->activeSelf());
        c.open(hud);
        world.Step(1.f / 60);
        EXPECT_FALSE(hud->startMessage->gameObject()->activeSelf());
        EXPECT_FALSE(hub->fightHeld);
        // Undoes whichever panel this case opened, so the next one starts with nothing over the
        // HUD. The panels are closed only if they are open, as just one of the three cases applies
        // in each round.
        hud->HideDialog();
        if (hud->_pause->gameObject()->activeSelf()) hud->_pause->DeActive();
        if (hud->_gameFailed->gameObject()->activeSelf()) hud->_gameFailed->DeActive();
        // A panel may have stopped time; the next round needs it running.
        eng::Time::setTimeScale(1.f);
    }
}

// The weapon icon, the rounds and the grenades by it follow every kind of change: a pickup or
// purchase (the hub's ChangeWeapon), next and previous (bare hands skipped), a number key, a
// shot, a reload, grenades added and thrown.
TEST_F(GameplaySceneTest, TheWeaponIconAndRoundsFollowEveryChange) {
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    auto* player = dynamic_cast<FPSPlayer*>(Corventa::AsComponent(hub->fpsPlayer));
    ASSERT_NE(player, nullptr);
    character::WeaponSet* set = player->PlayerWeaponsComponent.get();
    ASSERT_NE(set, nullptr);
    // Start has let the waves loose and the cases below run for about 28 seconds, so the player
    // must not die halfway through the table.
    player->invulnerable = true;
    // Sets the owned flag of every weapon, true or false, so what the scene hands out at the start
    // has no effect on which weapons next and previous can reach.
    for (auto* w : set->Weapons()) w->haveWeapon = w->slot == 0 || w->slot == 2;  // hands and the M1911
    set->Select(2);
    // Fixed counts give the table a known beginning: 8 rounds loaded, 32 in reserve and 2
    // grenades.
    set->GetWeapon(2)->bulletsLeft = 8;
    set->GetWeapon(2)->ammo = 32;
    set->grenades = 2;
    // Turns seconds into whole frames, cutting off any part frame: 2.5 s is 150 steps.
    auto settle = [&](float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) world.Step(1.f / 60);
    };
    settle(0.5f);
    // A disabled image and an image without a sprite both look empty to the player, so both read
    // as "(none)".
    auto shownIcon = [&]() -> std::string {
        ui::Image* img = hud->iconImage.get();
        return img->enabled() && img->sprite ? img->sprite->name : std::string("(none)");
    };
    struct Case {
        const char* change;
        std::function<void()> act;
        const char* icon;
        const char* rounds;
        const char* grenades;
    };
    // The rows share one weapon set and run in order, each starting from what the last one left.
    // The rifle comes with 30 / 120, a shot makes it 29 / 120, it keeps that count while the
    // pistol is out, and the reload moves one round over: 30 / 119. Grenades go 2 + 3 = 5, then 4
    // after the throw. Moving or removing a row changes what the later ones must expect.
    const Case cases[] = {
        {"at the start", [] {}, "pistol", "8 / 32", "x 2"},
        {"next with only the pistol skips bare hands", [&] { set->SelectNext(); }, "pistol", "8 / 32", "x 2"},
        {"a pickup of the M4", [&] { hub->ChangeWeapon(6, 30.f); }, "rifle", "30 / 120", "x 2"},
        {"a shot", [&] { set->Current()->Fire(); }, "rifle", "29 / 120", "x 2"},
        {"previous", [&] { set->SelectPrevious(); }, "pistol", "8 / 32", "x 2"},
        {"next", [&] { set->SelectNext(); }, "rifle", "29 / 120", "x 2"},
        {"a reload", [&] { set->Current()->Reload(); }, "rifle", "30 / 119", "x 2"},
        {"grenades picked up", [&] { set->SetGrenade(3); }, "rifle", "30 / 119", "x 5"},
        {"a grenade thrown", [&] { set->ThrowGrenade(); }, "rifle", "30 / 119", "x 4"},
        {"the number key of bare hands", [&] { set->Select(0); }, "(none)", "", "x 4"},
        {"next from bare hands", [&] { set->SelectNext(); }, "pistol", "8 / 32", "x 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.act();
        settle(2.5f);  // past a switch and a reload
        EXPECT_EQ(shownIcon(), c.icon);
        EXPECT_EQ(hud->ammoText->text, c.rounds);
        // The grenade count is checked in every row, since it stays on show with bare hands while
        // the rounds go blank.
        EXPECT_EQ(hud->grenadeText->text, c.grenades);
    }
}

// One home for the look sensitivity: the pause panel's "Look" slider sets what the look turns
// by, and a replay (a fresh scene) keeps it, the slider showing it when the panel opens again.
TEST_F(GameplaySceneTest, ThePauseSliderSetsTheLookSensitivityKeptAcrossAReplay) {
    // A store of its own, and the level started on it: other test programs share the default one.
    const std::string dir = std::string(CORVENTA_BINARY_DIR) + "/testdata/pause_slider_" + std::to_string(::getpid());
    // The process id keeps programs running side by side apart; a folder left by an earlier run
    // with the same id is cleared, so the store starts empty.
    std::filesystem::remove_all(dir);
    // Has to come before the load below: the level that SetUp loaded was started on the other
    // store.
    eng::StoredSettings::SetDataDir(dir);
    ASSERT_TRUE(world.LoadSceneNow("Gameplay"));
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    // The load replaced the scene, so the HUD pointer taken in SetUp no longer belongs to it.
    hud = Corventa::GameController::Instance()->uiController.get();
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    hud->OnPauseButtonClick();
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    ui::Slider* slider = hud->_pause->sensitivitySlider.get();
    ASSERT_NE(slider, nullptr);
    // Nothing is stored yet in the new folder, so the slider has to open on the look's built-in
    // default.
    EXPECT_FLOAT_EQ(slider->value, SmoothMouseLook::kDefaultSensitivity) << "the slider shows the look's value";
    // No frame is stepped between this and the check on the look: the new value has to arrive with
    // the call itself.
    slider->SetValue(7.5f);
    auto* look = world.FindObjectOfType<SmoothMouseLook>();
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(look->sensitivityAmt, 7.5f) << "the look reads what the slider set";
    hud->_pause->DeActive();

    ASSERT_TRUE(world.LoadSceneNow("Gameplay"));  // a replay
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    // The replay has its own look component. Asking the world again is what shows that the value
    // came back from the store and not from the old object.
    look = world.FindObjectOfType<SmoothMouseLook>();
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(look->sensitivityAmt, 7.5f);
    hud = Corventa::GameController::Instance()->uiController.get();
    hud->OnPauseButtonClick();
    world.Step(1.f / 60);
    EXPECT_FLOAT_EQ(hud->_pause->sensitivitySlider->value, 7.5f);
    hud->_pause->DeActive();
    // The store is pointed away from the folder before the folder is deleted, so later settings
    // are not written into it.
    eng::StoredSettings::SetDataDir("");
    std::filesystem::remove_all(dir);
}

// Arguments are the strongest alpha, the damage, the full health and the option's scale. Full
// strength comes at a fifth of health, so 40 of 200 gives 0.4 and 20 gives half of that, 0.2. A
// hit of 1 would come to 0.01 and is lifted to 0.1, yet the last row shows that this floor must
// not survive an option of 0.
TEST(PainFlash, ScaledByTheHitAndTheOption) {
    struct Case { float damage, scale, alpha; };
    const Case cases[] = {
        {40.f, 1.f, 0.4f},   // a fifth of 200 or more: full strength
        {400.f, 1.f, 0.4f},  // never more
        {20.f, 1.f, 0.2f},   // half as hard, half as red
        {1.f, 1.f, 0.1f},    // a graze still shows a little
        {40.f, 0.5f, 0.2f},  // the option halves it
        {40.f, 0.f, 0.f},    // or turns it off
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PainFlashAlpha(0.4f, c.damage, 200.f, c.scale), c.alpha, 1e-5f) << c.damage << " x" << c.scale;
}

// In play the pointer is captured and the mouse turns the view with no button held; the pause
// panel, a dialog and the window losing focus release it, and play captures it again.
TEST_F(GameplaySceneTest, ThePointerIsCapturedInPlayAndReleasedOverPanelsDialogsAndFocusLoss) {
    // Steps whole frames, since capture and view turning are looked at once per round of stepping
    // and not after each event.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60);
    };
    step(2);
    EXPECT_FALSE(input::Input::pointerCaptured()) << "not behind the briefing";
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    step(40);
    EXPECT_TRUE(input::Input::pointerCaptured());

    auto* look = world.FindObjectOfType<SmoothMouseLook>();
    ASSERT_NE(look, nullptr);
    // The yaw before the motion; only the difference counts, as the scene decides which way the
    // player faces at the start.
    const float yaw = look->rotationX;
    // Five motion events of 20 pixels, one per frame, and no button event among them. The check
    // below takes the absolute value, because the direction of the turn is not what is tested.
    for (int i = 0; i < 5; ++i) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = 20;
        input::Input::HandleEvent(e);
        step(1);
    }
    EXPECT_GT(std::fabs(look->rotationX - yaw), 1.f) << "the mouse alone turns the view";

    struct Case { const char* what; std::function<void()> open, close; };
    // Each row pairs what releases the pointer with what should give it back. The focus rows send
    // window events straight to the input code, so no real window has to lose focus.
    const Case cases[] = {
        {"pause", [&] { hud->OnPauseButtonClick(); }, [&] { hud->_pause->DeActive(); }},
        {"dialog", [&] { hud->ShowDialog("Title", "Yes", nullptr, nullptr, true); }, [&] { hud->HideDialog(); }},
        {"focus loss",
         [] {
             // SDL_Event is a union; the empty braces clear it, so fields that are not set here
             // hold no leftovers.
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
             input::Input::HandleEvent(e);
         },
         [] {
             SDL_Event e{};
             e.type = SDL_WINDOWEVENT;
             e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
             input::Input::HandleEvent(e);
         }},
    };
    // A round ends with the pointer captured again, which is also the state the next round needs
    // at its start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        step(2);
        EXPECT_FALSE(input::Input::pointerCaptured());
        c.close();
        step(2);
        EXPECT_TRUE(input::Input::pointerCaptured()) << "play captures it again";
    }
}

// The level plays its music on the music source (its own volume, the profile's).
TEST_F(GameplaySceneTest, TheLevelPlaysItsMusic) {
    // Music plays on a source of its own in the sound controller, so the checks go to that source
    // and not to any that plays effects.
    auto* snd = Corventa::Controller::RfpsSoundController::Instance();
    ASSERT_NE(snd, nullptr);
    audio::AudioSource* music = snd->musicSource.get();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->clip, nullptr);
    EXPECT_EQ(music->clip->name, "music_gameplay");
    EXPECT_TRUE(music->isPlaying());
    // Without looping, a level that lasts longer than the track would go on in silence.
    EXPECT_TRUE(music->loop);
}

// The pause panel's "Controls" opens the page with the live bindings; "Back" closes it.
TEST_F(GameplaySceneTest, ThePauseControlsButtonListsTheBindings) {
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    hud->OnPauseButtonClick();
    // The panel gets 40 frames to open before one of its buttons is clicked. UI clicks have to
    // work here although the pause has stopped game time.
    for (int i = 0; i < 40; ++i) world.Step(1.f / 60);
    const std::string pause = hud->_pause->transform()->Path();
    ASSERT_TRUE(ui::EventSystem::Current()->Click(pause + "/Content/Controls"));
    world.Step(1.f / 60);
    // The page object is kept, so after "Back" the same object is asked again whether it is open.
    auto* page = world.FindAny(pause + "/Controls");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->activeSelf());
    auto* list = world.FindAny(pause + "/Controls/Keyboard/List")->GetComponent<ui::Text>();
    // Looks for the action's name alone, so the test holds whatever input is bound to firing.
    EXPECT_NE(list->text.find("Fire: "), std::string::npos) << list->text;
    ASSERT_TRUE(ui::EventSystem::Current()->Click(pause + "/Controls/Back"));
    world.Step(1.f / 60);
    EXPECT_FALSE(page->activeSelf());
    hud->_pause->DeActive();
}

// The pause panel's "Look" slider dragged by the scenario's drag step and by a real mouse drag
// (SDL events through input): the same points give the same value, and the look reads it.
TEST_F(GameplaySceneTest, ThePauseLookSliderFollowsAScriptedDragAsItFollowsTheMouse) {
    ASSERT_TRUE(ui::EventSystem::Current()->Click(hud->startMessage->transform()->Path() + "/Start"));
    for (int i = 0; i < 30; ++i) world.Step(1.f / 60);
    hud->OnPauseButtonClick();
    for (int i = 0; i < 40; ++i) world.Step(1.f / 60);
    const std::string path = hud->_pause->transform()->Path() + "/Content/Sensitivity";
    eng::GameObject* go = world.Find(path);
    ASSERT_NE(go, nullptr);
    auto* slider = go->GetComponent<ui::Slider>();
    auto* look = world.FindObjectOfType<SmoothMouseLook>();
    ASSERT_TRUE(slider && look);
    ui::RectTransform* rt = ui::RectOf(go);
    // The handle points are worked out from the slider's own rectangle, starting at its middle, so
    // the test follows the layout wherever it puts the slider.
    const eng::Vec2 from = rt->LocalToScreen(rt->rect().center());
    const eng::Vec2 delta{-120, 0};
    // Builds the SDL event for a point in UI space. UI y grows upwards and SDL's downwards, so y
    // is flipped: in a window 720 high, 100 becomes 620. With no window size known the height is
    // taken as 720. Coordinates are rounded to whole pixels, one reason why the values below are
    // compared with a tolerance.
    auto mouse = [](Uint32 type, eng::Vec2 at) {
        SDL_Event e{};
        e.type = type;
        const int x = int(std::lround(at.x)), y = int(std::lround(input::Input::windowSize().y > 0 ? input::Input::windowSize().y - at.y : 720.f - at.y));
        // Motion and button events keep their position in different members of the SDL union, so
        // the right one must be filled for each type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        input::Input::HandleEvent(e);
    };
    struct Case {
        const char* how;
        std::function<void()> drag;
    };
    // Both rows go through the same three points: the second moves by a third of the delta per
    // frame, to -40, -80 and -120 pixels. An ASSERT inside a lambda leaves only the lambda, so a
    // failed scripted drag still reaches the checks in the loop.
    const Case cases[] = {
        {"scenario drag", [&] { ASSERT_TRUE(ui::EventSystem::Current()->Drag(path, delta, 3)); }},
        {"mouse drag", [&] {
             // The press gets a frame of its own, so the slider has been taken hold of before the
             // first motion arrives.
             mouse(SDL_MOUSEBUTTONDOWN, from);
             world.Step(1.f / 60);
             for (int k = 1; k <= 3; ++k) {
                 mouse(SDL_MOUSEMOTION, from + delta * (float(k) / 3.f));
                 world.Step(1.f / 60);
             }
             mouse(SDL_MOUSEBUTTONUP, from + delta);
         }},
    };
    std::vector<float> values;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Both drags start from the maximum, so a drag to the left has to lower the value, and the
        // second one cannot pass on the result of the first.
        slider->SetValue(slider->maxValue);
        world.Step(1.f / 60);
        c.drag();
        // The mouse row sends its release without a step, so these frames also let the UI see the
        // button go up.
        for (int i = 0; i < 6; ++i) world.Step(1.f / 60);
        EXPECT_LT(slider->value, slider->maxValue) << "the slider moved";
        // The expected value is asked of the slider for the point of release, so no number here
        // depends on the slider's width or range.
        EXPECT_NEAR(slider->value, slider->ValueAtScreenPoint(from + delta), 0.01f) << "to the point let go at";
        EXPECT_FLOAT_EQ(look->getSensitivity(), slider->value) << "the look reads it";
        values.push_back(slider->value);
    }
    // Each round of the loop adds one value, so the two entries are the scripted drag and the
    // mouse drag.
    EXPECT_NEAR(values[0], values[1], 0.01f);
}
