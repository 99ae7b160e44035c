#pragma once
// The enumerations shared across the game. Numbers are fixed, gaps included: authored content
// (item lists, drop lists, pools, mini-map tables, sound tables, statistic and achievement lists)
// refers to kinds by number, so never renumber. Names are described so that JSON and texts use
// them exactly as spelled here (eng::EnumName(v)).
//
// A few kinds belong to one class in their meaning (the sound player's slots, an enemy weapon's
// kind, an enemy's state); they live here at namespace scope and the owning class aliases them:
//   RfpsSoundController::SoundType = Corventa::Controller::SoundType
//   AI::Weapon::WeaponType        = Corventa::AI::WeaponType
//   AI::AI::State / Behaviour     = Corventa::AI::State / Behaviour
//   SkyDiver::SkyDiver::States    = Corventa::SkyDiver::States
//   Inventory::PickUpItem::ModelType = Corventa::Inventory::ModelType
#include <cstdint>

#include <boost/describe/enum.hpp>

namespace Corventa::Generic {

// The player's camera mode.
enum class GameType : int32_t { FPS = 0, TPS = 1 };
BOOST_DESCRIBE_ENUM(GameType, FPS, TPS)

enum class InputType : int32_t { Mobile = 0, Computer = 1 };
BOOST_DESCRIBE_ENUM(InputType, Mobile, Computer)

enum class PathType : int32_t { Cover = 0, Free = 1 };
BOOST_DESCRIBE_ENUM(PathType, Cover, Free)

// The cover position held on the cover path.
enum class Cover : int32_t { None = 0, Left = 1, Right = 2, Middle = 3 };
BOOST_DESCRIBE_ENUM(Cover, None, Left, Right, Middle)

// The cover-path movement machine.
enum class PlayerState : int32_t {
    Idle = 0, Run = 1, Slide = 2, Cover = 3, Aiming = 4, Shoot = 5, Next = 6, Left = 7, Right = 8, Middle = 9
};
BOOST_DESCRIBE_ENUM(PlayerState, Idle, Run, Slide, Cover, Aiming, Shoot, Next, Left, Right, Middle)

enum class InventoryGroup : int32_t { Weapon = 0, Kits = 1, Equipment = 2, Survival = 3, MeleeWeapon = 4, Explosives = 5 };
BOOST_DESCRIBE_ENUM(InventoryGroup, Weapon, Kits, Equipment, Survival, MeleeWeapon, Explosives)

// Item kinds. Not contiguous: 20, 25, 30..52, 56..62, 100.
enum class InventoryType : int32_t {
    RPG_7 = 20,
    Knife = 25,
    BoxerPant = 30, Wig = 31, Cap = 32, Helmet = 33, Glasses = 34, Mask = 35, Pant = 36, Trouser = 37,
    Shirt = 38, Jacket = 39, Bag = 40, Sandals = 41, Boots = 42, Sneakers = 43,
    Drinks = 44, Foods = 45, FlashLight = 46, Shield = 47, Armor = 48, DefuseKit = 49, LockKey = 50,
    Health = 51, HE_Grenade = 52,
    M1911 = 56, ShotGun = 57, MP5 = 58, Ak47 = 59, M4 = 60, Sniper = 61,
    Bomb = 62,
    None = 100
};
BOOST_DESCRIBE_ENUM(InventoryType, RPG_7, Knife, BoxerPant, Wig, Cap, Helmet, Glasses, Mask, Pant, Trouser,
                    Shirt, Jacket, Bag, Sandals, Boots, Sneakers, Drinks, Foods, FlashLight, Shield, Armor,
                    DefuseKit, LockKey, Health, HE_Grenade, M1911, ShotGun, MP5, Ak47, M4, Sniper, Bomb, None)

enum class WeaponGroup : int32_t { Pistol = 0, SMG = 1, Rifle = 2, ShotGun = 3, Special = 4, Classics = 5, Heavy = 6, None = 7 };
BOOST_DESCRIBE_ENUM(WeaponGroup, Pistol, SMG, Rifle, ShotGun, Special, Classics, Heavy, None)

}  // namespace Corventa::Generic

namespace Corventa::Mission {
enum class MissionType : int32_t { None = 0, BombPlant = 1, BombDefuse = 2, SniperEnemy = 3, HostageRescue = 4 };
BOOST_DESCRIBE_ENUM(MissionType, None, BombPlant, BombDefuse, SniperEnemy, HostageRescue)
}  // namespace Corventa::Mission

namespace Corventa::AI {

enum class PoolObjectType : int32_t { Bullet = 0, Grenade = 1, ExplosionParticle = 2, PickUpItem = 3, EnemyRagdoll = 4, Enemy = 5 };
BOOST_DESCRIBE_ENUM(PoolObjectType, Bullet, Grenade, ExplosionParticle, PickUpItem, EnemyRagdoll, Enemy)

// An enemy weapon's kind (Weapon::WeaponType).
enum class WeaponType : int32_t { Knife = 0, Grenade = 1, Pistol = 2, Shotgun = 3, MP5 = 4, AK47 = 5, M4 = 6, Sniper = 7, RPG = 8 };
BOOST_DESCRIBE_ENUM(WeaponType, Knife, Grenade, Pistol, Shotgun, MP5, AK47, M4, Sniper, RPG)

enum class BodyPart : int32_t { None = 0, Head = 1, Leg = 2, Body = 3 };
BOOST_DESCRIBE_ENUM(BodyPart, None, Head, Leg, Body)

// An enemy's state (AI::State). `PETROL` is the patrolling state's name.
enum class State : int32_t {
    None = 0, IDLE = 1, WALK = 2, CHASE = 3, PETROL = 4, FIRE = 5, RELOAD = 6, AIM = 7, COVER = 8,
    ALERT = 9, SWITCH_WEAPON = 10, GRENADE = 11, STANDING = 12, Death = 13
};
BOOST_DESCRIBE_ENUM(State, None, IDLE, WALK, CHASE, PETROL, FIRE, RELOAD, AIM, COVER, ALERT, SWITCH_WEAPON,
                    GRENADE, STANDING, Death)

// An enemy's fighting style (AI::Behaviour).
enum class Behaviour : int32_t { StationaryAttack = 0, AggressiveAttack = 1, CoverAttack = 2 };
BOOST_DESCRIBE_ENUM(Behaviour, StationaryAttack, AggressiveAttack, CoverAttack)

}  // namespace Corventa::AI

namespace Corventa::MiniMap {
// Mini-map marker kinds. Gaps: 4..19, 21..49, 54..69 name no kind.
enum class MM_ItemType : int32_t {
    Enemy = 0, Player = 1, AirPlane = 2, SkyDiver = 3,
    Sniper = 20,
    BombPlantingPoint = 50, BombDefuse = 51, Hostages = 52, SniperEnemy = 53,
    PickUp = 70, Weapon = 71, Survival = 72, OutFits = 73, Equipment = 74, Melee = 75, Explosive = 76
};
BOOST_DESCRIBE_ENUM(MM_ItemType, Enemy, Player, AirPlane, SkyDiver, Sniper, BombPlantingPoint, BombDefuse,
                    Hostages, SniperEnemy, PickUp, Weapon, Survival, OutFits, Equipment, Melee, Explosive)
}  // namespace Corventa::MiniMap

namespace Corventa::Statistics {
// Statistic kinds. Shares 0..3 with Achievements::Type but differs at 4.
enum class Type : int32_t { EnemyKill = 0, BombPlant = 1, BombDefuse = 2, RescueMission = 3, SurvivalTime = 4 };
BOOST_DESCRIBE_ENUM(Type, EnemyKill, BombPlant, BombDefuse, RescueMission, SurvivalTime)

enum class TextType : int32_t { None = 0, String = 1, Time = 2 };
BOOST_DESCRIBE_ENUM(TextType, None, String, Time)
}  // namespace Corventa::Statistics

namespace Corventa::Achievements {
enum class Type : int32_t { EnemyKill = 0, BombPlant = 1, BombDefuse = 2, RescueMission = 3, SniperEnemy = 4 };
BOOST_DESCRIBE_ENUM(Type, EnemyKill, BombPlant, BombDefuse, RescueMission, SniperEnemy)
}  // namespace Corventa::Achievements

namespace Corventa::Controller {
// Slots of the shared sound player's clip table (RfpsSoundController::SoundType).
enum class SoundType : int32_t {
    MainMenu = 0, GamePlay = 1, AirCraftSiren = 2, Click = 3, RocketFire = 4, Cover = 5, Next = 6,
    RandomFire = 7, Slide = 8, Jump = 9, Warning = 10, LevelComplete = 11, LevelFail = 12, StartFireOfficer = 13
};
BOOST_DESCRIBE_ENUM(SoundType, MainMenu, GamePlay, AirCraftSiren, Click, RocketFire, Cover, Next, RandomFire,
                    Slide, Jump, Warning, LevelComplete, LevelFail, StartFireOfficer)
}  // namespace Corventa::Controller

namespace Corventa::Inventory {
// Which model a world pickup shows (PickUpItem::ModelType).
enum class ModelType : int32_t { Box = 0, Bag = 1, MysteryBox = 2, Weapon = 3 };
BOOST_DESCRIBE_ENUM(ModelType, Box, Bag, MysteryBox, Weapon)
}  // namespace Corventa::Inventory

namespace Corventa::SkyDiver {
// The sky diver's phase (SkyDiver::States).
enum class States : int32_t { Idle = 0, Jump = 1, FreeFall = 2, OpenParachute = 3, Parachute = 4, Ground = 5, Stop = 6 };
BOOST_DESCRIBE_ENUM(States, Idle, Jump, FreeFall, OpenParachute, Parachute, Ground, Stop)
}  // namespace Corventa::SkyDiver

// The graphics quality chosen in the settings.
enum class GraphicsSettings : int32_t { Low = 0, Medium = 1, High = 2 };
BOOST_DESCRIBE_ENUM(GraphicsSettings, Low, Medium, High)
