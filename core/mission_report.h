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
    IMissionReport() { ++Live(); }
    IMissionReport(const IMissionReport&) { ++Live(); }
    IMissionReport& operator=(const IMissionReport&) = default;
    virtual ~IMissionReport() { --Live(); }
    // The kind of the current mission; None when there is no current mission.
    virtual Mission::MissionType CurrentMissionType() const = 0;
    virtual void UpdateMission(Mission::MissionType type) = 0;
    // Arms the next mission offer. A controller that only counts has none to arm.
    virtual void StartCounter() {}

    // The first active component implementing this in the loaded scene, or null.
    static IMissionReport* Find() {
        // Wave levels have no mission handler: a death then costs no walk over the scene.
        if (Live() == 0 || !eng::World::Exists()) return nullptr;
        for (eng::GameObject* root : eng::World::Get().roots())
            if (IMissionReport* m = FindIn(root)) return m;
        return nullptr;
    }

private:
    // Implementers alive in the process.
    static int& Live() {
        static int n = 0;
        return n;
    }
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
