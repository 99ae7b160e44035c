#pragma once
// Self-running widgets of the menu and loading screens.
//  * NewsFeed: every 10 s shows the next news text and cross-fades to the next image (1 s,
//    unscaled). With fewer than two items there is nothing to cycle: item 0 stays shown.
//  * AutoScrolling: pages a scroll bar back and forth (4 steps forward, 4 back, one extra
//    slideDelay at each end), with next/previous buttons and drag. One page (or none) has
//    nothing to scroll. Its delayed steps are cancelled when it is hidden, so showing it again
//    starts one chain, never a second one beside the first.
//  * RandomBg: a random background sprite each time it is shown (none listed: left as it is).
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

class NewsFeed : public eng::Component {
public:
    bool startfading = false;
    std::vector<eng::Ref<ui::Image>> newsImages;
    std::vector<eng::Ref<ui::Text>> newsText;
    int32_t currentIndex = 0, nextIndex = 1;

    // Items cycled: the shorter list when both are set, else the one that is.
    int Count() const;
    void OnEnable() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(NewsFeed, (eng::Component), (newsImages, newsText), (), ())

private:
    eng::Routine Cycle();
    void ShowText(int index);
};

class AutoScrolling : public eng::Component {
public:
    int32_t index = 1;
    float k = 0.f;
    bool ButtonClicked = false;
    float n = 0.f;
    float ScrollSteps = 0.f;
    eng::Ref<ui::Scrollbar> ScrollBar;
    int32_t count = 0;
    bool IsAutoScroll = false;
    float scrollsteps = 0.f;
    float slideDelay = 2.f;

    void NextButton();
    void PreviousButton();
    void ContentDrag();
    void StepForward();
    void StepBackward();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(AutoScrolling, (eng::Component),
                         (ScrollBar, count, IsAutoScroll, scrollsteps, slideDelay, NextButton, PreviousButton, ContentDrag),
                         (), ())
};

class RandomBg : public eng::Component {
public:
    std::vector<ui::Sprite*> loadingBG;
    void OnEnable() override;
    BOOST_DESCRIBE_CLASS(RandomBg, (eng::Component), (loadingBG), (), ())
};
