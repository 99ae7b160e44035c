#pragma once
// The gameplay hub: one per gameplay scene. Level components register themselves here when
// they are created, enabled or started, find each other through it, and report the end of the
// level to it. Reach it with GameController::Instance(); look it up on each use.
#include "core/enums.h"
#include "core/game_data.h"
#include "core/main_menu_manager.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

class FPSPlayer;
class InputControl;
class CameraHandler;
class UI_Aim;
class RFPSUIController;
namespace Corventa::Waves { class WavesHandler; }
namespace Corventa::Mission { class MissionHandler; }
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
    eng::Ref<Mission::MissionHandler> missionHandler;  // set by the mission handler on creation
    eng::Ref<Inventory::PlayerInventoryAction> ivAction;  // first one enabled
    Controller::GameData* gameData = nullptr;   // the level data asset (authored)
    MainMenuManager* menuManager = nullptr;     // the player profile asset (authored)
    bool IsPaused = false;  // level over, die dialog or time-out dialog up
    int32_t maxLevelEnemies = 0;  // kills that complete the level (set by the start briefing)

    // The remembered hub while alive, else the first one in the loaded scene.
    static GameController* Instance() { return eng::FindInstance(_instance); }

    bool isLevelEnded = false;  // failed or completed; a level ends once

    // End of the level. Each ends the level once: a later call of either is ignored, so the
    // survival time is recorded once.
    void OnGameFailed();
    void OnGameCompleted();
    bool levelEnded() const { return isLevelEnded; }
    // Whole seconds of game clock since the hub was created.
    int SurvivalSeconds() const;

    void OnNextCover();
    // Flips the camera mode and the rig's third-person flag.
    void ChangePlayerState();
    // Switches the player's weapon set to `weaponIndex` (0..8) with `ammo` truncated.
    void ChangeWeapon(int weaponIndex, float ammo);
    void OnGameStart() {}

    void Awake() override;

    BOOST_DESCRIBE_CLASS(GameController, (eng::Component),
                         (FPSMAIN, playerHead, inputControl, fpsPlayer, playerCharacter, cameraHandler,
                          mainCamera, gameType, pathType, inputType, iv_Type, uiAim, testGame, level,
                          survivalTime, gameData, menuManager, IsPaused, maxLevelEnemies, isLevelEnded, OnGameFailed,
                          OnGameCompleted, OnNextCover, ChangePlayerState, ChangeWeapon),
                         (), ())

private:
    void RecordSurvivalTime();
};

}  // namespace Corventa
