// The main menu's music: started by the menu, at the profile's music volume and apart from the
// effects volume, coming in from silence and going when a scene load begins.
#include <gtest/gtest.h>

#include "core/player_profile.h"
#include "core/rfps_sound_controller.h"
#include "menu/loading.h"
#include "platform/audio/audio.h"
#include "tests/player/game_fixture.h"

namespace {

using Corventa::Controller::RfpsSoundController;

class MenuMusicTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        audio::AddAudioSystem(*world);
        profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        ASSERT_NE(profile, nullptr);
    }
    audio::AudioSource* LoadMenu() {
        EXPECT_TRUE(world->LoadSceneNow("MainMenu"));
        Step(1);
        RfpsSoundController* snd = RfpsSoundController::Instance();
        EXPECT_NE(snd, nullptr) << "the menu has a sound player";
        return snd ? snd->musicSource.get() : nullptr;
    }
    MainMenuManager* profile = nullptr;
};

TEST_F(MenuMusicTest, TheMenuPlaysItsMusicAtTheMusicVolumeNotTheEffectsVolume) {
    profile->MusicVolume(0.4f);
    profile->SoundVolume(0.2f);
    audio::AudioSource* music = LoadMenu();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->playingClip(), nullptr);
    EXPECT_EQ(music->playingClip()->name, "music_menu");
    EXPECT_TRUE(music->loop);
    EXPECT_LT(music->volume, 0.4f) << "it comes in from silence";
    StepSeconds(RfpsSoundController::kMusicFadeIn + 0.1f);
    EXPECT_FLOAT_EQ(music->volume, 0.4f);
    EXPECT_FLOAT_EQ(audio::Listener::volume(), 0.2f) << "the listener carries the effects volume";
    EXPECT_FLOAT_EQ(music->HeardVolume(), 0.4f) << "music is not scaled by the effects volume";
    audio::AudioSource* effects = RfpsSoundController::Instance()->soundSource.get();
    ASSERT_NE(effects, nullptr);
    effects->volume = 1.f;
    EXPECT_FLOAT_EQ(effects->HeardVolume(), 0.2f);
    // A change of the music volume while it plays is heard at once.
    RfpsSoundController::Instance()->SetMusicVolume(0.7f);
    EXPECT_FLOAT_EQ(music->HeardVolume(), 0.7f);
}

TEST_F(MenuMusicTest, MusicTurnedOffStaysSilent) {
    profile->IsMusicOn(false);
    audio::AudioSource* music = LoadMenu();
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->isPlaying());
}

// The loading screen takes the music down as the next scene loads; the scene switch then ends it.
TEST_F(MenuMusicTest, ALoadFadesTheMusicOutThenStopsIt) {
    profile->MusicVolume(0.5f);
    audio::AudioSource* music = LoadMenu();
    ASSERT_NE(music, nullptr);
    StepSeconds(RfpsSoundController::kMusicFadeIn + 0.1f);
    ASSERT_FLOAT_EQ(music->volume, 0.5f);
    auto* loading = world->FindObjectOfType<Loading>(true);
    ASSERT_NE(loading, nullptr);
    world->asyncLoadFrames = 600;  // a slow load, so the whole fade is seen
    loading->LoadScene(std::string("Start"));
    StepSeconds(RfpsSoundController::kMusicFadeOut / 2);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->volume, 0.25f, 0.05f);
    StepSeconds(RfpsSoundController::kMusicFadeOut / 2 + 0.1f);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(world->sceneName(), "MainMenu") << "still loading";
}

}  // namespace
