/*
 * Turns JSON scene and prefab entries into trees of game objects that are not yet in the world,
 * and keeps the ordered list of scene names. BuildScene and BuildPrefabTree each set up a load
 * context, let BuildObject recurse through the entries, and then run the fixups collected on the
 * way, since a reference may name an object built later. A prefab entry sends BuildObject back
 * into BuildPrefabTree, with a shared chain of prefab names guarding against cycles. Failures
 * travel as exceptions that carry file, object path and field, and the half-built tree is
 * discarded as they pass. CheckContent runs the same builders over the content folder and gathers
 * the errors instead of stopping at the first.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace eng {

namespace fs = std::filesystem;

// ---- build list ----

namespace {
// Reads the list on first use. The flag is set before the attempt, so a missing or broken file is
// logged once and the list then stays as it is until a reload is asked for.
std::vector<std::string>& Scenes() {
    static std::vector<std::string> s;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        try {
            json j = Content::ReadJson(Content::Path("build.json"));
            for (auto& n : j.at("scenes")) s.push_back(n.get<std::string>());
        } catch (const std::exception& e) {
            Log::Errorf("%s/build.json: %s", Content::Dir().c_str(), e.what());
        }
    }
    return s;
}
// Set by Reload and consumed by the next BuildList::Scenes call, so asking for a reload costs no
// file access by itself.
bool gReload = false;
}  // namespace

// Refills the same static vector in place when a reload is pending. References returned earlier
// therefore see the new names, but iterators and references to single names do not survive it. The
// old list is cleared before the file is read, so a failed reload does not bring the old names
// back.
const std::vector<std::string>& BuildList::Scenes() {
    if (gReload) {
        gReload = false;
        // The qualification matters: a plain Scenes() here would find this member and not the
        // file-local list.
        auto& s = eng::Scenes();
        s.clear();
        json j;
        try {
            j = Content::ReadJson(Content::Path("build.json"));
            for (auto& n : j.at("scenes")) s.push_back(n.get<std::string>());
        } catch (const std::exception& e) {
            Log::Errorf("%s/build.json: %s", Content::Dir().c_str(), e.what());
        }
    }
    return eng::Scenes();
}
void BuildList::Reload() { gReload = true; }
// The comparison is exact, and a name listed twice gives its first position.
int BuildList::IndexOf(std::string_view name) {
    auto& s = Scenes();
    auto it = std::find(s.begin(), s.end(), name);
    return it == s.end() ? -1 : int(it - s.begin());
}
// Text made of digits alone is taken as a build number before names are considered, so a scene
// whose name is all digits cannot be reached by that name. With three scenes, "2" gives the third,
// "3" gives an empty string, and "002" is the same as "2".
std::string BuildList::Resolve(std::string_view n) {
    auto& s = Scenes();
    if (!n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // More digits than any build list has scenes: no such number (and no overflow).
        if (n.size() > 6) return std::string();
        size_t i = std::stoul(std::string(n));
        return i < s.size() ? s[i] : std::string();
    }
    return IndexOf(n) >= 0 ? std::string(n) : std::string();
}

// ---- building objects ----

namespace {

constexpr size_t kMaxNameLength = 256;
// Prefabs inside prefabs: deeper than this is a mistake even without a cycle.
constexpr size_t kMaxPrefabNesting = 32;

// The prefabs being built, outermost first: a prefab met again is a cycle (A -> B -> A).
std::vector<std::string>& PrefabChain() {
    // One chain for all nested builds. BuildPrefabTree pushes and pops it in balance, so it is
    // empty between top-level builds.
    static std::vector<std::string> chain;
    return chain;
}

// A library exception (a value of the wrong kind, out of memory) as our error, naming where.
[[noreturn]] void Rethrow(const LoadContext& ctx) {
    try {
        throw;
    } catch (const ContentError&) {
        throw;
    } catch (const std::bad_alloc&) {
        ctx.Fail("out of memory");
    } catch (const std::exception& e) {
        ctx.Fail(e.what());
    }
}

const char* kObjectKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                             "components", "children", "prefab", "overrides", "comment"};

// Rejecting unlisted keys turns a misspelt one, such as "postion", into an error rather than a
// silently ignored setting.
void CheckKeys(const json& j, LoadContext& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : kObjectKeys) ok |= it.key() == k;
        if (!ok) ctx.Fail("unknown key \"" + it.key() + "\" in object entry");
    }
}

// A missing key leaves `out` untouched, so callers pass in the current value as the default. If
// FromJson throws, ctx.field is deliberately left at `key` and the error can name it; the old
// field returns only on success.
template <class T>
void ReadKey(const json& j, const char* key, T& out, LoadContext& ctx) {
    if (!j.contains(key)) return;
    std::string saved = ctx.field;
    ctx.field = key;
    FromJson(j[key], out, ctx);
    ctx.field = saved;
}

// Serves both new objects and prefab instances. Values are seeded from the object itself, so a key
// that an instance leaves out keeps what the prefab gave it.
void ApplyCommon(const json& j, GameObject* go, LoadContext& ctx) {
    ReadKey(j, "tag", go->tag, ctx);
    if (j.contains("layer")) {
        int layer = 0;
        ReadKey(j, "layer", layer, ctx);
        // ReadKey has already put the previous field back, so it is set again for the message.
        if (layer < 0 || layer > 31) { ctx.field = "layer"; ctx.Fail("layer must be 0..31"); }
        go->layer = layer;
    }
    bool active = go->activeSelf();
    ReadKey(j, "active", active, ctx);
    go->SetActive(active);  // not in the world yet: no callbacks
    Transform* t = go->transform();
    Vec3 p = t->localPosition();
    ReadKey(j, "position", p, ctx);
    t->setLocalPosition(p);
    // Unlike position and scale, the quaternion is not seeded from the transform, so the setter
    // must be skipped when the key is absent or it would overwrite the prefab's rotation.
    if (j.contains("rotation")) {
        Quat q;
        ReadKey(j, "rotation", q, ctx);
        t->setLocalRotation(q);
    }
    Vec3 s = t->localScale();
    ReadKey(j, "scale", s, ctx);
    t->setLocalScale(s);
}

// Returns the first match in component order, which is why overrides can reach only the first of
// several components of one type. Components without type info are passed over.
Component* FindComponentByType(GameObject* go, std::string_view type) {
    for (auto& c : go->components())
        if (c->typeInfo() && c->typeInfo()->name == type) return c.get();
    return nullptr;
}

// Declared ahead because BuildObject and this function call each other when prefabs nest.
GameObject* BuildPrefabTree(const Prefab& p, Transform* parent, const std::string& displayPath,
                            const json* overrides = nullptr);

// Applies an instance's overrides to a finished prefab tree. `ctx` belongs to the file that holds
// the instance, so an error names that file and not the prefab's.
void ApplyOverrides(const json& ov, GameObject* root, LoadContext& ctx) {
    if (!ov.is_object()) { ctx.field = "overrides"; ctx.Fail("\"overrides\" must be an object"); }
    for (auto it = ov.begin(); it != ov.end(); ++it) {
        const std::string& key = it.key();
        size_t colon = key.find(':');
        // The dot is searched for from the colon onwards, so dots in object names do no harm.
        // "Mk.2/Muzzle:Light.range" splits into path "Mk.2/Muzzle", type "Light" and field
        // "range".
        size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
        ctx.field = key;
        if (colon == std::string::npos || dot == std::string::npos)
            ctx.Fail("override keys look like \"Child/Path:Component.field\"");
        std::string path = key.substr(0, colon);
        std::string type = key.substr(colon + 1, dot - colon - 1);
        std::string field = key.substr(dot + 1);
        Transform* t = root->transform()->Find(path);
        if (!t) ctx.Fail("no object \"" + path + "\" in the prefab");
        Component* c = FindComponentByType(t->gameObject(), type);
        if (!c) ctx.Fail("no component " + type + " on \"" + path + "\"");
        const FieldInfo* f = c->typeInfo()->Field(field);
        if (!f) ctx.Fail("unknown field \"" + field + "\" of " + type);
        if (!f->settable) ctx.Fail("field cannot be set from data");
        f->read(c, it.value(), ctx);
    }
    ctx.field.clear();
}

}  // namespace

// Builds one entry and, by recursion, its children. On success objectPath is put back for the next
// sibling; on a throw it stays at the failing object so that the error can name it. The caller
// gets ownership of a root, while a child is reached through its parent.
GameObject* SceneLoader::BuildObject(const json& j, Transform* parent, LoadContext& ctx) {
    std::string savedPath = ctx.objectPath;
    if (!j.is_object()) ctx.Fail("an object entry must be a JSON object");
    CheckKeys(j, ctx);
    // Checked before the value() and get() calls below, which would otherwise throw a JSON library
    // error without the object's place.
    if (j.contains("name") && !j["name"].is_string()) {
        ctx.field = "name";
        detail::ThrowType(ctx, "a string", j["name"]);
    }
    if (j.contains("prefab") && !j["prefab"].is_string()) {
        ctx.field = "prefab";
        detail::ThrowType(ctx, "a prefab name", j["prefab"]);
    }
    // An explicit name wins, then the prefab's name, then "GameObject"; {"prefab": "EnemySoldier"}
    // alone yields an object called EnemySoldier.
    std::string name = j.value("name", j.contains("prefab") ? j["prefab"].get<std::string>() : std::string("GameObject"));
    if (name.size() > kMaxNameLength) {
        ctx.field = "name";
        ctx.Fail("longer than " + std::to_string(kMaxNameLength) + " characters (\"" + name.substr(0, 40) + "...\")");
    }
    ctx.objectPath = savedPath.empty() ? name : savedPath + "/" + name;
    GameObject* go = nullptr;
    if (j.contains("prefab")) {
        ctx.field = "prefab";
        if (!j["prefab"].is_string()) ctx.Fail("\"prefab\" must be a prefab name");
        std::string pname = j["prefab"].get<std::string>();
        if (pname.size() > kMaxNameLength) ctx.Fail("a prefab name longer than " + std::to_string(kMaxNameLength) + " characters");
        std::string err;
        auto* p = static_cast<Prefab*>(Assets::TryGet(typeid(Prefab), pname, &err));
        if (!p) ctx.Fail("missing or broken prefab \"" + pname + "\": " + err);
        ctx.field.clear();
        // Overrides are passed in only so that the build can skip root lists about to be replaced;
        // they are applied further down. If this call throws, it has already cleaned up and `go`
        // is still null.
        go = BuildPrefabTree(*p, parent, ctx.objectPath, j.contains("overrides") ? &j["overrides"] : nullptr);
        go->name = name;
        try {
            ApplyCommon(j, go, ctx);
            // Runs after the prefab's own fields and fixups are in place, so the instance has the
            // last word.
            if (j.contains("overrides")) ApplyOverrides(j["overrides"], go, ctx);
        } catch (...) {
            Discard(go);
            throw;
        }
    } else {
        go = new GameObject(name);
        if (parent) {
            // Link by hand: the object is not in the world yet, so no callbacks may run.
            go->transform()->SetParent(parent, false);
        }
        try {
            ApplyCommon(j, go, ctx);
            if (j.contains("components")) {
                const json& cs = j["components"];
                if (!cs.is_array()) { ctx.field = "components"; ctx.Fail("\"components\" must be a list"); }
                for (auto& cj : cs) {
                    ctx.field.clear();
                    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                        ctx.Fail("a component entry needs a \"type\"");
                    std::string type = cj["type"].get<std::string>();
                    const TypeInfo* t = Registry::Find(type);
                    if (!t || !t->createComponent) ctx.Fail("unknown component type \"" + type + "\"");
                    for (auto it = cj.begin(); it != cj.end(); ++it)
                        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                            ctx.Fail("unknown key \"" + it.key() + "\" in component " + type);
                    // The component is attached before its fields are read, which lets the check
                    // below find out whether it is the first of its type on the object.
                    Component* c = go->AddComponentRaw(t->createComponent(), t);
                    if (cj.contains("enabled")) {
                        bool e = true;
                        ctx.field = type + ".enabled";
                        FromJson(cj["enabled"], e, ctx);
                        c->setEnabled(e);
                    }
                    if (cj.contains("fields")) {
                        // Only on the root, and on the first component of a type: an override finds that one.
                        if (!ctx.replacedAtRoot.empty() && savedPath.empty() && FindComponentByType(go, type) == c &&
                            cj["fields"].is_object()) {
                            json kept = json::object();
                            for (auto f = cj["fields"].begin(); f != cj["fields"].end(); ++f) {
                                const FieldInfo* fi = t->Field(f.key());
                                const std::string key = type + "." + f.key();
                                if (fi && fi->list && std::find(ctx.replacedAtRoot.begin(), ctx.replacedAtRoot.end(), key) !=
                                                          ctx.replacedAtRoot.end())
                                    continue;
                                kept[f.key()] = f.value();
                            }
                            Registry::ReadFields(*t, c, kept, ctx);
                        } else {
                            Registry::ReadFields(*t, c, cj["fields"], ctx);
                        }
                    }
                }
            }
        } catch (...) {
            Discard(go);
            throw;
        }
    }
    // Applies to both branches, so children written on a prefab instance are added to those the
    // prefab brought along.
    if (j.contains("children")) {
        const json& ch = j["children"];
        // This check sits outside the try blocks, so the object has to be discarded by hand before
        // Fail throws.
        if (!ch.is_array()) { ctx.field = "children"; Discard(go); ctx.Fail("\"children\" must be a list"); }
        try {
            // The result can be ignored because a child links itself to its parent. A child that
            // fails has removed itself before the exception arrives here, so discarding `go` does
            // not meet it again.
            for (auto& c : ch) BuildObject(c, go->transform(), ctx);
        } catch (...) {
            Discard(go);
            throw;
        }
    }
    ctx.objectPath = savedPath;
    ctx.field.clear();
    return go;
}

// Detaching comes first so that a surviving parent does not keep a pointer to a deleted child.
// Null is accepted.
void SceneLoader::Discard(GameObject* root) {
    if (!root) return;
    if (Transform* p = root->transform()->parent()) {
        // Detach from a parent that is also being built.
        root->transform()->SetParent(nullptr, false);
        (void)p;
    }
    // Collects the tree level by level, using an index because push_back may move the vector's
    // storage. Parents always precede their children in it, so deleting in reverse removes
    // children first.
    std::vector<GameObject*> all{root};
    for (size_t i = 0; i < all.size(); ++i)
        for (Transform* c : all[i]->transform()->children()) all.push_back(c->gameObject());
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

namespace {
// Builds one copy of a prefab and throws on failure with nothing left behind. It uses a fresh
// context, so errors and reference paths are relative to the prefab and not to the scene that
// places it.
GameObject* BuildPrefabTree(const Prefab& p, Transform* parent, const std::string& displayPath, const json* overrides) {
    LoadContext ctx;
    ctx.file = p.file;
    // Overrides of the root's own fields ("" path: ":Type.field"); deeper paths may name the
    // first of several children of one name, so those are read and then overridden as written.
    if (overrides && overrides->is_object())
        for (auto it = overrides->begin(); it != overrides->end(); ++it)
            if (it.key().size() > 1 && it.key()[0] == ':') ctx.replacedAtRoot.push_back(it.key().substr(1));
    auto& chain = PrefabChain();
    // Tested before the push, so a refused prefab leaves the chain unchanged. With X, A, B on the
    // chain, meeting A again reports "A -> B -> A", starting at the repeated name. Without a
    // repeat, 32 nested prefabs are accepted and the next is refused.
    if (std::find(chain.begin(), chain.end(), p.name) != chain.end() || chain.size() >= kMaxPrefabNesting) {
        std::string path;
        auto from = std::find(chain.begin(), chain.end(), p.name);
        if (from == chain.end()) from = chain.begin();
        for (auto it = from; it != chain.end(); ++it) path += *it + " -> ";
        path += p.name;
        if (std::find(chain.begin(), chain.end(), p.name) != chain.end()) ctx.Fail("prefab cycle: " + path);
        ctx.Fail("prefabs nested deeper than " + std::to_string(kMaxPrefabNesting) + ": " + path);
    }
    chain.push_back(p.name);
    // Pops on return and on throw alike. The chain is static, so a name left on it would make the
    // next build of that prefab look like a cycle.
    struct Pop {
        std::vector<std::string>& c;
        ~Pop() { c.pop_back(); }
    } pop{chain};
    GameObject* root = nullptr;
    // Captures `root` by reference because it is still null here and gets its value only when
    // BuildObject returns. A lookup made during the build finds nothing, which is why references
    // wait for the fixups.
    ctx.resolve = [&root](std::string_view path) -> GameObject* {
        if (!root) return nullptr;
        Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    };
    try {
        root = SceneLoader::BuildObject(p.root, parent, ctx);
    } catch (...) {
        // No discard is needed, since BuildObject removes what it made before throwing.
        Rethrow(ctx);
    }
    try {
        for (auto& f : ctx.fixups) f();
    } catch (...) {
        SceneLoader::Discard(root);
        Rethrow(ctx);
    }
    (void)displayPath;
    return root;
}
}  // namespace

// The non-throwing way in: a failure is logged and gives null, so callers must test the result.
GameObject* SceneLoader::BuildPrefab(const Prefab& p, Transform* parent) {
    try {
        return BuildPrefabTree(p, parent, p.name);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

// The settings and the root pointers pass to the caller, who must hand the objects on or discard
// them.
SceneLoader::Built SceneLoader::BuildScene(const std::string& file) {
    json j = Content::ReadJson(file);
    LoadContext ctx;
    ctx.file = file;
    if (!j.is_object()) ctx.Fail("a scene file must be a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "settings" && it.key() != "comment")
            ctx.Fail("unknown key \"" + it.key() + "\" in scene file");
    Built b;
    b.settings = j.value("settings", json::object());
    if (!b.settings.is_object()) {
        ctx.field = "settings";
        detail::ThrowType(ctx, "an object", b.settings);
    }
    // Resolves paths from the scene's top level: "Player/Camera" looks for "Camera" under a root
    // named "Player". When several roots share the name, a longer path moves on to the next one if
    // the first lacks the descendant, while a bare name takes the first.
    ctx.resolve = [&b](std::string_view path) -> GameObject* {
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (GameObject* r : b.roots) {
            if (r->name != first) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
        }
        return nullptr;
    };
    try {
        if (j.contains("objects")) {
            if (!j["objects"].is_array()) ctx.Fail("\"objects\" must be a list");
            for (auto& o : j["objects"]) b.roots.push_back(BuildObject(o, nullptr, ctx));
        }
        // Waits until all roots exist, so an early object may refer to a later one. It must also
        // happen before returning, as the resolver refers to the local `b`.
        for (auto& f : ctx.fixups) f();
    } catch (...) {
        // The entry that failed is not in the list yet and has discarded itself; this removes the
        // roots finished before it, or all of them if a fixup failed.
        for (GameObject* r : b.roots) Discard(r);
        Rethrow(ctx);
    }
    return b;
}

std::vector<std::string> SceneLoader::CheckContent(const Inspect& inspect) {
    std::vector<std::string> errors;
    std::error_code dirEc;
    if (!fs::is_directory(Content::Dir(), dirEc)) {
        errors.push_back(Content::Dir() + ": not a content folder");
        return errors;
    }
    // The build list: read here rather than through BuildList, whose errors are only logged.
    std::vector<std::string> listed;
    try {
        const std::string path = Content::Path("build.json");
        json j = Content::ReadJson(path);
        LoadContext ctx;
        ctx.file = path;
        if (!j.is_object()) ctx.Fail("the build list must be {\"scenes\": [names]}");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "scenes" && it.key() != "comment") ctx.Fail("unknown key \"" + it.key() + "\"");
        ctx.field = "scenes";
        if (!j.contains("scenes") || !j["scenes"].is_array()) ctx.Fail("expected a list of scene names");
        if (j["scenes"].empty()) ctx.Fail("no scenes");
        for (size_t i = 0; i < j["scenes"].size(); ++i) {
            const json& n = j["scenes"][i];
            ctx.field = "scenes[" + std::to_string(i) + "]";
            if (!n.is_string() || n.get_ref<const std::string&>().empty()) detail::ThrowType(ctx, "a scene name", n);
            listed.push_back(n.get<std::string>());
        }
    } catch (const std::exception& e) {
        errors.push_back(e.what());
    }
    // Runs `fn` on the .json files directly inside one subfolder, sorted so that the errors come
    // in a stable order. A missing subfolder is not an error, and a file that throws does not stop
    // the ones after it.
    auto each = [&](const char* sub, auto&& fn) {
        fs::path dir = fs::path(Content::Dir()) / sub;
        std::error_code ec;
        if (!fs::exists(dir, ec)) return;
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        if (ec) errors.push_back(dir.string() + ": cannot list (" + ec.message() + ")");
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            try {
                fn(f);
            } catch (const ContentError& e) {
                // A ContentError already names its file, whereas other exceptions get the path put
                // in front.
                errors.push_back(e.what());
            } catch (const std::exception& e) {
                errors.push_back(f.string() + ": " + e.what());
            }
        }
    };
    each("assets", [](const fs::path& f) { Registry::LoadDataAsset(f.stem().string(), f.string()); });
    each("prefabs", [&](const fs::path& f) {
        std::string err;
        auto* p = static_cast<Prefab*>(Assets::TryGet(typeid(Prefab), f.stem().string(), &err));
        if (!p) throw ContentError(err);
        LoadContext ctx;
        // Uses the throwing builder because BuildPrefab would only log the problem, and it would
        // be missing from the returned list.
        GameObject* root = BuildPrefabTree(*p, nullptr, p->name);
        if (inspect) inspect(f.string(), {root}, errors);
        Discard(root);
    });
    each("scenes", [&](const fs::path& f) {
        Built b = BuildScene(f.string());
        if (inspect) inspect(f.string(), b.roots, errors);
        for (GameObject* r : b.roots) Discard(r);
    });
    // Checks one direction only: a listed "Start" needs scenes/Start.json, but a scene file absent
    // from the list is not reported.
    for (auto& s : listed)
        if (std::error_code ec; !fs::exists(fs::path(Content::Dir()) / "scenes" / (s + ".json"), ec))
            errors.push_back(Content::Path("build.json") + ": scene \"" + s + "\" has no file scenes/" + s + ".json");
    return errors;
}

// The engine's own asset kinds.
void RegisterEngineTypes() {
    if (!Assets::HasLoader<Prefab>())
        Assets::SetLoader<Prefab>([](const std::string& name) -> std::unique_ptr<Asset> {
            std::string path = Content::Path("prefabs/" + name + ".json");
            std::error_code ec;
            if (!fs::exists(path, ec)) throw ContentError(Content::Path("prefabs/") + (name.size() > 80 ? name.substr(0, 80) + "..." : name) + ".json: no such prefab");
            auto p = std::make_unique<Prefab>();
            // The parsed JSON is kept as the prefab and no objects are made here. Apart from being
            // an object, its content is checked when a copy is built, so a bad field shows up only
            // then.
            p->root = Content::ReadJson(path);
            p->file = path;
            p->name = name;
            if (!p->root.is_object()) throw ContentError(path + ": a prefab is one object entry");
            return p;
        });
}

}  // namespace eng
