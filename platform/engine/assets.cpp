/*
 * Finds the content folder, reads JSON from it and keeps one process-wide table of named assets. A
 * lookup runs from Get through GetRaw to TryGet, which answers from the table or else calls the
 * loader registered for the type, then stores either the asset or the reason it failed. A type
 * needs its loader set before a lookup can make anything of it.
 */
#include "platform/engine/assets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/json_file.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"

namespace eng {

namespace {
std::string& ContentDirRef() {
    static std::string d = [] {
        // A variable that is set but empty counts as unset, so the default below applies.
        if (const char* e = std::getenv("CORVENTA_CONTENT_DIR"); e && *e) return std::string(e);
#ifdef CORVENTA_DEFAULT_CONTENT_DIR
        return std::string(CORVENTA_DEFAULT_CONTENT_DIR);
#else
        return std::string("content");
#endif
    }();
    return d;
}

struct AssetData {
    // The type is half of the key, so assets of two types may share a name.
    std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>> assets;
    std::map<std::type_index, Assets::Loader> loaders;
    std::map<std::pair<std::type_index, std::string>, std::string> failed;  // log a broken asset once
};
// Names come from data: a 5,000-character one is cut for messages.
std::string ShortName(const std::string& n) { return n.size() > 80 ? n.substr(0, 80) + "..." : n; }

AssetData& A() {
    static AssetData a;
    return a;
}
}  // namespace

const std::string& Content::Dir() { return ContentDirRef(); }
void Content::SetDir(std::string dir) { ContentDirRef() = std::move(dir); }

json Content::ReadJson(const std::string& path) {
    json j;
    std::string why;
    if (!ReadJsonFile(path, j, why)) throw ContentError(path + ": " + why);
    return j;
}

Asset* Assets::GetRaw(std::type_index t, const std::string& name) { return TryGet(t, name, nullptr); }

Asset* Assets::TryGet(std::type_index t, const std::string& name, std::string* error) {
    AssetData& a = A();
    auto key = std::make_pair(t, name);
    auto it = a.assets.find(key);
    if (it != a.assets.end()) return it->second.get();
    auto l = a.loaders.find(t);
    if (l == a.loaders.end()) return nullptr;
    // A broken asset is not loaded again until Clear: the stored reason is handed back and the
    // loader does not run.
    if (auto f = a.failed.find(key); f != a.failed.end()) {
        if (error) *error = f->second;
        return nullptr;
    }
    std::unique_ptr<Asset> made;
    try {
        made = l->second(name);
    } catch (const ContentError& e) {
        a.failed[key] = e.what();
        Log::Error(e.what());
        if (error) *error = e.what();
        return nullptr;
    } catch (const std::exception& e) {
        // A library failure inside a loader (a file name too long for the file system, a value
        // of the wrong kind): the asset is broken, not the game.
        std::string why = "asset \"" + ShortName(name) + "\": " + e.what();
        a.failed[key] = why;
        Log::Error(why);
        if (error) *error = why;
        return nullptr;
    }
    if (!made) {
        a.failed[key] = "not found";
        if (error) *error = "not found";
        return nullptr;
    }
    // The name asked for replaces whatever the loader set, which keeps the asset's name equal to
    // its key.
    made->name = name;
    Asset* raw = made.get();
    a.assets.emplace(key, std::move(made));
    return raw;
}

void Assets::AddRaw(std::type_index t, std::unique_ptr<Asset> asset) {
    // TryGet looks in `assets` before `failed`, so an asset added here is found even if loading
    // that name failed earlier.
    auto key = std::make_pair(t, asset->name);
    A().assets[key] = std::move(asset);
}

void Assets::SetLoaderRaw(std::type_index t, Loader l) { A().loaders[t] = std::move(l); }
bool Assets::HasLoaderRaw(std::type_index t) { return A().loaders.count(t) > 0; }
// Loaders stay registered, so the next lookup makes its asset afresh, earlier failures included.
void Assets::Clear() {
    A().assets.clear();
    A().failed.clear();
}

}  // namespace eng
