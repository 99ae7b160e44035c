/*
 * Folds a scene into one 64-bit FNV-1a value, walking each root's tree with parents before
 * children, so the order of roots, components and children affects the result too. HashText turns
 * that value into fixed-width hex.
 */
#include "app/state_hash.h"

#include <cstdio>
#include <cstring>

#include "platform/engine/fnv.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace app {

namespace {
struct Fnv : eng::Fnv1a {
    void Float(float f) {
        // -0 compares equal to 0 but differs in its sign bit, so its raw bytes would hash
        // differently.
        if (f == 0.f) f = 0.f;  // -0 and +0 alike
        Bytes(&f, sizeof f);
    }
};

void HashTree(eng::Transform* t, Fnv& f) {
    eng::GameObject* go = t->gameObject();
    f.Text(go->name);
    f.Bytes(go->activeSelf() ? "1" : "0", 1);
    eng::Vec3 p = t->position();
    f.Float(p.x);
    f.Float(p.y);
    f.Float(p.z);
    for (auto& c : go->components()) {
        const eng::TypeInfo* ti = c->typeInfo();
        // A component without type info leaves no trace in the hash, not even its enabled flag.
        if (!ti) continue;
        f.Text(ti->name);
        f.Bytes(c->enabled() ? "1" : "0", 1);
        // Described fields as their JSON text: numbers, flags, references by path.
        f.Text(eng::Registry::WriteFields(*ti, c.get()).dump());
    }
    for (eng::Transform* ch : t->children()) HashTree(ch, f);
}
}  // namespace

uint64_t StateHash(eng::World& world) {
    Fnv f;
    f.Text(world.sceneName());
    for (eng::GameObject* r : world.roots()) HashTree(r->transform(), f);
    return f.h;
}

std::string HashText(uint64_t h) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
}

}  // namespace app
