#pragma once
// What the rest of the level needs of its mission controller: the running mission's kind, a
// progress report, and arming the next offer (the player's start does that). The mission
// handler implements it; levels without one report nothing and offer nothing.
#include "core/enums.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace Corventa {

class IMissionReport {
public:
    virtual ~IMissionReport() = default;
    // The kind of the current mission; None when there is no current mission.
    virtual Mission::MissionType CurrentMissionType() const = 0;
    virtual void UpdateMission(Mission::MissionType type) = 0;
    // Arms the next mission offer. A controller that only counts has none to arm.
    virtual void StartCounter() {}

    // The first active component implementing this in the loaded scene, or null.
    static IMissionReport* Find() {
        if (!eng::World::Exists()) return nullptr;
        for (eng::GameObject* root : eng::World::Get().roots())
            if (IMissionReport* m = FindIn(root)) return m;
        return nullptr;
    }

private:
    static IMissionReport* FindIn(eng::GameObject* go) {
        if (!go->activeInHierarchy()) return nullptr;
        for (auto& c : go->components())
            if (c->isActiveAndEnabled())
                if (auto* m = dynamic_cast<IMissionReport*>(c.get())) return m;
        for (eng::Transform* ch : go->transform()->children())
            if (IMissionReport* m = FindIn(ch->gameObject())) return m;
        return nullptr;
    }
};

}  // namespace Corventa

namespace Corventa::Mission {
using ::Corventa::IMissionReport;
}  // namespace Corventa::Mission
