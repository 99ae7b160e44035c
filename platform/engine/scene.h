#pragma once
// Scenes and prefabs as data.
//
// content/build.json:  {"scenes": ["Start", "MainMenu", "Gameplay", ...]}  (index = build number)
// content/scenes/<Name>.json:
//   {"settings": {...for systems...},
//    "objects": [ <object>, ... ]}
// <object>:
//   {"name": "Player", "tag": "Player", "layer": 8, "active": true,
//    "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [sx, sy, sz],
//    "components": [{"type": "FPSPlayer", "enabled": true, "fields": {...}}],
//    "children": [ <object>, ... ]}
//   or a prefab instance:
//   {"prefab": "EnemySoldier", "name": "Enemy 1", "position": [...], "rotation": [...],
//    "active": true, "overrides": {"Child/Path:Type.field": value, ":Type.field": value}}
// Object paths in references are from the scene's top level ("Player/Camera"), or inside a prefab
// from the prefab's root ("" is the root, "Gun/Muzzle" a descendant).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/reflect.h"

namespace eng {

struct BuildList {
    static const std::vector<std::string>& Scenes();
    static int IndexOf(std::string_view name);  // -1 when not listed
    // Accepts a scene name or its build number as text ("2"). Empty when unknown.
    static std::string Resolve(std::string_view nameOrNumber);
    static void Reload();
};

struct SceneLoader {
    // Builds a scene file's objects without entering them into the world (no callbacks yet).
    // Throws ContentError naming file, object path and field; nothing built survives a throw.
    struct Built {
        std::vector<GameObject*> roots;  // owned by the caller until handed to the world
        nlohmann::json settings;
    };
    static Built BuildScene(const std::string& file);
    // One object entry (with children) under `parent` (may be null); fixups go to ctx.
    static GameObject* BuildObject(const nlohmann::json& j, Transform* parent, LoadContext& ctx);
    // A prefab copy, not yet in the world.
    static GameObject* BuildPrefab(const Prefab& p, Transform* parent);
    // Deletes objects that were built but never handed to the world.
    static void Discard(GameObject* root);
    // Validates every file in content/ (scenes, prefabs, assets) and content/build.json; returns
    // the error lines. A content folder that is not one, or a missing or broken build list, is a
    // problem too. `inspect` (optional) sees each built scene's or prefab's roots before they are
    // discarded, to add checks of its own.
    using Inspect = std::function<void(const std::string& file, const std::vector<GameObject*>& roots,
                                       std::vector<std::string>& errors)>;
    static std::vector<std::string> CheckContent(const Inspect& inspect = {});
};

}  // namespace eng

namespace eng {
// Registers the engine's own asset loaders (prefabs). Call once at start-up and in test fixtures.
void RegisterEngineTypes();
}  // namespace eng
