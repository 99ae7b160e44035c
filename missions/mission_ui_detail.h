#pragma once
// The mission panel of the HUD: title, icon, the counter of a counted mission, the distance to
// the current target and the mission's countdown. When the time runs out the level is flagged
// paused and the "Time Over" dialog offers a video or "End", with the HUD's 10-second decision
// countdown; "End" or the countdown's end fails the level. A finished mission hides the panel,
// counts in the handler and arms the next offer.
//
// The countdown runs on the scaled game clock. It holds while the level is paused by something
// else (the die dialog) and stops for good once the level has ended, so it never replaces the
// die dialog or fails a level twice.
#include <string>

#include <boost/describe.hpp>

#include "missions/mission_handler.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace ui { class Text; class Image; }

namespace Corventa::Mission {

class MissionUIDetail : public eng::Component {
public:
    bool isOneText = false;      // one-line layout: hides itself when its time or count is used up
    bool isMissionStart = false; // the countdown runs
    eng::Ref<ui::Text> timerText;
    eng::Ref<ui::Text> counterText;
    eng::Ref<ui::Text> distanceText;
    eng::Ref<eng::Transform> playerTransform, targetTransform;
    bool isDistance = false;
    float _distance = 0.f;
    eng::Ref<ui::Text> titleText;
    eng::Ref<ui::Image> iconImage;
    float timeDelay = 0.f;   // game clock when the countdown began
    float currentTime = 0.f; // seconds left
    float totalTime = 0.f;
    bool isTimeOver = false; // the time ran out: progress no longer counts

    void StartMission(const MissionDetail& detail);
    void UpdateMission(const MissionDetail& detail);
    void ShowTime(float timeSec);
    void ShowCounter(int currentNo, int maxNo);
    void ShowDistance();
    void ShowTitle(const std::string& title);
    void SetIcon(Sprite* iconSprite);
    void StartTime(float totalTime);
    // One frame of the countdown; true when the countdown is over (time up or level ended).
    bool Timer();
    void TimeEnd();
    void TimeEnds();
    void EndMission();
    void WatchVideo();
    void Hide();

    void OnDisable() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(MissionUIDetail, (eng::Component),
                         (isOneText, isMissionStart, timerText, counterText, distanceText, playerTransform,
                          targetTransform, isDistance, _distance, titleText, iconImage, timeDelay, currentTime,
                          totalTime, isTimeOver, EndMission, WatchVideo),
                         (), ())

private:
    eng::Routine Countdown();
    void RemoveHandlers();
    eng::RoutineHandle countdown_;
    float lastClock_ = 0.f;
    bool dialogHandlers_ = false;
    bool timerHandler_ = false;
};

}  // namespace Corventa::Mission
