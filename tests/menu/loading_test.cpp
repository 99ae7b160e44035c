// Scene loading: the start scene's delayed menu load, the loading screen's progress and
// activation, the second loader's animation that never reaches 100 %, and the splash.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/register_all.h"
#include "menu/loading.h"
#include "menu/main_menu_controller.h"
#include "menu/register.h"
#include "platform/engine/assets.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/ui/register.h"
#include "platform/ui/ui.h"

namespace {

// Records what the loading screen shows at the end of every frame's updates, before a scene switch
// at the end of the frame takes it away.
struct Recorder : eng::Component {
    // The test fills these in after the component exists, so LateUpdate checks all three and skips
    // a frame in which one is still empty.
    eng::Ref<ui::Text> text;
    eng::Ref<ui::Image> fill;
    // Borrowed from the test, which must keep the vector alive for as long as the world is
    // stepped.
    std::vector<std::pair<std::string, float>>* out = nullptr;
    void LateUpdate() override {
        if (text && fill && out) out->push_back({text->text, fill->fillAmount});
    }
};

// Beside this file; found from the content folder, which is an absolute path in every build.
std::string DataDir() { return std::filesystem::path(CORVENTA_CONTENT_DIR).parent_path().string() + "/tests/menu/data"; }

class LoadingTest : public ::testing::Test {
protected:
    // The order matters. Types are registered before Boot is loaded so its components can be
    // created, the folder is switched before the build list is reloaded so the list comes from the
    // test data, and the canvas is made last, in the scene the test then runs in.
    void SetUp() override {
        app::RegisterAllTypes();
        ui::RegisterUiTypes();
        RegisterMenuTypes();
        savedContent = eng::Content::Dir();
        eng::Content::SetDir(DataDir());
        eng::BuildList::Reload();
        eng::Time::Reset();
        world.LoadSceneNow("Boot");
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
    }
    // The content folder and the build list are shared by the whole process, so without this the
    // next test would look for its scenes in this one's data.
    void TearDown() override {
        eng::Content::SetDir(savedContent);
        eng::BuildList::Reload();
    }
    eng::GameObject* Child(const char* name) {
        eng::GameObject* go = world.CreateObject(name, canvas->transform());
        go->AddComponent<ui::RectTransform>();
        return go;
    }
    // The object stays inactive while the component is added and its fields are filled, so that
    // activation finds the flag and both widgets already set. The loader is returned active.
    Loading* MakeLoading(bool startScene) {
        eng::GameObject* go = Child("Loader");
        go->SetActive(false);
        auto* l = go->AddComponent<Loading>();
        l->isStartScene = startScene;
        l->LoadingPercentage = Child("Pct")->AddComponent<ui::Text>();
        l->LoadingFiller = Child("Fill")->AddComponent<ui::Image>();
        go->SetActive(true);
        return l;
    }
    // Every frame is a fixed 1/60 s, so tests count time in frames, whatever the speed of the
    // machine: 180 steps are three seconds.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60);
    }
    std::string savedContent;
    eng::World world;
    eng::GameObject* canvas = nullptr;
};

}  // namespace

TEST(LoadingText, TwoDecimalsRoundedToEvenWithoutTrailingZeros) {
    struct Case { float progress; const char* text; };
    // The fraction is scaled by 100 and keeps at most two decimals: 0.4568 gives 45.68, while
    // 0.456 gives 45.6 and not 45.60.
    const Case cases[] = {{0.f, "0 %"}, {0.9f, "90 %"}, {0.4568f, "45.68 %"}, {0.456f, "45.6 %"},
                          {0.5f, "50 %"}, {1.f, "100 %"}, {0.001f, "0.1 %"}};
    for (const Case& c : cases) EXPECT_EQ(Loading::PercentText(c.progress), c.text) << c.progress;
    // The second loader drops the fraction instead of rounding, so 98.7 reads 98, and it puts no
    // space before the sign.
    EXPECT_EQ(Loadiing::PercentText(0.987f), "98%");
    EXPECT_EQ(Loadiing::PercentText(0.f), "0%");
}

TEST_F(LoadingTest, StartSceneLoadsTheMenuOneSecondAfterItStarts) {
    Loading* l = MakeLoading(true);
    Step(50);  // 0.83 s
    EXPECT_EQ(l->asynchOperation, nullptr);
    // 62 frames in all, 1.03 s, just past the delay.
    Step(12);
    ASSERT_NE(l->asynchOperation, nullptr);
    // Runs for at most 60 frames and stops at the switch. The loader belongs to the scene being
    // replaced, so l is not used after the loop.
    for (int i = 0; i < 60 && world.sceneName() == "Boot"; ++i) Step();
    EXPECT_EQ(world.sceneName(), "MainMenu");
}

TEST_F(LoadingTest, WithoutTheStartFlagItWaitsToBeTold) {
    Loading* l = MakeLoading(false);
    // Three seconds, well past the one-second delay that the flag would start.
    Step(180);
    EXPECT_EQ(l->asynchOperation, nullptr);
    EXPECT_EQ(world.sceneName(), "Boot");
}

TEST_F(LoadingTest, ProgressShowsUntilNinetyPercentThenTheSceneReplacesThisOne) {
    Loading* l = MakeLoading(false);
    std::vector<std::pair<std::string, float>> shown;
    auto* rec = world.CreateObject("Recorder")->AddComponent<Recorder>();
    rec->text = l->LoadingPercentage;
    rec->fill = l->LoadingFiller;
    rec->out = &shown;
    l->LoadScene(std::string("Gameplay"));
    for (int i = 0; i < 60 && world.sceneName() == "Boot"; ++i) Step();
    EXPECT_EQ(world.sceneName(), "Gameplay");
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_GT(shown.size(), 2u) << "the bar moves before the scene switches";
    EXPECT_EQ(shown.back().first, "90 %");
    EXPECT_FLOAT_EQ(shown.back().second, 0.9f);
    for (auto& [text, fill] : shown) EXPECT_LE(fill, 0.9f) << text;
}

TEST_F(LoadingTest, AnUnknownSceneIsReportedAndNothingSwitches) {
    Loading* l = MakeLoading(false);
    l->LoadScene(std::string("NoSuchScene"));
    Step(30);
    EXPECT_EQ(world.sceneName(), "Boot");
}

TEST_F(LoadingTest, LoadByNumber) {
    Loading* l = MakeLoading(false);
    // The number is a place in the test data's build list: 2 is Gameplay here, and the splash test
    // below relies on 1 being MainMenu.
    l->LoadScene(2);
    for (int i = 0; i < 60 && world.sceneName() == "Boot"; ++i) Step();
    EXPECT_EQ(world.sceneName(), "Gameplay");
}

TEST_F(LoadingTest, SecondLoaderAnimatesForASecondAndNeverShowsAHundred) {
    // 240 frames are four seconds. The checks before the final loop use 150 of them, so the scene
    // cannot switch while the text is being read.
    world.asyncLoadFrames = 240;  // a slow load: the animation ends first
    eng::GameObject* go = Child("Loadiing");
    go->SetActive(false);
    auto* l = go->AddComponent<Loadiing>();
    eng::GameObject* sliderObj = Child("Bar");
    sliderObj->AddComponent<ui::Image>();
    auto* slider = sliderObj->AddComponent<ui::Slider>();
    // The bar runs from 0 to 100 and not from 0 to 1, so the check below compares its value with
    // 100.
    slider->maxValue = 100;
    l->progressBar = slider;
    l->progressText = Child("Text")->AddComponent<ui::Text>();
    go->SetActive(true);
    Step(30);
    std::string half = l->progressText->text;
    EXPECT_NE(half, "0%");
    Step(60);
    std::string last = l->progressText->text;
    EXPECT_TRUE(last == "98%" || last == "99%") << last;
    EXPECT_LT(slider->value, 100.f);
    // Another second after the animation has ended: the text must hold its last value while the
    // load is still running.
    Step(60);
    EXPECT_EQ(l->progressText->text, last);
    for (int i = 0; i < 300 && world.sceneName() == "Boot"; ++i) Step();
    EXPECT_EQ(world.sceneName(), "Gameplay");
}

TEST_F(LoadingTest, SplashGoesToSceneOneAtOnce) {
    auto* s = Child("Splash")->AddComponent<Splash>();
    s->NextScene();
    Step();
    EXPECT_EQ(world.sceneName(), "MainMenu");
}

TEST_F(LoadingTest, MenuLoadingButtonLoadsGameplayOnceThroughTheLoadingScreen) {
    Loading* l = MakeLoading(false);
    eng::GameObject* screen = l->gameObject();
    // Hidden again, so that only the menu's button can bring the screen up.
    screen->SetActive(false);
    eng::GameObject* menuObj = Child("Menu");
    auto* menu = menuObj->AddComponent<MainMenuController>();
    // Only the loading entry gets an object; the menu has to cope with the other ten being empty.
    menu->screens.resize(11);
    menu->screens[size_t(menu->screenIndex.loading)]._Object = screen;
    Step();  // the menu starts on its menu screen
    menu->OnLoadingButtonClick();
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_TRUE(menu->loadStarted());
    // Kept to compare by address: a second load would put a different operation in the loader.
    eng::AsyncOperation* first = l->asynchOperation;
    menu->OnLoadingButtonClick();  // a second press while loading starts nothing
    menu->OnPlayButtonClick();
    EXPECT_EQ(l->asynchOperation, first);
    for (int i = 0; i < 60 && world.sceneName() == "Boot"; ++i) Step();
    EXPECT_EQ(world.sceneName(), "Gameplay");
}
