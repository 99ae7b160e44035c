/*
 * Loads scenes in the background and displays progress meanwhile. In the first component a request
 * goes through Begin, which keeps the operation in a field; Update polls it every frame, feeds the
 * bar and the text, and releases the activation. The second component uses two routines instead:
 * one advances a timed display, the other does the load, and neither waits for the other.
 */
#include "menu/loading.h"

#include <cmath>
#include <cstdio>

#include "core/rfps_sound_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

// ---- Loading ----

std::string Loading::PercentText(float progress) {
    float pct = progress * 100.f;
    // Scaling by 100 keeps two decimals: 45.678 becomes 4567.8, rounds to 4568 and gives 45.68.
    double r = std::nearbyint(double(pct) * 100.0) / 100.0;  // the default rounding is to even
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", r);
    // The decimal point stops the stripping of zeros, so "100.00" becomes "100." and then "100",
    // not "1".
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative progress rounds to minus zero, which prints as "-0.00" and is stripped to
    // "-0".
    if (s == "-0") s = "0";
    return s + " %";
}

void Loading::Start() {
    if (isStartScene) Invoke<&Loading::LoadMainMenu>("LoadMainMenu", 1.f);
}

void Loading::Begin(const std::string& nameOrNumber) {
    // This scene's music goes while the next one loads; the next scene's comes in after it.
    if (auto* snd = Corventa::Controller::RfpsSoundController::Instance()) snd->FadeOutMusic();
    asynchOperation = eng::World::Get().LoadSceneAsync(nameOrNumber);
    asynchOperation->allowSceneActivation = false;
}

void Loading::LoadScene(const std::string& SceneName) { Begin(SceneName); }

void Loading::LoadScene(int SceneIndex) { Begin(std::to_string(SceneIndex)); }

void Loading::LoadMainMenu() {
    LoadScene(std::string("MainMenu"));
    // When this is called directly during the first second of a start scene, the delayed call is
    // still pending and would begin a second load.
    CancelInvoke("LoadMainMenu");
}

void Loading::Update() {
    eng::AsyncOperation* op = asynchOperation;
    if (!op) return;
    float p = op->progress();
    if (ui::Image* f = LoadingFiller.get()) f->fillAmount = p;
    if (p == 0.9f) op->allowSceneActivation = true;
    if (ui::Text* t = LoadingPercentage.get()) t->text = PercentText(p);
}

// ---- Loadiing ----

std::string Loadiing::PercentText(float t) { return std::to_string(int(t * 100.f)) + "%"; }

void Loadiing::Start() { OnRequestMenuDownloading(2); }

void Loadiing::OnRequestMenuDownloading(int sceneIndex) {
    StartRoutine(Animate());
    StartRoutine(Load(sceneIndex));
}

eng::Routine Loadiing::Animate() {
    float t = 0.f;
    while (t < 1.f) {
        int p = int(t * 100.f);
        if (ui::Text* txt = progressText.get()) txt->text = PercentText(t);
        if (ui::Slider* s = progressBar.get()) s->SetValue(float(p));
        // Time is added after the display is written, so the first pass shows 0 % and the loop
        // ends before a value of 1 could be drawn.
        t += eng::Time::deltaTime();
        co_await eng::NextFrame{};
    }
}

eng::Routine Loadiing::Load(int sceneIndex) {
    co_await eng::WaitSeconds(0.1f);
    eng::AsyncOperation* op = eng::World::Get().LoadSceneAsync(std::to_string(sceneIndex));
    op->allowSceneActivation = false;
    // Allowing activation does not finish the load, so the routine keeps polling once per frame
    // until the operation reports that it is done.
    while (!op->isDone()) {
        if (op->progress() >= 0.9f) op->allowSceneActivation = true;
        co_await eng::NextFrame{};
    }
}

// ---- Splash ----

void Splash::NextScene() { eng::World::Get().LoadScene(1); }
