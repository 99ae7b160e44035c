#pragma once
// Scene loading with a progress display.
//  * Loading: a loading screen with a fill bar and a percentage text; loads a scene in the
//    background and lets it replace the current one once the engine has it ready (progress 0.9).
//    In a start scene (isStartScene) it loads "MainMenu" by itself one second after it starts.
//  * Loadiing: loads scene number 2 on start while its bar runs from 0 to 100 % over one second
//    of game time, whatever the real progress; it never shows 100 %.
//  * Splash: hands the splash scene over to scene number 1 at once.
#include <string>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class Loading : public eng::Component {
public:
    // The load in progress (owned by the world; lives until the scene switch), null when idle.
    eng::AsyncOperation* asynchOperation = nullptr;
    eng::Ref<ui::Text> LoadingPercentage;
    eng::Ref<ui::Image> LoadingFiller;  // fill 0..1
    bool isStartScene = false;

    // Starts a background load with activation held back until the progress reaches 0.9.
    void LoadScene(const std::string& SceneName);
    void LoadScene(int SceneIndex);
    // Loads "MainMenu" and cancels a pending delayed call of itself.
    void LoadMainMenu();

    void Start() override;
    void Update() override;

    // The percentage text for a progress 0..1: rounded to two decimals (ties to even), no
    // trailing zeros, then " %" ("45.68 %", "45.6 %", "90 %").
    static std::string PercentText(float progress);

    BOOST_DESCRIBE_CLASS(Loading, (eng::Component), (LoadingPercentage, LoadingFiller, isStartScene, LoadMainMenu), (),
                         ())

private:
    void Begin(const std::string& nameOrNumber);
};

class Loadiing : public eng::Component {
public:
    eng::Ref<ui::Slider> progressBar;  // 0..100
    eng::Ref<ui::Text> progressText;

    // Runs the progress animation and the background load of `sceneIndex` side by side.
    void OnRequestMenuDownloading(int sceneIndex);
    void Start() override;

    // "{p}%" for a progress 0..1 shown as a whole percentage (truncated).
    static std::string PercentText(float t);

    BOOST_DESCRIBE_CLASS(Loadiing, (eng::Component), (progressBar, progressText), (), ())

private:
    eng::Routine Animate();
    eng::Routine Load(int sceneIndex);
};

class Splash : public eng::Component {
public:
    void NextScene();  // loads scene number 1 at once (not in the background)
    BOOST_DESCRIBE_CLASS(Splash, (eng::Component), (NextScene), (), ())
};
