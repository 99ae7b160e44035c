/*
 * Collects content problems as lines of text and returns them in one list. CheckContentProblems
 * hands a callback to the scene loader's check; for each file it receives, Inspect walks the
 * object trees and tests positions, authored ranges and the spawn marker rule, while the menu
 * check adds its own findings. Animator controllers, the campaign and the inventory follow, each
 * appending to the same list. Nothing here stops at the first problem, so one run reports as many
 * as it can.
 */
#include "app/content_check.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/level_data.h"
#include "inventory/inventory_detail.h"
#include "menu/menu_content_check.h"
#include "platform/animation/animator.h"
#include "platform/engine/assets.h"
#include "platform/engine/scene.h"

namespace app {

namespace {

// The ranges the headers document for authored fields ("// 1..50 enemies spawned in total").
// A value outside is accepted by the reader (it has the right type) but no level can use it.
struct Range {
    // Compared with the component's TypeInfo name, so a renamed component silently loses its
    // checks until its rows here are renamed too.
    const char* type;
    const char* field;  // dotted path into the component's fields
    double lo, hi;
};
// Both bounds are inclusive. A type may have several rows, and a row whose field is absent from
// the written component is skipped without a message.
constexpr Range kRanges[] = {
    {"WavesHandler", "waveEnemy.maxEnemy", 1, 50},
    {"WavesHandler", "waveEnemy.maximumInWave", 1, 10},
    {"WavesHandler", "waveEnemy.spawnPlayerDistance", 5, 100},
    {"EnemyWeapon", "animtionIndex", 0, 10},
    {"EnemyWeapon", "maxBullet", 0, 200},
    {"EnemyWeapon", "bulletLeft", 0, 200},
    {"EnemyWeapon", "bulletPerClip", 1, 20},
    {"EnemyWeapon", "fireRate", 0, 5},
    {"EnemyWeapon", "range", 1, 500},
    {"BulletHandler", "speed", 0, 100},
    {"BulletHandler", "maxSpeed", 0, 200},
    {"BulletHandler", "speedMult", 0.1, 5},
    {"BulletHandler", "life", 1, 10},
    {"DamageManager", "damageMultiplier", 0.1, 10},
    {"RagdollSettings", "lifeTime", 1, 10},
    {"RagdollSettings", "force", 0.1, 10},
};

// Follows one object level per dotted part: "waveEnemy.maxEnemy" looks up "waveEnemy", then
// "maxEnemy" inside it. A missing part or a non-object on the way gives null. The result points
// into `j`, so `j` must outlive it.
const nlohmann::json* At(const nlohmann::json& j, const std::string& dotted) {
    const nlohmann::json* cur = &j;
    size_t start = 0;
    while (start <= dotted.size()) {
        size_t dot = dotted.find('.', start);
        std::string part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur->is_object() || !cur->contains(part)) return nullptr;
        cur = &(*cur)[part];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return cur;
}

// %g keeps messages short: 50.0 prints as "50" and 0.1 as "0.1".
std::string Num(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Visits the parent before its children, whether or not an object is active.
void Walk(eng::GameObject* go, const std::function<void(eng::GameObject*)>& fn) {
    fn(go);
    for (eng::Transform* c : go->transform()->children()) Walk(c->gameObject(), fn);
}

// Appends the problems of one file's trees to `errors`; `scene` switches on the rule that only
// makes sense for a whole level, since a prefab may hold a handler without its markers.
void Inspect(const std::string& file, const std::vector<eng::GameObject*>& roots, std::vector<std::string>& errors,
             bool scene) {
    // Counted over all roots of the file, because handler and markers may sit in different trees.
    int handlers = 0, markers = 0;
    std::string handlerPath;
    for (eng::GameObject* r : roots) {
        Walk(r, [&](eng::GameObject* go) {
            const eng::Vec3 p = go->transform()->localPosition();
            // A NaN or infinite coordinate passes as a number, so it needs its own test.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                errors.push_back(file + ": object \"" + go->transform()->Path() + "\": field \"position\": not finite");
            for (auto& c : go->components()) {
                const eng::TypeInfo* t = c->typeInfo();
                if (!t) continue;
                // A disabled handler doesn't ask for markers. With several enabled ones, the
                // message names the last one visited.
                if (t->name == "WavesHandler" && c->enabled()) {
                    ++handlers;
                    handlerPath = go->transform()->Path();
                }
                if (t->name == "ShadowObject") ++markers;
                bool any = false;
                // Writing the fields out as JSON is only worth doing for types that have a row in
                // the table.
                for (const Range& r : kRanges) any = any || t->name == r.type;
                if (!any) continue;
                nlohmann::json fields = eng::Registry::WriteFields(*t, c.get());
                for (const Range& r : kRanges) {
                    if (t->name != r.type) continue;
                    const nlohmann::json* v = At(fields, r.field);
                    if (!v || !v->is_number()) continue;
                    double d = v->get<double>();
                    // Tested as "inside, so go on" because every comparison with NaN is false: a
                    // NaN value falls through and is reported. A maxEnemy of 0 fails 0 >= 1 and is
                    // reported as out of range (1..50).
                    if (d >= r.lo && d <= r.hi) continue;
                    errors.push_back(file + ": object \"" + go->transform()->Path() + "\": field \"" + t->name + "." +
                                     r.field + "\": " + Num(d) + " is out of range (" + Num(r.lo) + ".." +
                                     Num(r.hi) + ")");
                }
            }
        });
    }
    // Markers add themselves to the handler at start: a wave level without one never spawns,
    // so its kill target is never reached and the level never ends.
    if (scene && handlers > 0 && markers == 0)
        errors.push_back(file + ": object \"" + handlerPath + "\": a WavesHandler needs spawn markers (ShadowObject) in its scene");
}

}  // namespace

std::vector<std::string> CheckContentProblems() {
    auto errors = eng::SceneLoader::CheckContent([](const std::string& file, const std::vector<eng::GameObject*>& roots,
                                                    std::vector<std::string>& errs) {
        // Looks at the immediate parent folder only: scenes/a.json is a scene, while
        // scenes/x/a.json is not.
        bool scene = std::filesystem::path(file).parent_path().filename() == "scenes";
        Inspect(file, roots, errs, scene);
        CheckMenuContent(file, roots, errs);
    });
    // No content folder at all: one problem says so, not one per missing file.
    if (!std::filesystem::is_directory(eng::Content::Dir())) return errors;
    // Animator controllers are the animation module's format; check them here too, also the ones
    // no prefab names yet.
    std::error_code ec;
    // The error code overload makes a missing animators folder an empty loop instead of an
    // exception.
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(eng::Content::Path("animators"), ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        try {
            // Loaded only to see whether it throws; the exception's text becomes the problem line.
            // The catch sits inside the loop so that one bad controller doesn't hide the next.
            anim::AnimatorController::Load(f.stem().string());
        } catch (const std::exception& ex) {
            errors.push_back(ex.what());
        }
    }
    for (auto& e : Corventa::CheckCampaign()) errors.push_back(e);
    for (auto& e : Corventa::Inventory::CheckInventoryContent()) errors.push_back(e);
    return errors;
}

}  // namespace app
