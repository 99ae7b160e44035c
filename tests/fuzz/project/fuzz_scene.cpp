// Scenes and prefabs: the input is written as scenes/Fuzz.json and prefabs/Fuzz.json (so it may
// name itself as a prefab: cycles), then built and discarded as the game and the checker do. A
// second pass drops component entries of types this build does not know, so seeds taken from the
// game's content reach the field readers.
#include <cstdint>

#include "fuzz_common.h"
#include "platform/animation/register.h"
#include "platform/engine/assets.h"
#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/navigation/register.h"
#include "platform/physics/register.h"

namespace {

void StripUnknown(nlohmann::json& o, int depth) {
    if (depth > 80 || !o.is_object()) return;
    if (auto it = o.find("components"); it != o.end() && it->is_array()) {
        nlohmann::json kept = nlohmann::json::array();
        for (auto& c : *it)
            if (c.is_object() && c.contains("type") && c["type"].is_string() &&
                eng::Registry::Find(c["type"].get<std::string>()))
                kept.push_back(c);
        *it = kept;
    }
    for (const char* list : {"objects", "children"})
        if (auto it = o.find(list); it != o.end() && it->is_array())
            for (auto& c : *it) StripUnknown(c, depth + 1);
}

void Build(const std::string& text) {
    fuzz::WriteInput("content/scenes/Fuzz.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    fuzz::WriteInput("content/prefabs/Fuzz.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    eng::Assets::Clear();
    try {
        auto built = eng::SceneLoader::BuildScene(eng::Content::Path("scenes/Fuzz.json"));
        for (eng::GameObject* r : built.roots) eng::SceneLoader::Discard(r);
    } catch (const eng::ContentError&) {
    }
    if (auto* p = eng::Assets::Get<eng::Prefab>("Fuzz")) eng::SceneLoader::Discard(eng::SceneLoader::BuildPrefab(*p, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Content::SetDir((fuzz::Dir() / "content").string());
    eng::RegisterEngineTypes();
    phys::RegisterPhysicsTypes();
    nav::RegisterNavigationTypes();
    anim::RegisterAnimationTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Build(text);
    nlohmann::json j;
    std::string why;
    if (eng::ParseJsonText(text, j, why)) {
        if (j.is_object() && !j.contains("objects")) {
            StripUnknown(j, 0);  // a prefab: one object entry
        } else {
            StripUnknown(j, 0);
        }
        Build(j.dump());
    }
    return 0;
}
