// The HUD's shared buttons as level objects see them: the last object that showed a button owns
// its press, and one leaving does not take the button from another still inside.
#include <gtest/gtest.h>

#include "app/register_all.h"
#include "hud/rfps_ui_controller.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace {

class HudButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        eng::GameObject* h = world.CreateObject("HUD");
        hud = h->AddComponent<RFPSUIController>();
        eng::GameObject* g = world.CreateObject("GenericButton", h->transform());
        g->AddComponent<ui::Image>();
        hud->genericButton = g->AddComponent<ui::Button>();
        g->SetActive(false);
        hud->defuseButton = world.CreateObject("DefuseButton", h->transform());
        hud->defuseButton->SetActive(false);
        a = world.CreateObject("Door A");
        b = world.CreateObject("Point B");
    }
    eng::World world;
    RFPSUIController* hud = nullptr;
    eng::GameObject *a = nullptr, *b = nullptr;
};

}  // namespace

TEST_F(HudButtonsTest, TheLastObjectToShowTheActionButtonOwnsItUntilItLeaves) {
    Corventa::IHudServices* s = hud;
    s->ShowActionButton(nullptr, true, a);
    s->ShowActionButton(nullptr, true, b);
    EXPECT_TRUE(s->OwnsActionButton(b));
    EXPECT_FALSE(s->OwnsActionButton(a));
    s->ShowActionButton(nullptr, false, a);  // a leaves while b is still inside
    EXPECT_TRUE(hud->genericButton->gameObject()->activeSelf());
    EXPECT_TRUE(s->OwnsActionButton(b));
    s->ShowActionButton(nullptr, false, b);
    EXPECT_FALSE(hud->genericButton->gameObject()->activeSelf());
    EXPECT_FALSE(s->OwnsActionButton(b));
    // A gone owner owns nothing and does not keep the button from being hidden.
    s->ShowActionButton(nullptr, true, a);
    eng::Destroy(a);
    world.Step(1.f / 60);
    s->ShowActionButton(nullptr, false, b);
    EXPECT_FALSE(hud->genericButton->gameObject()->activeSelf());
}

TEST_F(HudButtonsTest, TheDefuseButtonBelongsToTheLastBombEntered) {
    Corventa::IHudServices* s = hud;
    s->ShowDefuseButton(true, 6.f, a);
    s->ShowDefuseButton(true, 4.f, b);
    EXPECT_TRUE(s->OwnsDefuseButton(b));
    EXPECT_EQ(hud->defuseTime, 4.f);
    s->ShowDefuseButton(false, 6.f, a);
    EXPECT_TRUE(hud->defuseButton->activeSelf());
    s->ShowDefuseButton(false, 4.f, b);
    EXPECT_FALSE(hud->defuseButton->activeSelf());
}
