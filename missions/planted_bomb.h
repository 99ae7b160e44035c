#pragma once
// A live bomb: the one the player plants, a mission bomb armed when its defuse mission starts,
// or an enemy bomb that arms itself whenever it is shown. An armed bomb shows its digits, counts
// down with a beep every few seconds (a faster beep in the last 6 seconds) on the HUD timer or on
// its own reminder, and blows up at zero: the blast effect appears and the bomb goes (the blast
// hurts nobody). A player with a defuse kit standing at an armed bomb gets the HUD's defuse
// button; holding it the defuse time defuses that bomb (the last one entered) and reports one
// BombDefuse to the mission handler. Re-arming a bomb makes it live again, defused or not.
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace eng { class Prefab; class Collider; }
namespace audio { class AudioSource; class AudioClip; }
namespace render { class TextMesh3D; }

namespace Corventa::Bomb {

inline constexpr const char* kMissionBombDigits = "235491258";
inline constexpr const char* kEnemyBombDigits = "2354912584";

class PlantedBombBehaviour : public eng::Component {
public:
    bool isPlanted = false;  // armed: can be defused
    bool isDefuse = false;   // defused: ignores the player
    eng::Prefab* blastEffect = nullptr;
    eng::Ref<eng::GameObject> blastIndicator;  // shown while armed
    eng::Ref<render::TextMesh3D> showDigit;
    eng::Ref<render::TextMesh3D> reminderText;  // the time left at the bomb, when canvasTime is off
    eng::Ref<audio::AudioSource> audioSource;
    audio::AudioClip* beepSound = nullptr;
    audio::AudioClip* fastBeepSound = nullptr;
    int32_t hitMask = -1;   // layers the blast looks at
    float hitRadius = 5.f;  // world units
    float bombExplosionTime = 15.f;  // seconds
    bool IsEnemyBomb = false;
    bool hasDefuseKit = false;
    bool canvasTime = true;  // the time left shows on the HUD timer
    float currentTime = 0.f;
    float subtractionTime = 0.f;
    float reminderTime = 0.f;
    float defuseTime = 0.f;  // seconds the defuse button is held; 0 for the player's own bomb
    float tempTime = 0.f;    // next beep (game clock)
    float intervalTime = 3.f;
    bool isBlown = false;    // went off

    void SetDetail(const std::string& bombDigits, float blastTime, eng::Vec3 showPoint, bool canvasTime);
    void PlantingMission(float explosionTime);
    void ShowButton(bool isActive);
    void DefuseBomb();
    void YesButtonCall();
    void WatchVideo();
    bool IsEnd();
    void BlastBomb();

    void OnEnable() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(PlantedBombBehaviour, (eng::Component),
                         (isPlanted, isDefuse, blastEffect, blastIndicator, showDigit, reminderText, audioSource,
                          beepSound, fastBeepSound, hitMask, hitRadius, bombExplosionTime, IsEnemyBomb, hasDefuseKit,
                          canvasTime, currentTime, subtractionTime, reminderTime, defuseTime, tempTime, intervalTime,
                          isBlown, DefuseBomb, BlastBomb),
                         (), ())

private:
    eng::Routine Countdown();
    void DropHandlers();
    eng::RoutineHandle countdown_;
    bool defuseHandler_ = false, dialogHandlers_ = false;
    std::vector<eng::Collider*> hits_;
};

// The blast effect: goes after LifeTimeObject seconds, playing one of its sounds where it is.
class BombDestroyer : public eng::Component {
public:
    std::vector<audio::AudioClip*> Sounds;
    float LifeTimeObject = 2.f;
    void Start() override;
    BOOST_DESCRIBE_CLASS(BombDestroyer, (eng::Component), (Sounds, LifeTimeObject), (), ())
};

}  // namespace Corventa::Bomb
