// The player's vitals: damage, healing, the shield, hunger and thirst, and the death sequence.
#include "player_range.h"

using testing_support::PlayerRangeTest;
using Corventa::Controller::Dialog;

namespace {
// The colours are compared with EXPECT_EQ, so the yellow is spelled out as the exact fractions
// 235/255 and 4/255.
constexpr eng::Color kRed{1, 0, 0, 1};
constexpr eng::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr eng::Color kWhite{1, 1, 1, 1};
int CountLog(const char* text) {
    int n = 0;
    // Adds one for each line that holds the text, however often the text occurs within that line.
    for (auto& l : eng::Log::Captured()) n += l.find(text) != std::string::npos;
    return n;
}
}  // namespace

// The tests here rely on the fixture's starting values: 100 hit points, with 200 as the maximum
// shown in the health text.
class VitalsTest : public PlayerRangeTest {};

TEST_F(VitalsTest, DamageThatWouldLeaveLessThanOneOpensTheDieDialogAndKeepsHealth) {
    // 100 - 99.5 leaves 0.5, which is under 1 and so counts as death.
    player->ApplyDamage(99.5f, nullptr, false);
    EXPECT_FLOAT_EQ(player->hitPoints, 100.f) << "0.5 is never stored";
    EXPECT_TRUE(player->isDialog);
    EXPECT_TRUE(hub->IsPaused);
    // The text already reads zero while hitPoints still holds 100, so the display and the field
    // disagree until the dialog is answered.
    EXPECT_EQ(HealthText(), "00/200");
    ASSERT_EQ(dialog->currentDialogBox.get(), dialog->largePopUp.get());
    auto* box = dialog->largePopUp.get();
    EXPECT_EQ(box->headingText->text, "Player Died");
    EXPECT_TRUE(box->positiveButton->gameObject()->activeSelf());
    EXPECT_EQ(box->positiveButton->gameObject()->GetComponentInChildren<ui::Text>()->text, "Wath Video");
    EXPECT_EQ(box->negativeButton->gameObject()->GetComponentInChildren<ui::Text>()->text, "End");
    player->ApplyDamage(10.f, nullptr, false);  // paused: dropped
    EXPECT_FLOAT_EQ(player->hitPoints, 100.f);
    // Opening the dialog does not end the level; that waits for the End button or the countdown.
    EXPECT_FALSE(hub->levelEnded());
}

TEST_F(VitalsTest, PressingEndFailsTheLevelAtOnceAndTheCountdownDoesNotFailItAgain) {
    player->ApplyDamage(150.f, nullptr, false);
    Step(1);
    dialog->largePopUp->negativeButton->Click();
    EXPECT_TRUE(hub->levelEnded());
    EXPECT_TRUE(player->isDead);
    EXPECT_FLOAT_EQ(player->hitPoints, 0.f);
    EXPECT_FALSE(player->isDialog);
    EXPECT_FALSE(dialog->largePopUp->gameObject()->activeSelf());
    // Runs past the ten-second countdown, which would log a second "Player Died" if the button had
    // not stopped it.
    StepSeconds(11.f);
    EXPECT_EQ(CountLog("Player Died"), 1);
    // Handlers left on this shared event would also answer the next dialog that uses the same
    // button.
    EXPECT_EQ(Dialog::NoButton.Count(), 0u) << "the player's handlers are gone";
}

TEST_F(VitalsTest, NotAnsweringFailsTheLevelAfterTenSeconds) {
    player->ApplyDamage(150.f, nullptr, false);
    StepSeconds(9.5f);
    EXPECT_FALSE(hub->levelEnded());
    dialog->largePopUp->positiveButton->Click();  // "Wath Video" changes nothing
    // 10.5 s in total, so the countdown has run out even though the positive button was pressed at
    // 9.5 s.
    StepSeconds(1.f);
    EXPECT_TRUE(hub->levelEnded());
    EXPECT_FALSE(dialog->largePopUp->gameObject()->activeSelf());
    EXPECT_EQ(CountLog("Player Died"), 1);
}

TEST_F(VitalsTest, HealthTextAndBarTakeTheColourOfTheRemainingHealth) {
    struct Case { float start, damage, left; eng::Color colour; const char* text; };
    // The cases sit on and beside the band edges: 20 and 25 are red, 40 is yellow and 45 is white,
    // so both 25 and 40 belong to the lower band.
    for (Case c : {Case{30, 10, 20, kRed, "20/200"}, Case{60, 15, 45, kWhite, "45/200"},
                   Case{60, 20, 40, kYellow, "40/200"}, Case{50, 25, 25, kRed, "25/200"}}) {
        // Health is set directly, so no case depends on what the one before it left.
        player->hitPoints = c.start;
        player->ApplyDamage(c.damage, nullptr, false);
        EXPECT_FLOAT_EQ(player->hitPoints, c.left);
        EXPECT_EQ(HealthText(), c.text);
        EXPECT_EQ(HealthColour(), c.colour) << c.left;
        EXPECT_EQ(health->uiImage->color, c.colour);
        // The bar is filled by the share of the maximum, for example 45 / 200 = 0.225.
        EXPECT_NEAR(health->uiImage->fillAmount, c.left / 200.f, 1e-5);
    }
}

TEST_F(VitalsTest, ShieldExtensionAddsToTheRunningCountdown) {
    player->UseShield(5.f);
    EXPECT_TRUE(shield->gameObject()->activeSelf());
    StepSeconds(2.f);
    // The extension is added to the original length, 5 + 3 = 8 s counted from when the shield was
    // raised. The text shows that total, not the 6 s still left.
    player->UseShield(3.f);
    EXPECT_EQ(player->endTimeString, "00 : 08");
    player->ApplyDamage(50.f, nullptr, false);
    EXPECT_FLOAT_EQ(player->hitPoints, 100.f) << "shielded";
    StepSeconds(5.8f);  // 7.8 s since raised
    EXPECT_TRUE(player->isShield);
    // 8.3 s since the shield was raised, just past its end at 8 s.
    StepSeconds(0.5f);
    EXPECT_FALSE(player->isShield);
    EXPECT_FALSE(shield->gameObject()->activeSelf());
}

TEST_F(VitalsTest, NegativeHealingIsDamageUnlessItComesFromHungerOrThirst) {
    player->hitPoints = 50.f;
    // Moves the clock on, so the damage time checked below cannot match by being left at its
    // starting value.
    StepSeconds(1.f);
    player->HealPlayer(-10.f, false);
    EXPECT_FLOAT_EQ(player->hitPoints, 40.f);
    EXPECT_FLOAT_EQ(player->timeLastDamaged, eng::Time::time()) << "through the damage path";
    EXPECT_TRUE(player->painFadeObj->activeSelf()) << "with its pain flash";
    // Time has to pass here too, otherwise a wrongly refreshed timeLastDamaged would equal the
    // saved one.
    StepSeconds(1.f);
    float last = player->timeLastDamaged;
    // With true as the second argument the same loss of 10 is taken straight from health, and the
    // damage time stays as it was.
    player->HealPlayer(-10.f, true);
    EXPECT_FLOAT_EQ(player->hitPoints, 30.f);
    EXPECT_FLOAT_EQ(player->timeLastDamaged, last);
    // 30 + 500 is far over the maximum, so the result is cut to the cap.
    player->HealPlayer(500.f, false);
    EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
    // Under 1 the player counts as dead, and neither healing nor needs may change anything.
    player->hitPoints = 0.5f;
    player->HealPlayer(20.f, false);
    EXPECT_FLOAT_EQ(player->hitPoints, 0.5f) << "no healing below 1";
    player->UpdateHunger(5.f);
    EXPECT_FLOAT_EQ(player->hungerPoints, 0.f) << "needs ignored below 1";
}

TEST_F(VitalsTest, TwoHitsWithinHalfASecondPlayOnePainSound) {
    ASSERT_NE(fx, nullptr);
    player->ApplyDamage(5.f, nullptr, false);
    // 0.2 s after the first hit is inside the half-second window, so this one takes health without
    // a sound.
    StepSeconds(0.2f);
    player->ApplyDamage(5.f, nullptr, false);
    EXPECT_EQ(fx->activeOneShots(), 1);
    // The third hit comes 1 s after the first and 0.8 s after the second, so it is outside the
    // window whichever of them is counted from.
    StepSeconds(0.8f);
    player->ApplyDamage(5.f, nullptr, false);
    // The first sound is still active and is counted with the new one.
    EXPECT_EQ(fx->activeOneShots(), 2);
}

TEST_F(VitalsTest, UpdateHealthFillsOrAddsUpToTheCap) {
    player->hitPoints = 80.f;
    player->maximumHitPoints = 100.f;
    // 80 + 25 would be 105; the maximum of 100 cuts it.
    player->UpdateHealth(25.f);
    EXPECT_FLOAT_EQ(player->hitPoints, 100.f);
    player->hitPoints = 10.f;
    player->updateUpToMax = true;
    // With updateUpToMax set the amount is ignored: adding 1 to 10 would give 11, but health goes
    // straight to the maximum.
    player->UpdateHealth(1.f);
    EXPECT_FLOAT_EQ(player->hitPoints, 100.f);
}

TEST_F(VitalsTest, RevealCameraFliesBehindTheAttackerAndIsPutAway) {
    eng::GameObject* enemy = world->CreateObject("Enemy");
    enemy->transform()->setPosition({0, 0, 20});
    // Turned by 180 degrees the enemy looks along -z, so the place behind it is at a larger z: 20
    // + 3 = 23.
    enemy->transform()->setRotation(eng::Quat::Euler(0, 180, 0));  // facing the player
    player->ApplyDamage(500.f, enemy->transform(), false);
    eng::GameObject* cam = player->actionCamera.get();
    ASSERT_NE(cam, nullptr);
    // The camera's schedule, counted from the fatal hit: still off at 2.9 s, on at 3.1 s, in place
    // at 3.7 s and put away by 5.8 s.
    StepSeconds(2.9f);
    EXPECT_FALSE(cam->activeSelf());
    StepSeconds(0.2f);
    EXPECT_TRUE(cam->activeSelf());
    StepSeconds(0.6f);
    EXPECT_LT((cam->transform()->position() - eng::Vec3(0, 0, 23)).Magnitude(), 0.01f) << "3 units behind";
    EXPECT_FALSE(player->isEnemyZoom);
    StepSeconds(2.1f);
    EXPECT_TRUE(eng::Log::Seen("camera Lerp Done"));
    EXPECT_FALSE(cam->activeSelf());
}

TEST_F(VitalsTest, RestartFadesOutStopsTheWeaponAndHoldsThePlayer) {
    // Fire is held down first, so that the restart has something to release.
    input->Fire(true);
    player->RestartMap();
    EXPECT_TRUE(player->restarting);
    EXPECT_TRUE(player->levelLoadFade->fading);
    // The held button is checked after a step, while the restarting flag and the fade are set
    // within the call itself.
    Step(1);
    EXPECT_FALSE(input->fireHold);
}

class HungerTest : public PlayerRangeTest {
protected:
    // Hunger starts out full, so the alert comes within the first seconds of the test.
    void Configure() override {
        player->usePlayerHunger = true;
        player->hungerPoints = 100.f;
    }
};

TEST_F(HungerTest, FullHungerRaisesTheAlertRecoversToFiftyAndResumes) {
    StepSeconds(3.1f);
    ASSERT_TRUE(player->hungerAlert);
    // The time the alert began, kept to measure how long the recovery takes.
    float alertAt = player->lastStarveTime;
    EXPECT_FALSE(player->usePlayerHunger) << "frozen during the alert";
    ASSERT_EQ(dialog->currentDialogBox.get(), dialog->smallPopUp.get());
    EXPECT_EQ(dialog->smallPopUp->headingText->text, "Hunger");
    EXPECT_TRUE(input->crouchHold) << "the alert crouches the player";
    StepSeconds(0.3f);
    EXPECT_FALSE(input->crouchHold) << "a press, not a hold";
    StepSeconds(3.f);
    EXPECT_FALSE(dialog->smallPopUp->gameObject()->activeSelf()) << "button-less popup hides after 3 s";
    // The limit of 4200 steps lets an alert that never ends fail at the assertion below instead of
    // looping forever.
    for (int i = 0; i < 70 * 60 && player->hungerAlert; ++i) Step(1);
    ASSERT_FALSE(player->hungerAlert);
    // Going from 100 down to 50 in 500 steps takes 0.1 point a step, and at 0.1 s each about 50 s;
    // the bounds leave room for frame rounding.
    float took = eng::Time::time() - alertAt;
    EXPECT_GT(took, 49.f) << "500 steps of 0.1 s";
    EXPECT_LT(took, 52.f);
    EXPECT_LE(player->hungerPoints, 50.f);
    // The last step may land a little under 50, so a small undershoot is accepted.
    EXPECT_GT(player->hungerPoints, 49.8f);
    EXPECT_TRUE(player->usePlayerHunger);
    // Rising resumes: at once (the last rise was long ago), then every 7 s.
    float h = player->hungerPoints;
    Step(1);
    EXPECT_FLOAT_EQ(player->hungerPoints, h + 1.f);
    // 6.5 s is short of the 7 s interval; the further second below passes it.
    StepSeconds(6.5f);
    EXPECT_FLOAT_EQ(player->hungerPoints, h + 1.f);
    StepSeconds(1.f);
    EXPECT_FLOAT_EQ(player->hungerPoints, h + 2.f);
}

class ThirstTest : public PlayerRangeTest {
protected:
    void Configure() override { player->usePlayerThirst = true; }
};

TEST_F(ThirstTest, StandingStillNeverGetsThirstySprintingAddsTwoPerInterval) {
    // Twice as long as the sprint below needs to raise thirst, so a rise while standing still
    // would show.
    StepSeconds(15.f);
    EXPECT_FLOAT_EQ(player->thirstPoints, 0.f);
    input->Sprint();
    StepSeconds(7.5f);
    // 7.5 s of sprinting holds one interval, which adds 2 points at once.
    EXPECT_FLOAT_EQ(player->thirstPoints, 2.f);
}

TEST_F(ThirstTest, FullThirstAlertsAndDrinkingDuringItEndsTheAlert) {
    player->thirstPoints = 100.f;
    StepSeconds(3.2f);
    ASSERT_TRUE(player->thirstAlert);
    EXPECT_EQ(dialog->smallPopUp->headingText->text, "Thirst");
    // Drinking takes off 60 points in one go, and the alert ends within the next 0.2 s without a
    // slow recovery.
    player->UpdateThirst(-60.f);
    StepSeconds(0.2f);
    EXPECT_FALSE(player->thirstAlert);
    EXPECT_TRUE(player->usePlayerThirst);
}

TEST_F(VitalsTest, AKnifeGuardFacingAMeleeAttackerBlocksPartOfTheHit) {
    player->PlayerWeaponsComponent->SelectWeapon(1, 0);
    // Gives the weapon change time to finish before the zoom is asked for.
    StepSeconds(0.5f);
    input->zoomHold = true;  // the knife's zoom raises the guard
    Step(2);
    ASSERT_TRUE(player->zoomed);
    eng::GameObject* enemy = world->CreateObject("Enemy");
    // Two units ahead along +z, the way the player faces, so the guard is turned to the attacker.
    enemy->transform()->setPosition(player->transform()->position() + eng::Vec3(0, 0, 2));
    player->ApplyDamage(20.f, enemy->transform(), true);
    // The guard takes 60% of the hit: 20 * 0.4 = 8 gets through and leaves 92.
    EXPECT_FLOAT_EQ(player->hitPoints, 100.f - 20.f * (1.f - 0.6f));
    EXPECT_GT(player->blockAngle, 0.9f);
    EXPECT_FALSE(player->blockState) << "the guard holds: the block flag is cleared for the next hit";
    EXPECT_FALSE(player->painFadeObj->activeSelf()) << "no pain flash for a blocked hit";
    EXPECT_EQ(fx->activeOneShots(), 0) << "no pain sound for a blocked hit";
    // From behind the guard does nothing.
    enemy->transform()->setPosition(player->transform()->position() - eng::Vec3(0, 0, 2));
    // Same hit from the other side: the full 20 is taken, from 92 down to 72.
    player->ApplyDamage(20.f, enemy->transform(), true);
    EXPECT_FLOAT_EQ(player->hitPoints, 92.f - 20.f);
}

TEST_F(VitalsTest, FirstPersonHitsKickTheCamera) {
    hub->ChangePlayerState();
    // The view change has to settle first, or its own camera motion would be mistaken for the
    // kick.
    Step(30);
    eng::Transform* cam = player->mainCamObj->transform();
    eng::Quat before = cam->localRotation();
    player->ApplyDamage(10.f, nullptr, false);
    // Checked without a step in between, so the kick has to be applied inside ApplyDamage.
    EXPECT_GT(eng::Quat::Angle(before, cam->localRotation()), 1.f);
    StepSeconds(1.f);
    // Measured against no rotation, not against the saved one: the camera must come to rest at its
    // neutral local rotation.
    EXPECT_LT(eng::Quat::Angle(eng::Quat{}, cam->localRotation()), 1.f) << "the rig settles the kick";
}
