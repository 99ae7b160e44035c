#pragma once
// The menu's choices carried into the zombie scene: one instance survives scene changes (a
// second one destroys itself). A scene started directly has none; readers then use the
// defaults (the main story, random templates).
#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"

namespace Corventa::Zombie {

class ItemChange : public eng::Component {
public:
    enum class GameMod : int32_t { MainMenu = 0, FullLevel = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(GameMod, MainMenu, FullLevel)

    static inline eng::Ref<ItemChange> instancee;

    GameMod gameMod = GameMod::MainMenu;
    bool IsOneThing = false;
    bool Test = false;
    int OneThing = 0;
    int TestLevel = 0;

    // The surviving instance, or null.
    static ItemChange* Get() { return instancee.get(); }

    void Awake() override;
    void Start() override;

    BOOST_DESCRIBE_CLASS(ItemChange, (eng::Component), (gameMod, IsOneThing, Test, OneThing, TestLevel), (), ())
};

}  // namespace Corventa::Zombie
