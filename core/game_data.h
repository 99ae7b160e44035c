#pragma once
// The level data shared by every scene that names it ("GameData", content/assets/GameData.json):
// bomb, defuse-kit and key counters, mission and door icons, the mini-map marker table. The bomb
// and key counters belong to the level being played: StartLevel resets them when a level starts.
// Defuse kits are inventory items and stay with the player from level to level.
#include <string>
#include <vector>

#include "core/enums.h"
#include "core/sprite.h"
#include "platform/engine/assets.h"
#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace Corventa::Controller {

struct Data {
    bool hasLockKey = false;  // the player holds the level's key
    int32_t hasBomb = 0;      // bombs held (may go below zero: UsedBomb does not check)
    int32_t hasDefuseKit = 0;
    float defuseTime = 10.f;  // seconds
    Sprite* bombPlantingIcon = nullptr;
    Sprite* bombDefusingIcon = nullptr;
    Sprite* doorOpenIcon = nullptr;
    Sprite* doorCloseIcon = nullptr;
    BOOST_DESCRIBE_CLASS(Data, (), (hasLockKey, hasBomb, hasDefuseKit, defuseTime, bombPlantingIcon,
                                     bombDefusingIcon, doorOpenIcon, doorCloseIcon), (), ())
};

// Marker settings of one mini-map kind.
struct MM_Item {
    std::string name;  // the text of Type, set when the table loads
    MiniMap::MM_ItemType Type = MiniMap::MM_ItemType::Enemy;
    eng::Prefab* GraphicPrefab = nullptr;  // marker template object
    Sprite* Icon = nullptr;
    float Size = 20.f;
    eng::Color IconColor{1, 1, 1, 1};
    std::string Info;
    BOOST_DESCRIBE_CLASS(MM_Item, (), (name, Type, GraphicPrefab, Icon, Size, IconColor, Info), (), ())
};

struct MinMapData {
    float height = 100.f;  // mini-map camera height, metres
    std::vector<MM_Item> mm_Items;
    BOOST_DESCRIBE_CLASS(MinMapData, (), (height, mm_Items), (), ())
};

struct Mission {
    std::vector<Sprite*> icons;  // indexed by mission number
    BOOST_DESCRIBE_CLASS(Mission, (), (icons), (), ())
};

class GameData : public eng::Asset {
public:
    Data _data;
    MinMapData minMap;
    Mission _mission;

    // The icon at `id`, or null (logged) when the table has none there.
    Sprite* getMissionIcon(int id) const;
    // A level starts: no key, the level's `bombs`, and at least `defuseKits` kits.
    void StartLevel(int bombs, int defuseKits) {
        _data.hasLockKey = false;
        _data.hasBomb = bombs;
        if (_data.hasDefuseKit < defuseKits) _data.hasDefuseKit = defuseKits;
    }
    void SetBomb(int amount) { _data.hasBomb += amount; }
    void SetDefuseKit(int amount) { _data.hasDefuseKit += amount; }
    void UsedBomb() { _data.hasBomb -= 1; }
    void UsedDefuseKit() { _data.hasDefuseKit -= 1; }
    bool HasBomb() const { return _data.hasBomb > 0; }
    bool HasDefuseKit() const { return _data.hasDefuseKit > 0; }
    bool HasKey() const { return _data.hasLockKey; }
    void HasKey(bool v) { _data.hasLockKey = v; }
    float DefuseTime() const { return _data.defuseTime; }
    void DefuseTime(float v) { _data.defuseTime = v; }
    Sprite* BombPlantingIcon() const { return _data.bombPlantingIcon; }
    Sprite* BombDefusingIcon() const { return _data.bombDefusingIcon; }
    Sprite* DoorOpenIcon() const { return _data.doorOpenIcon; }
    Sprite* DoorCloseIcon() const { return _data.doorCloseIcon; }
    float minMapHeight() const { return minMap.height; }
    void minMapHeight(float v) { minMap.height = v; }
    // The first item of the kind in table order; null (and an error line) when none.
    const MM_Item* GetMiniMapItem(MiniMap::MM_ItemType type) const;
    // Names every item after its kind (done when the asset loads).
    void NameItems();

    BOOST_DESCRIBE_CLASS(GameData, (), (_data, minMap, _mission, SetBomb, SetDefuseKit, UsedBomb, UsedDefuseKit), (), ())
};

}  // namespace Corventa::Controller
