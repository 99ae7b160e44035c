#pragma once
// Assets: things scenes refer to by name that are not scene objects — data assets (the profile,
// the level data, the item records), prefabs, sprites, clips, meshes. Each asset is made once per
// process and shared by every scene that names it; pointers to assets stay valid until exit.
#include <boost/describe/class.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

namespace eng {

class Asset {
public:
    virtual ~Asset() = default;
    std::string name;
    // Described without fields: the asset's name comes from its file, not from its data.
    BOOST_DESCRIBE_CLASS(Asset, (), (), (), ())
};

// A template for copies: the object tree as authored in content/prefabs/<name>.json.
class Prefab : public Asset {
public:
    nlohmann::json root;  // one object entry, as in a scene file
    std::string file;     // where it came from, for error messages
};

// Where content/ lives: --content, then $CORVENTA_CONTENT_DIR, then the source tree's folder.
struct Content {
    static const std::string& Dir();
    static void SetDir(std::string dir);
    static std::string Path(std::string_view relative) { return Dir() + "/" + std::string(relative); }
    // Reads and parses a JSON file; throws ContentError naming the file on failure.
    static nlohmann::json ReadJson(const std::string& path);
};

class Assets {
public:
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& name)>;

    // The asset of type T with that name, loading it on first use; nullptr when there is none
    // (the loader logs why).
    template <class T>
    static T* Get(const std::string& name) {
        return static_cast<T*>(GetRaw(typeid(T), name));
    }
    template <class T>
    static T* Add(std::unique_ptr<T> a) {
        T* raw = a.get();
        AddRaw(typeid(T), std::move(a));
        return raw;
    }
    // How assets of type T are made when first asked for.
    template <class T>
    static void SetLoader(Loader l) { SetLoaderRaw(typeid(T), std::move(l)); }
    template <class T>
    static bool HasLoader() { return HasLoaderRaw(typeid(T)); }
    // Forgets every asset (tests); pointers handed out before become invalid.
    static void Clear();

    static Asset* GetRaw(std::type_index t, const std::string& name);
    // As GetRaw; on failure fills `error` with why (a broken file is logged once).
    static Asset* TryGet(std::type_index t, const std::string& name, std::string* error);
    static void AddRaw(std::type_index t, std::unique_ptr<Asset> a);
    static void SetLoaderRaw(std::type_index t, Loader l);
    static bool HasLoaderRaw(std::type_index t);
};

}  // namespace eng
