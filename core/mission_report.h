#pragma once
// What others need of the level's mission controller: the running mission's kind and a progress
// report (a dying hostage guard or sniper). The mission handler implements this; levels without
// one report nothing.
#include "core/enums.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace Corventa::Mission {

class IMissionReport {
public:
    virtual ~IMissionReport() = default;
    // The kind of the current mission; None when there is no current mission.
    virtual MissionType CurrentMissionType() const = 0;
    virtual void UpdateMission(MissionType type) = 0;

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

}  // namespace Corventa::Mission
