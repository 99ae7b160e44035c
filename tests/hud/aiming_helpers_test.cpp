// The player's aiming helpers: the bullet-time easing, the three zoom modes and the hit marker.
#include <gtest/gtest.h>

#include "app/register_all.h"
#include "platform/audio/audio.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/ui.h"
#include "player/fps_player.h"
#include "player/aiming_helpers.h"

namespace {

// Frames of 1/60 s real time until the easing reaches `target`, with the frame time scaled by the
// scale in force during the frame (as the engine does).
int FramesTo(FPSPlayerAim& aim, float& scale, float target) {
    // At most 999 steps are tried. If the target is never reached the result is -1, which the
    // callers' + 1 turns into 0, so their frame counts fail instead of the test hanging.
    for (int n = 1; n < 1000; ++n) {
        scale = aim.StepBulletTime(scale, scale / 60.f).timeScale;
        // The comparison is exact, so the count ends on the frame where the step returns the
        // target itself and not a value close to it.
        if (scale == target) return n;
    }
    return -1;
}

}  // namespace

TEST(BulletTime, EasesDownAndBackInTwentyOneAndTwentyTwoFrames) {
    FPSPlayerAim aim;
    float scale = 1.f;
    aim.bulletTimeActive = true;
    FPSPlayerAim::BulletStep first = aim.StepBulletTime(scale, scale / 60.f);
    EXPECT_TRUE(first.playEnter);
    // The scale is handed in and returned on each step, so the test has to carry it over itself.
    scale = first.timeScale;
    // The first step was taken by hand to see playEnter, so FramesTo must count 20 and the + 1
    // adds that step back.
    EXPECT_EQ(FramesTo(aim, scale, 0.35f) + 1, 21);
    aim.bulletTimeActive = false;
    FPSPlayerAim::BulletStep out = aim.StepBulletTime(scale, scale / 60.f);
    EXPECT_TRUE(out.playExit);
    scale = out.timeScale;
    // Twenty eased steps bring it within 0.05 of 1, the next one still eases, then it snaps.
    EXPECT_EQ(FramesTo(aim, scale, 1.f) + 1, 22);
    EXPECT_FALSE(aim.StepBulletTime(1.f, 1.f / 60).playExit) << "the exit sound plays once";
}

TEST(BulletTime, AStoppedClockIsLeftAloneAndOtherSlowdownsEaseBack) {
    FPSPlayerAim aim;
    // A scale of 0 must come back as 0, or the easing would undo a pause.
    EXPECT_EQ(aim.StepBulletTime(0.f, 0.f).timeScale, 0.f);
    EXPECT_GT(aim.StepBulletTime(0.5f, 0.5f / 60).timeScale, 0.5f);
    // 0.97 lies within 0.05 of 1 and snaps there in one step, while 0.5 is only expected to rise.
    EXPECT_EQ(aim.StepBulletTime(0.97f, 0.97f / 60).timeScale, 1.f);
}

namespace {

// Holds what StepZoom changes between frames, so successive Frames calls continue one run: the
// clock and both flags carry over.
struct ZoomRun {
    FPSPlayerAim aim;
    bool zoomed = false, block = false;
    float now = 0.f;
    character::ZoomMode mode;
    explicit ZoomRun(character::ZoomMode m) : mode(m) {}
    void Frames(bool held, float seconds) {
        // Adding 0.5 rounds to the nearest frame, as plain truncation could lose one when the
        // product falls just below a whole number. 0.2 s gives 12 frames.
        for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) {
            now += 1.f / 60;
            FPSPlayerAim::ZoomInputs in;
            in.now = now;
            in.mode = mode;
            in.zoomHeld = held;
            aim.StepZoom(in, zoomed, block);
        }
    }
};

}  // namespace

TEST(Zoom, ToggleModeFlipsOnEachPressAndKeepsOnRelease) {
    ZoomRun z(character::ZoomMode::Toggle);
    z.Frames(false, 0.5f);
    // This is 90 frames with the button down but only one press. A flip on each held frame would
    // end with zoom off, since 90 is even.
    z.Frames(true, 1.5f);
    EXPECT_TRUE(z.zoomed);
    z.Frames(false, 0.5f);
    EXPECT_TRUE(z.zoomed);
    z.Frames(true, 0.1f);
    EXPECT_FALSE(z.zoomed);
    z.Frames(false, 0.5f);
    EXPECT_FALSE(z.zoomed);
}

TEST(Zoom, CombinedModeTapTogglesAndHoldZoomsOnlyWhileHeld) {
    ZoomRun z(character::ZoomMode::Both);
    z.Frames(false, 0.5f);
    // 0.2 s counts as a tap here and the 1 s below as a hold, so the test places the limit only
    // somewhere between the two.
    z.Frames(true, 0.2f);
    z.Frames(false, 0.5f);
    EXPECT_TRUE(z.zoomed) << "a tap turns zoom on and leaves it on";
    z.Frames(true, 0.2f);
    z.Frames(false, 0.5f);
    EXPECT_FALSE(z.zoomed) << "a second tap turns it off";
    z.Frames(true, 1.f);
    EXPECT_TRUE(z.zoomed);
    z.Frames(false, 0.1f);
    EXPECT_FALSE(z.zoomed) << "a long hold ends with the release";
}

TEST(Zoom, HoldModeZoomsWhileHeld) {
    ZoomRun z(character::ZoomMode::Hold);
    z.Frames(false, 0.2f);
    z.Frames(true, 0.05f);
    EXPECT_TRUE(z.zoomed);
    z.Frames(false, 0.05f);
    EXPECT_FALSE(z.zoomed);
    EXPECT_EQ(z.aim.zoomDelay, 0.f);
}

TEST(Zoom, ProneMovementLeavesTheSightsAndRecordsTheStop) {
    ZoomRun z(character::ZoomMode::Toggle);
    z.Frames(true, 0.2f);
    ASSERT_TRUE(z.zoomed);
    FPSPlayerAim::ZoomInputs in;
    // The clock is moved on by hand past the last frame, so the recorded stop time can only match
    // this step.
    in.now = z.now + 0.1f;
    in.mode = z.mode;
    // The button stays down, so this frame brings no new press and the loss of zoom comes from
    // proneMove.
    in.zoomHeld = true;
    in.proneMove = true;
    z.aim.StepZoom(in, z.zoomed, z.block);
    EXPECT_FALSE(z.zoomed);
    EXPECT_EQ(z.aim.zoomStopTime, in.now);
}

namespace {

class HitMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        eng::Time::Reset();
        eng::GameObject* p = world.CreateObject("Player");
        p->SetActive(false);  // the player's own start is not wanted here
        player = p->AddComponent<FPSPlayer>();
        source = p->AddComponent<audio::AudioSource>();
        player->hitmarkfx = source;
        eng::GameObject* m = world.CreateObject("HitMarker");
        m->AddComponent<ui::RectTransform>();
        marker = m->AddComponent<ui::Image>();
        player->aim.hitmarkerUiImage = marker;
        clip = std::make_unique<audio::AudioClip>();
        // The samples are silent, but the clip has to outlast the frames between the two hits: the
        // test counts sounds still playing, and one that had ended would drop out of the count.
        clip->samples.assign(44100, 0.f);
        player->aim.hitMarker = clip.get();
    }
    // The player object is inactive, so its marker update is called by hand, after the step has
    // moved the clock.
    void Frame() {
        world.Step(1.f / 60);
        player->aim.UpdateHitmarker(*player);
    }
    eng::World world;
    FPSPlayer* player = nullptr;
    audio::AudioSource* source = nullptr;
    ui::Image* marker = nullptr;
    std::unique_ptr<audio::AudioClip> clip;
};

}  // namespace

TEST_F(HitMarkerTest, FlashesOncePerHitAndASecondHitRearmsIt) {
    Frame();
    EXPECT_FALSE(marker->enabled());
    player->aim.UpdateHitTime(*player);
    Frame();
    EXPECT_TRUE(marker->enabled());
    EXPECT_EQ(source->activeOneShots(), 1);
    Frame();
    EXPECT_EQ(source->activeOneShots(), 1) << "one sound per hit";
    player->aim.UpdateHitTime(*player);  // within 0.3 s of the first
    Frame();
    EXPECT_EQ(source->activeOneShots(), 2);
    // Twenty frames are about 0.33 s, just over the 0.3 s of a flash, so the second hit's flash
    // has run out too.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(marker->enabled());
    EXPECT_FALSE(player->aim.hitMarkerState);
}
