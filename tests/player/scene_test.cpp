// The player prefab on a practice range: wiring, walking, shooting.
#include "player_range.h"

#include "core/game_controller.h"
#include "hud/rfps_ui_controller.h"
#include "core/ui_element.h"
#include "platform/character/camera_rig.h"
#include "platform/character/model.h"
#include "platform/character/walker.h"
#include "platform/character/weapons.h"
#include "platform/render/components.h"
#include "platform/render/humanoid.h"
#include "player/camera_handler.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/practice.h"
#include "player/smooth_mouse_look.h"

using testing_support::PlayerRangeTest;

class PlayerSceneTest : public PlayerRangeTest {
protected:
    // The target is placed before the player's first step. It stands 12 units along z, the way the
    // player faces, and a unit box scaled to 1.6 at height 1.2 reaches from 0.4 to 2.0.
    void Configure() override {
        eng::GameObject* t = world->CreateObject("Target");
        t->transform()->setPosition({0, 1.2f, 12});
        t->transform()->setLocalScale({1, 1.6f, 0.15f});
        t->AddComponent<phys::BoxCollider>();
        target = t->AddComponent<PracticeTarget>();
    }
    PracticeTarget* target = nullptr;
};

TEST_F(PlayerSceneTest, StartWiresThePackageAndLeavesThePrefabRoot) {
    EXPECT_EQ(world->Find("FPSMAIN"), nullptr) << "the prefab root is destroyed at start";
    EXPECT_NE(world->Find("Player"), nullptr);
    EXPECT_NE(player->FPSWalkerComponent.get(), nullptr);
    EXPECT_NE(player->PlayerWeaponsComponent.get(), nullptr);
    EXPECT_NE(player->CameraControlComponent.get(), nullptr);
    EXPECT_NE(player->MouseLookComponent.get(), nullptr);
    EXPECT_NE(hub->playerCharacter.get(), nullptr);
    EXPECT_NE(hub->playerHead.get(), nullptr);
    EXPECT_NE(hub->cameraHandler.get(), nullptr);
    EXPECT_TRUE(phys::Physics::GetIgnoreLayerCollision(8, 12));
    // Ragdolls meet only the world: not each other, not the living soldiers.
    EXPECT_TRUE(phys::Physics::GetIgnoreLayerCollision(13, 13));
    EXPECT_TRUE(phys::Physics::GetIgnoreLayerCollision(12, 13));
    // The counterpart of the two checks above: layer 13 must still meet layer 0, or a ragdoll
    // would fall through the world.
    EXPECT_FALSE(phys::Physics::GetIgnoreLayerCollision(13, 0));
    // The last message is printed on failure; back() is undefined on an empty list, so that case
    // is handled first.
    EXPECT_EQ(eng::Log::Errors(), 0) << (eng::Log::Captured().empty() ? "" : eng::Log::Captured().back());
}

TEST_F(PlayerSceneTest, JoystickWalksThePlayerForward) {
    eng::Vec3 start = player->transform()->position();
    // The axis keeps its value across steps, so one call holds the stick forward for the whole
    // second.
    input::Input::SetVirtualAxis("Vertical", 1.f);
    StepSeconds(1.f);
    input::Input::SetVirtualAxis("Vertical", 0.f);
    eng::Vec3 moved = player->transform()->position() - start;
    EXPECT_GT(moved.z, 3.f);
    EXPECT_LT(moved.z, 4.5f);
    EXPECT_NEAR(player->transform()->position().y, 0.f, 0.1f) << "stands on the ground";
}

TEST_F(PlayerSceneTest, ShootingTheTargetHitsItThroughTheHitInterface) {
    // The view starts in third person, so one switch gives first person; the assertion stops the
    // test if it did not.
    hub->ChangePlayerState();
    ASSERT_EQ(hub->gameType, Corventa::Generic::GameType::FPS);
    Step(5);
    InputControl* in = player->InputComponent.get();
    in->Fire(true);
    Step(2);
    // The trigger was held for two steps and must still give one hit: a press fires a single
    // round.
    in->Fire(false);
    Step(2);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->lastWeaponKind, 56) << "the M1911's item kind";
    EXPECT_FALSE(target->lastExplosion);
    EXPECT_EQ(player->PlayerWeaponsComponent->Current()->bulletsLeft, 7);
}

TEST_F(PlayerSceneTest, BodyShowsOnlyInThirdPersonAndHoldsTheCurrentWeapon) {
    auto* model = hub->playerCharacter.get();
    ASSERT_NE(model, nullptr);
    // True when each renderer of the body is on. It would also be true for a body without
    // renderers, so the first-person check below, which must give false, also proves that there
    // are some.
    auto bodyShown = [&] {
        for (auto* r : model->gameObject()->GetComponentsInChildren<render::MeshRenderer>(true))
            if (!r->enabled()) return false;
        return true;
    };
    EXPECT_TRUE(bodyShown());
    eng::Transform* hand = render::FindBone(model->transform(), "Hand.R");
    ASSERT_NE(hand, nullptr);
    // Asserted before the mesh is read, since Find gives null when the hand holds nothing.
    ASSERT_NE(hand->Find("HeldWeapon"), nullptr);
    EXPECT_EQ(hand->Find("HeldWeapon")->gameObject()->GetComponent<render::MeshRenderer>()->mesh, "pistol");
    hub->ChangePlayerState();
    Step(2);
    EXPECT_FALSE(bodyShown()) << "first person hides the body";
    auto* fpModel = player->PlayerWeaponsComponent->Current()->gameObject()->GetComponentInChildren<render::MeshRenderer>(true);
    ASSERT_NE(fpModel, nullptr);
    EXPECT_TRUE(fpModel->enabled()) << "and shows the first-person weapon";
    hub->ChangePlayerState();
    Step(2);
    EXPECT_TRUE(bodyShown());
    // The same renderer is switched off, not destroyed, so the pointer taken in first person can
    // still be read.
    EXPECT_FALSE(fpModel->enabled());
}
