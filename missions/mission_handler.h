#pragma once
// The mission controller of a level. Some time after the level starts (and after every finished
// or declined mission) it offers the nearest unfinished mission that is not too close, starts it
// on "Start", counts the progress other parts report (UpdateMission), and on completion pays the
// statistics and achievements once, hides the mission panel and arms the next offer. While a
// mission runs the level's waves are off and the default pickups shown; between missions the
// reverse. In a missions level of the campaign the level is completed when every mission is.
//
// The offer waits on the scaled game clock and is shown only while the level is still playing
// (not ended, no die or time-over dialog). Counted missions guide the player to the nearest target
// that is still to do (a point not planted, a bomb not defused, a sniper alive, a hostage held).
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "core/enums.h"
#include "core/mission_report.h"
#include "core/sprite.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace Corventa::Mission {

class MissionUIDetail;

// What the panel is given on a start or a progress event; a new record each time.
struct MissionDetail {
    float missionTime = 30.f;  // seconds
    std::string missionTitle = "Mission 1";
    bool isIncremented = false;
    int maxNumber = 1;
    int minNumber = 1;  // the progress so far
    Sprite* iconSprite = nullptr;
    eng::Transform* targetObject = nullptr;
};

// One mission of the level (a record edited in the layout). The kinds below add their targets.
struct Mission {
    std::string name = "Bomb";
    MissionType type = MissionType::None;
    float missionTime = 30.f;  // seconds
    int32_t maxValue = 1;      // progress events a counted mission needs
    int32_t currentValue = 0;  // progress events counted
    bool isMissionCompleted = false;
    bool isIncremented = false;  // counted: needs maxValue events and shows a counter
    // Where the guide measures from (the player); set by the handler.
    eng::Ref<eng::Transform> guideFrom;

    virtual ~Mission() = default;
    // One progress event; the base counts and completes.
    virtual void UpadteMission();
    // Prepares the mission when it is accepted.
    virtual void SetMission() { currentValue = 0; }
    // The target the player is guided to: the nearest one still to do, or null.
    virtual eng::Transform* getTarget() const { return nullptr; }
    // Whether this progress event completes the mission.
    bool IsCompletingStep() const { return !isIncremented || currentValue + 1 >= maxValue; }

    BOOST_DESCRIBE_CLASS(Mission, (), (name, type, missionTime, maxValue, currentValue, isMissionCompleted, isIncremented),
                         (), ())

protected:
    // The nearest present target that `todo` accepts, measured from guideFrom (list order when
    // there is no player).
    eng::Transform* Nearest(const std::vector<eng::Ref<eng::GameObject>>& list,
                            bool (*todo)(eng::GameObject*)) const;
};

struct BombPlant : Mission {
    std::vector<eng::Ref<eng::GameObject>> bombPlantingSpot;
    void Set() { type = MissionType::BombPlant; name = "Bomb Plant Mission"; }
    void UpadteMission() override;
    void SetMission() override;
    eng::Transform* getTarget() const override;
    BOOST_DESCRIBE_CLASS(BombPlant, (Mission), (bombPlantingSpot), (), ())
};

struct BombDefuse : Mission {
    std::vector<eng::Ref<eng::GameObject>> bombDefuseSpot;
    void Set() { type = MissionType::BombDefuse; name = "Bomb Defuse Mission"; }
    void UpadteMission() override;
    void SetMission() override;
    eng::Transform* getTarget() const override;
    BOOST_DESCRIBE_CLASS(BombDefuse, (Mission), (bombDefuseSpot), (), ())
};

struct SniperEnemy : Mission {
    std::vector<eng::Ref<eng::GameObject>> sniperObjects;  // a dead sniper's entry reads empty
    void Set() { type = MissionType::SniperEnemy; name = "Sniper Enemy"; }
    void UpadteMission() override;
    void SetMission() override;
    eng::Transform* getTarget() const override;
    BOOST_DESCRIBE_CLASS(SniperEnemy, (Mission), (sniperObjects), (), ())
};

struct Rescue : Mission {
    std::vector<eng::Ref<eng::GameObject>> hostageRescues;
    void Set() { type = MissionType::HostageRescue; name = "Rescue Mission"; }
    void UpadteMission() override;
    void SetMission() override;
    eng::Transform* getTarget() const override;
    BOOST_DESCRIBE_CLASS(Rescue, (Mission), (hostageRescues), (), ())
};

class MissionHandler : public eng::Component, public IMissionReport {
public:
    bool hasMission = false;  // an accepted mission runs
    eng::Ref<MissionUIDetail> missionDetail;  // the HUD's mission panel; found at start when unset
    float nextMissionTime = 100.f;  // seconds before each offer
    bool isCounterStart = false;    // the offer routine runs
    eng::Ref<eng::GameObject> defaultPickups;
    static inline eng::Ref<MissionHandler> _instance;
    Mission* currentMission = nullptr;  // last offered; the placeholder before the first offer
    std::vector<BombPlant> PlantingMission;
    std::vector<BombDefuse> DefusingMission;
    std::vector<SniperEnemy> sniperMissions;
    std::vector<Rescue> rescueMission;
    std::vector<Mission*> totalMission;  // the same records, in kind order
    eng::Ref<eng::Transform> myPlayer;
    int32_t maxCount = 0;
    int32_t completedCount = 0;  // raised by the panel (or by the handler when there is none)
    float minMissionDist = 120.f;  // an offer must be farther than this (world units)
    Mission placeholder;           // the current mission before the first offer (kind None)

    static MissionHandler* Instance();

    // IMissionReport
    MissionType CurrentMissionType() const override { return currentMission ? currentMission->type : MissionType::None; }
    void UpdateMission(MissionType type) override;
    void StartCounter() override;

    void StartMission();
    void NoButtonClick();
    void DefaultPickUps(bool isTrue);
    Mission* getRandomMission();
    static int getMissionIndex(int current) { return current < 4 ? current + 1 : 1; }
    // The panel (or the handler) counts a finished mission; the level may be complete then.
    void MissionFinished();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(MissionHandler, (eng::Component),
                         (hasMission, missionDetail, nextMissionTime, isCounterStart, defaultPickups, PlantingMission,
                          DefusingMission, sniperMissions, rescueMission, myPlayer, maxCount, completedCount,
                          minMissionDist, StartCounter, StartMission, NoButtonClick),
                         (), ())

private:
    eng::Routine _StartCounter();
    void RemoveDialogHandlers();
    bool LevelPlaying() const;
    MissionDetail Detail() const;
    bool dialogHandlers_ = false;
};

}  // namespace Corventa::Mission
