#pragma once
// The gameplay hub: one per gameplay scene. Level components register themselves here when
// they are created, enabled or started, find each other through it, and report the end of the
// level to it. Reach it with GameController::Instance(); look it up on each use.
#include <vector>

#include "core/enums.h"
#include "core/game_data.h"
#include "core/hud_services.h"
#include "core/interfaces.h"
#include "core/level_data.h"
#include "core/mission_report.h"
#include "core/player_profile.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

class FPSPlayer;
class InputControl;
class CameraHandler;
class UI_Aim;
class RFPSUIController;
namespace Corventa::Waves { class WavesHandler; }
namespace Corventa::Inventory { class PlayerInventoryAction; }
namespace character { class CharacterModel; }

namespace Corventa {

class GameController : public eng::Component {
public:
    static inline eng::Ref<GameController> _instance;

    eng::Ref<eng::GameObject> FPSMAIN;          // the player's root object (authored)
    eng::Ref<eng::Transform> playerHead;        // set by the character model at its start
    eng::Ref<InputControl> inputControl;        // authored
    eng::Ref<FPSPlayer> fpsPlayer;              // set by FPSPlayer on creation
    eng::Ref<character::CharacterModel> playerCharacter;  // set by the character model at its start
    eng::Ref<CameraHandler> cameraHandler;      // set by CameraHandler at its start
    eng::Ref<eng::GameObject> mainCamera;       // the object carrying the camera rig (authored)
    Generic::GameType gameType = Generic::GameType::TPS;
    Generic::PathType pathType = Generic::PathType::Free;
    Generic::InputType inputType = Generic::InputType::Mobile;
    Generic::InventoryType iv_Type = Generic::InventoryType::None;
    eng::Ref<UI_Aim> uiAim;                     // set by the aim area on creation
    eng::Ref<RFPSUIController> uiController;    // set by the HUD on creation
    bool testGame = false;
    int32_t level = 1;
    float survivalTime = 0.f;                   // game clock when the hub was created, seconds
    eng::Ref<eng::Component> miniMap;           // set by the mini map on creation
    eng::Ref<Waves::WavesHandler> wavesHandler;  // set when the wave controller is enabled
    eng::Ref<eng::Component> missionHandler;    // set by the mission handler on creation
    eng::Ref<Inventory::PlayerInventoryAction> ivAction;  // first one enabled
    Controller::GameData* gameData = nullptr;   // the level data asset (authored)
    MainMenuManager* menuManager = nullptr;     // the player profile asset (authored)
    bool IsPaused = false;  // level over, die dialog or time-out dialog up
    int32_t maxLevelEnemies = 0;  // kills that complete the level (set by the start briefing)
    // The start briefing is up: the fight waits for its START (no wave spawns, no enemy fire, no
    // survival needs). Set and cleared by the briefing; false in scenes without one.
    bool fightHeld = false;
    // True while a hub holds the fight; false with no hub.
    static bool FightHeld() {
        GameController* hub = Instance();
        return hub && hub->fightHeld;
    }

    // The remembered hub while alive, else the first one in the loaded scene.
    static GameController* Instance() { return eng::FindInstance(_instance); }

    bool isLevelEnded = false;  // failed or completed; a level ends once
    // The campaign level being played (set by the level loader); null in scenes without one.
    const LevelData* levelData = nullptr;
    eng::Ref<eng::Component> hudServices;       // set by the HUD on creation
    // The kinds of the missions completed in this level, in order (the mission handler adds).
    std::vector<Mission::MissionType> completedMissions;

    // The level's mission controller, or null.
    IMissionReport* Missions() const { return As<IMissionReport>(missionHandler); }
    // The HUD's services, or null.
    IHudServices* Hud() const { return dynamic_cast<IHudServices*>(hudServices.get()); }
    // The loaded level's HUD services and level data, through its hub; null without either.
    static IHudServices* LevelHud() {
        GameController* hub = Instance();
        return hub ? hub->Hud() : nullptr;
    }
    static Controller::GameData* LevelGameData() {
        GameController* hub = Instance();
        return hub ? hub->gameData : nullptr;
    }
    // The player's transform (null before the player exists) and the waves handler's object
    // (null in levels without waves), for parts that only need where and whether.
    eng::Transform* PlayerTransform() const;
    eng::GameObject* WavesObject() const;
    // The kind of the level being played (Waves in scenes without a campaign level).
    LevelKind levelKind() const { return levelData ? levelData->kind : LevelKind::Waves; }

    // End of the level. Each ends the level once: a later call of either is ignored, so the
    // survival time is recorded once.
    void OnGameFailed();
    void OnGameCompleted();
    bool levelEnded() const { return isLevelEnded; }
    // Whole seconds of game clock since the hub was created.
    int SurvivalSeconds() const;

    void OnNextCover();
    // Play begins (the briefing's START): a Cover level starts the player's cover path.
    void OnPlayBegan();
    // Enemies of the level still alive (active objects with an enemy mini-map marker).
    int LivingEnemies() const;
    // Flips the camera mode and the rig's third-person flag.
    void ChangePlayerState();
    // Switches the player's weapon set to `weaponIndex` (0..8) with `ammo` truncated.
    void ChangeWeapon(int weaponIndex, float ammo);
    void OnGameStart() {}

    void Awake() override;

    BOOST_DESCRIBE_CLASS(GameController, (eng::Component),
                         (FPSMAIN, playerHead, inputControl, fpsPlayer, playerCharacter, cameraHandler,
                          mainCamera, gameType, pathType, inputType, iv_Type, uiAim, testGame, level,
                          survivalTime, gameData, menuManager, IsPaused, maxLevelEnemies, fightHeld, isLevelEnded,
                          OnGameFailed, OnGameCompleted, OnNextCover, OnPlayBegan, ChangePlayerState, ChangeWeapon),
                         (), ())

private:
    void RecordSurvivalTime();
};

}  // namespace Corventa
