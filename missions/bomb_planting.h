#pragma once
// Bomb planting. A planting point offers the HUD's action button to a player who carries a bomb;
// pressing it fades into the planting scene: the player's body and the HUD are hidden (only their
// drawing: everything they run goes on), the kneeling planter takes the player's place, and the
// planting screen shows the plant button, a progress bar and a percentage. Holding the button
// fills the progress by 0.1 per frame; letting go resets it. When it is full the planter throws,
// a live bomb is made and armed (which reports the plant), the point goes, and a second fade
// returns to play.
//
// The player's contact is the point's own trigger. Overlapping points: the one the player entered
// last owns the action button and its press. Without a bomb the "Don't have Bomb" dialog opens
// once per entry; "OK" closes it.
#include <string>

#include <boost/describe.hpp>

#include "core/sprite.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace eng { class Prefab; class Collider; }
namespace ui { class Image; class Text; }
namespace anim { class Animator; }
namespace audio { class AudioSource; class AudioClip; }
namespace render { class TextMesh3D; }

namespace Corventa::Bomb {

class PlantedBombBehaviour;
class BombPlantingController;

class BombPlantingPoint : public eng::Component {
public:
    Sprite* buttonSprite = nullptr;  // the action button's icon (the level data's planting icon)
    bool hasBomb = false;            // the last bomb test
    bool isPlantedHere = false;      // a bomb was planted here: the point is done

    void ShowButton(bool isActive);
    void OnButtonClick();
    void FadeCallBack();
    void WatchVideo();
    void OkButton();

    void Start() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;
    void OnDisable() override;
    void OnDestroy() override;

    BOOST_DESCRIBE_CLASS(BombPlantingPoint, (eng::Component), (buttonSprite, hasBomb, isPlantedHere, OnButtonClick),
                         (), ())

private:
    void Unsubscribe();
    bool clickHandler_ = false, fadeHandler_ = false, dialogHandlers_ = false;
};

// Turns the planting animation's key presses into the digits on the planter's bomb.
class AnimationEventsReceiver : public eng::Component {
public:
    audio::AudioClip* buttonPressSound = nullptr;
    eng::Ref<audio::AudioSource> audioSource;
    eng::Ref<render::TextMesh3D> showDigit;
    int32_t number = 0;
    std::string numberString;

    void BombButtonPress();
    void SetEmptyString();
    const std::string& GetBombPlantedString() const { return numberString; }

    void OnEnable() override { SetEmptyString(); }

    BOOST_DESCRIBE_CLASS(AnimationEventsReceiver, (eng::Component),
                         (buttonPressSound, audioSource, showDigit, number, numberString, BombButtonPress, SetEmptyString),
                         (), ())
};

// The planting screen: the plant button (press and release), progress and the return fade.
class BombPlantingUI : public eng::Component {
public:
    eng::Ref<eng::GameObject> plantButton;
    eng::Ref<eng::GameObject> progressBar;
    eng::Ref<ui::Image> filler;
    eng::Ref<ui::Text> percentage;
    eng::Ref<ui::Image> fadeImage;
    float fadeSpeed = 1.f;  // seconds per fade
    eng::Color fadeColor{0, 0, 0, 1};
    float fadeDelay = 0.f;  // seconds covered

    void OnPlantingButtonClick(bool isPlanting);
    void PlantPressed() { OnPlantingButtonClick(true); }
    void PlantReleased() { OnPlantingButtonClick(false); }
    void ShowUI(bool isTrue);
    void ShowProgress(float current, float total);
    void Fade();
    void FadeOject();

    BOOST_DESCRIBE_CLASS(BombPlantingUI, (eng::Component),
                         (plantButton, progressBar, filler, percentage, fadeImage, fadeSpeed, fadeColor, fadeDelay,
                          PlantPressed, PlantReleased),
                         (), ())

private:
    eng::Routine FadeRoutine();
    void SetAlpha(float a);
    eng::RoutineHandle fade_;
};

class BombPlantingController : public eng::Component {
public:
    static inline eng::Ref<BombPlantingController> _instance;
    bool hasBomb = false;
    eng::Ref<BombPlantingUI> ui;
    eng::Ref<AnimationEventsReceiver> eventsReceiver;
    eng::Ref<eng::GameObject> animatedModel;
    eng::Prefab* blastBombPrefab = nullptr;
    eng::Ref<eng::Transform> bombInstantiatePoint;
    eng::Ref<eng::GameObject> mainPlayer;  // the player's body (the hub's player when unset)
    eng::Ref<eng::Transform> player;
    float pantingTime = 5.f;        // progress units (0.1 per held frame)
    float bombExplosionTime = 15.f; // seconds
    bool isProgressCompleted = true;
    eng::Ref<eng::GameObject> mainPlayerHud;  // optional: hidden with the HUD's services too
    eng::Ref<PlantedBombBehaviour> bombController;
    float currentTime = 0.f;
    eng::Ref<anim::Animator> anim;
    bool isPlant = false;
    eng::Ref<BombPlantingPoint> plantedPoint;
    bool inScene = false;  // the planting scene is up

    static BombPlantingController* Instance();
    void Settings(bool isActive);
    void ShowBomb(BombPlantingPoint* currentPoint);
    void StartBombPlanting(bool isStartPlant);

    void Awake() override;
    // Leaves the planting scene when the level pauses under it (death, time over, the end), so
    // the dialogs and panels of the HUD are seen.
    void Update() override;

    BOOST_DESCRIBE_CLASS(BombPlantingController, (eng::Component),
                         (hasBomb, ui, eventsReceiver, animatedModel, blastBombPrefab, bombInstantiatePoint, mainPlayer,
                          player, pantingTime, bombExplosionTime, isProgressCompleted, mainPlayerHud, bombController,
                          currentTime, isPlant, plantedPoint, inScene),
                         (), ())

private:
    eng::Routine Planting();
    void SetPlayerShown(bool shown);
    eng::RoutineHandle planting_;
};

}  // namespace Corventa::Bomb
