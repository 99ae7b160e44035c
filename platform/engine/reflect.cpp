/*
 * Stores the registered types and uses them to fill objects from JSON, write them back and load
 * data assets. Insert fills two indexes, by name and by C++ type, which the Find overloads search.
 * LoadDataAsset calls LoadDataAssetIn, which creates the asset and hands it to ReadFields, where
 * each field's own reader converts its value. A LoadContext travels along with the current file
 * and field, so that Fail can say where a bad value was.
 */
#include "platform/engine/reflect.h"

#include <map>

#include <cstdio>

#include "platform/engine/json_file.h"
#include "platform/engine/log.h"

namespace eng {

namespace {
struct RegistryData {
    // Held by pointer so that a TypeInfo keeps its address when the vector grows; both maps hold
    // raw pointers to it, and Insert and Find hand out its address.
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::map<std::type_index, TypeInfo*> byType;
};
RegistryData& R() {
    static RegistryData r;
    return r;
}
}  // namespace

// With file "a.json", object path "Player" and field "Gun.ammo" this gives a.json: object
// "Player": field "Gun.ammo". Empty parts are left out, except that an empty file name reads
// <data>.
std::string LoadContext::Where() const {
    std::string s = file.empty() ? std::string("<data>") : file;
    if (!objectPath.empty()) s += ": object \"" + objectPath + "\"";
    if (!field.empty()) s += ": field \"" + field + "\"";
    return s;
}

void LoadContext::Fail(std::string_view problem) const {
    throw ContentError(Where() + ": " + std::string(problem));
}

namespace detail {
void ThrowType(LoadContext& ctx, const char* expected, const json& got) {
    ctx.Fail(std::string("expected ") + expected + ", got " + ShortDump(got));
}

void ThrowRange(LoadContext& ctx, double lo, double hi, const json& got) {
    char range[96];
    std::snprintf(range, sizeof range, "%.0f..%.0f", lo, hi);
    ctx.Fail("out of range (" + std::string(range) + "), got " + ShortDump(got));
}

Asset* FindAssetForField(std::type_index t, const std::string& name, LoadContext& ctx) {
    if (!Assets::HasLoaderRaw(t)) {
        Asset* a = Assets::GetRaw(t, name);
        if (!a) ctx.Fail("no asset \"" + name + "\" (no loader for this kind of asset)");
        return a;
    }
    std::string err;
    Asset* a = Assets::TryGet(t, name, &err);
    if (!a) ctx.Fail("missing or broken asset \"" + name + "\": " + err);
    return a;
}

Component* FindComponentByTypeName(GameObject* go, std::string_view cppName) {
    if (!go) return nullptr;
    for (auto& c : go->components()) {
        // typeid on the dereferenced component gives its dynamic type; kinds also lists described
        // bases, so a base's name finds a derived component.
        const TypeInfo* t = Registry::Find(std::type_index(typeid(*c)));
        if (!t) continue;
        for (const std::string& k : t->kinds)
            if (k == cppName) return c.get();
    }
    return nullptr;
}

GameObject* ResolveRefPath(const std::string& path, LoadContext& ctx) {
    GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
    if (!go) ctx.Fail("reference to missing object \"" + path + "\"");
    return go;
}
}  // namespace detail

TypeInfo& Registry::Insert(TypeInfo t) {
    RegistryData& r = R();
    auto it = r.byName.find(t.name);
    if (it != r.byName.end()) {
        // Registering twice (tests call the register functions per fixture) keeps the first.
        return *it->second;
    }
    r.types.push_back(std::make_unique<TypeInfo>(std::move(t)));
    TypeInfo* p = r.types.back().get();
    r.byName.emplace(p->name, p);
    // emplace keeps an existing entry, so a C++ type registered under two names is found by type
    // as the first.
    r.byType.emplace(p->type, p);
    return *p;
}

const TypeInfo* Registry::Find(std::string_view name) {
    auto& m = R().byName;
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index t) {
    auto& m = R().byType;
    auto it = m.find(t);
    return it == m.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
    std::vector<const TypeInfo*> v;
    for (auto& t : R().types) v.push_back(t.get());
    return v;
}

void Registry::ReadFields(const TypeInfo& t, void* obj, const json& fields, LoadContext& ctx) {
    if (fields.is_null()) return;
    if (!fields.is_object()) {
        ctx.field.clear();
        ctx.Fail("\"fields\" of " + t.name + " must be an object");
    }
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const FieldInfo* f = t.Field(it.key());
        // Set before the checks so that a failure names this entry. Fields read earlier keep their
        // new values when a later one throws.
        ctx.field = t.name + "." + it.key();
        if (!f) ctx.Fail("unknown field \"" + it.key() + "\" of " + t.name);
        if (!f->settable) ctx.Fail("field cannot be set from data");
        f->read(obj, it.value(), ctx);
    }
    ctx.field.clear();
}

json Registry::WriteFields(const TypeInfo& t, const void* obj) {
    json o = json::object();
    for (auto& f : t.fields) o[f.name] = f.write(obj);
    return o;
}

std::unique_ptr<Asset> Registry::LoadDataAsset(const std::string& name, const std::string& path) {
    LoadContext ctx;
    ctx.file = path;
    try {
        return LoadDataAssetIn(name, path, ctx);
    } catch (const ContentError&) {
        // The message already carries its location, so it passes unchanged. This handler must come
        // before the std::exception one, which would otherwise catch it and add the location
        // twice.
        throw;
    } catch (const std::exception& e) {
        ctx.Fail(e.what());
    }
}

std::unique_ptr<Asset> Registry::LoadDataAssetIn(const std::string& name, const std::string& path, LoadContext& ctx) {
    json j = Content::ReadJson(path);
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        ctx.Fail("a data asset needs {\"type\": ..., \"fields\": {...}}");
    const TypeInfo* t = Find(j["type"].get<std::string>());
    if (!t || !t->createAsset) ctx.Fail("unknown data asset type \"" + j["type"].get<std::string>() + "\"");
    std::unique_ptr<Asset> a = t->createAsset();
    a->name = name;
    ReadFields(*t, a.get(), j.value("fields", json::object()), ctx);
    // Reading a non-null Ref only queues a fixup; nothing here can resolve it, so the asset is
    // refused instead of keeping an empty reference.
    if (!ctx.fixups.empty()) ctx.Fail("data assets cannot refer to scene objects");
    return a;
}

}  // namespace eng
