/*
 * Builds the small world the player tests run in and keeps pointers to its parts. SetUp creates
 * the hub, the HUD, the four meters and the ground before the player is spawned, joins them to it,
 * calls Configure and then steps the world, so the player starts with its references in place. The
 * walker and fx pointers are read after those steps, so they are still null inside Configure,
 * while the other pointers can be used there.
 */
#pragma once
// The player prefab with a hub, a bare HUD controller, the dialog prefab and ground: what a
// gameplay level gives the player, without the HUD's widgets.
#include "game_fixture.h"

#include "core/game_controller.h"
#include "hud/dialog.h"
#include "hud/rfps_ui_controller.h"
#include "core/ui_element.h"
#include "platform/audio/audio.h"
#include "platform/character/camera_rig.h"
#include "platform/character/model.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/ui/graphic.h"
#include "player/camera_handler.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/practice.h"
#include "player/smooth_mouse_look.h"

namespace testing_support {

class PlayerRangeTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        hub = world->CreateObject("Hub")->AddComponent<Corventa::GameController>();
        hub->menuManager = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        hud = world->CreateObject("HUD")->AddComponent<RFPSUIController>();
        dialog = Spawn("Dialog")->GetComponent<Corventa::Controller::Dialog>();
        health = MakeElement("Health");
        hunger = MakeElement("Hunger");
        thirst = MakeElement("Thirst");
        shield = MakeElement("Shield");
        Ground();
        eng::GameObject* root = Spawn("Player", {0, 0.05f, 0});
        // A prefab that fails to load ends SetUp here. GoogleTest then skips the test body, so the
        // null pointers are not used.
        ASSERT_NE(root, nullptr);
        // The children are looked up before the first step, because the player's start destroys
        // the prefab root; from then on root must not be used.
        hub->mainCamera = root->transform()->Find("CameraRoot")->gameObject();
        player = root->transform()->Find("Player")->gameObject()->GetComponent<FPSPlayer>();
        input = player->GetComponent<InputControl>();
        hub->inputControl = input;
        player->healthUiObj = health->gameObject();
        player->hungerUiObj = hunger->gameObject();
        player->thirstUiObj = thirst->gameObject();
        player->uiShield = shield;
        Configure();
        Step(2);
        walker = player->FPSWalkerComponent.get();
        fx = player->otherfx.get();
    }
    // Tests change the player's authored values here, before its start.
    virtual void Configure() {}

    // Makes a meter with its label and fill as child objects, both set before it is handed to the
    // player.
    Corventa::Controller::UIElement* MakeElement(const char* name) {
        eng::GameObject* o = world->CreateObject(name);
        auto* e = o->AddComponent<Corventa::Controller::UIElement>();
        e->uiText = world->CreateObject("Text", o->transform())->AddComponent<ui::Text>();
        e->uiImage = world->CreateObject("Fill", o->transform())->AddComponent<ui::Image>();
        e->isMaxToMinFiller = true;
        return e;
    }
    std::string HealthText() const { return health->uiText->text; }
    eng::Color HealthColour() const { return health->uiText->color; }

    Corventa::GameController* hub = nullptr;
    RFPSUIController* hud = nullptr;
    Corventa::Controller::Dialog* dialog = nullptr;
    Corventa::Controller::UIElement *health = nullptr, *hunger = nullptr, *thirst = nullptr, *shield = nullptr;
    FPSPlayer* player = nullptr;
    InputControl* input = nullptr;
    character::Walker* walker = nullptr;
    audio::AudioSource* fx = nullptr;
};

}  // namespace testing_support
