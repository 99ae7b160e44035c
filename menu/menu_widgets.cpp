/*
 * Drives three widgets that start themselves in OnEnable. The news feed's looping routine picks
 * the indices and raises startfading, while Update does the fading from those fields. The scroller
 * is split the same way: its delayed steps and its buttons set the target k, and Update eases the
 * bar towards it. The background picks its sprite once per enabling.
 */
#include "menu/menu_widgets.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

// ---- NewsFeed ----

int NewsFeed::Count() const {
    int images = int(newsImages.size()), texts = int(newsText.size());
    if (images && texts) return std::min(images, texts);
    return std::max(images, texts);
}

void NewsFeed::ShowText(int index) {
    for (size_t i = 0; i < newsText.size(); ++i)
        if (ui::Text* t = newsText[i].get()) t->gameObject()->SetActive(int(i) == index);
}

void NewsFeed::OnEnable() {
    startfading = false;
    int c = Count();
    // currentIndex survives a hide, so it is brought back into range in case the lists are now
    // shorter: with 4 kept and 3 items left it becomes 2, and nextIndex wraps to 0.
    currentIndex = std::clamp(currentIndex, 0, std::max(0, c - 1));
    nextIndex = c > 1 ? (currentIndex + 1) % c : 0;
    if (c < 2) {
        ShowText(0);  // one item or none: nothing to cycle
        return;
    }
    StartRoutine(Cycle());
}

eng::Routine NewsFeed::Cycle() {
    for (;;) {
        co_await eng::WaitSeconds(5.f);
        int c = Count();
        if (c < 2) co_return;
        startfading = true;
        // The text switches at once as the fade begins. currentIndex moves only after the second
        // wait, because until then Update fades out the image it names.
        ShowText(currentIndex < c - 1 ? currentIndex + 1 : 0);
        co_await eng::WaitSeconds(5.f);
        startfading = false;
        if (currentIndex < c - 1) {
            ++currentIndex;
            nextIndex = currentIndex < c - 1 ? currentIndex + 1 : 0;
        } else {
            currentIndex = 0;
            nextIndex = 1;
        }
    }
}

void NewsFeed::Update() {
    if (!startfading) return;
    float step = eng::Time::unscaledDeltaTime();  // full fade in one second
    auto fade = [step](ui::Image* img, float to) {
        if (!img) return;
        float a = img->color.a;
        img->color.a = a < to ? std::min(to, a + step) : std::max(to, a - step);
    };
    int c = int(newsImages.size());
    if (currentIndex >= 0 && currentIndex < c) fade(newsImages[size_t(currentIndex)].get(), 0.f);
    if (nextIndex >= 0 && nextIndex < c) fade(newsImages[size_t(nextIndex)].get(), 1.f);
}

// ---- AutoScrolling ----

void AutoScrolling::OnEnable() {
    n = float(count - 1);
    // One page or none: no step at all (and no division by zero).
    ScrollSteps = count > 1 ? scrollsteps + 1.f / float(count - 1) : 0.f;
    if (IsAutoScroll && count > 1) Invoke<&AutoScrolling::StepForward>("StepForward", slideDelay);
}

void AutoScrolling::OnDisable() {
    CancelInvoke();
    ButtonClicked = false;
}

void AutoScrolling::Update() {
    if (!ButtonClicked) return;
    // Each frame covers a tenth of the remaining distance: from 0 to a target of 0.25 the bar goes
    // to 0.025, then 0.0475.
    if (ui::Scrollbar* s = ScrollBar.get()) s->SetValue(s->value + (k - s->value) / 10.f);
}

void AutoScrolling::StepForward() {
    // index starts at 1 and counts steps, so after four it is 5. This call then moves nothing and
    // hands over to StepBackward, which turns round the same way once index is back at 1.
    if (index > 4) {
        Invoke<&AutoScrolling::StepBackward>("StepBackward", slideDelay);
        return;
    }
    k = std::clamp(k + ScrollSteps, 0.f, 1.f);
    ButtonClicked = true;
    ++index;
    Invoke<&AutoScrolling::StepForward>("StepForward", slideDelay);
}

void AutoScrolling::StepBackward() {
    if (index < 2) {
        Invoke<&AutoScrolling::StepForward>("StepForward", slideDelay);
        return;
    }
    k = std::clamp(k - ScrollSteps, 0.f, 1.f);
    ButtonClicked = true;
    --index;
    Invoke<&AutoScrolling::StepBackward>("StepBackward", slideDelay);
}

void AutoScrolling::NextButton() {
    k = std::clamp(k + ScrollSteps, 0.f, 1.f);
    ButtonClicked = true;
}

void AutoScrolling::PreviousButton() {
    k = std::clamp(k - ScrollSteps, 0.f, 1.f);
    ButtonClicked = true;
}

void AutoScrolling::ContentDrag() {
    ButtonClicked = false;
    // The target follows the dragged bar, so the next step starts from where the player left it.
    if (ui::Scrollbar* s = ScrollBar.get()) k = std::clamp(s->value, 0.f, 1.f);
}

// ---- RandomBg ----

void RandomBg::OnEnable() {
    if (loadingBG.empty()) {
        eng::Log::Warning("RandomBg: no background sprites listed; the image is left as it is");
        return;
    }
    ui::Image* img = GetComponent<ui::Image>();
    if (!img) return;
    img->overrideSprite = loadingBG[size_t(eng::Random::Range(0, int(loadingBG.size())))];
}
