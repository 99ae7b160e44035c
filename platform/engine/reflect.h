#pragma once
// The type registry: builds components and data assets by type name and reads and writes their
// fields by name, for scene, prefab and asset files, the scenario runner and tree dumps.
//
// A component lists its authored fields (and the methods and static members the scenario runner
// may call and read) with Boost.Describe, and its module registers it once at start-up:
//
//   class WavesHandler : public eng::Component {
//   public:
//       int maxEnemy = 10;
//       std::vector<eng::Ref<ShadowObject>> markers;
//       void StartWaves();
//       BOOST_DESCRIBE_CLASS(WavesHandler, (), (maxEnemy, markers, StartWaves), (), ())
//   };
//   eng::Registry::RegisterComponent<WavesHandler>("WavesHandler");
//
// Field values in JSON: numbers, bools, strings; enums by their names (or numbers); vectors and
// colours as arrays; lists; nested described records as objects; Ref<GameObject>, Ref<Transform>
// and Ref<SomeComponent> as an object path ("Player/Camera", "" for a prefab's root) or null;
// pointers to assets (T* with T derived from eng::Asset) by asset name. Integers and floats the
// field cannot hold are refused.
//
// A Ref<T> field whose T is only declared (a hub referring to classes of modules above it) is
// resolved by type name: the first component on the object whose registered type is T or lists
// T among its described bases.
//
// Methods: TypeInfo::methods keeps the argument-free ones (animation events, button wiring);
// TypeInfo::signatures has every described method with its parameter kinds and a call taking
// the arguments as a JSON list (the kinds above, plus const char* as text or null and
// GameObject*, Transform* and SomeComponent* as object paths). Overloads are described as
// `(void(float)) ShowTimerText`; a method that does not fit a full describe list is added with
// AddMethod<&T::Method>("Method"). Described static data and functions (with mod_static) go to
// TypeInfo::statics and signatures; a static eng::Event<> reads as its handler count and calls
// raise it.
#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"

namespace eng {

using json = nlohmann::json;

// A refused content file. The message names the file, the object path and the field.
// Messages longer than kMaxLength (a name or value of thousands of characters) are cut there:
// the file, object and field come first and stay.
class ContentError : public std::runtime_error {
public:
    static constexpr size_t kMaxLength = 600;
    explicit ContentError(const std::string& what) : std::runtime_error(Cut(what)) {}
    explicit ContentError(const char* what) : ContentError(std::string(what)) {}

private:
    static std::string Cut(const std::string& s) { return s.size() <= kMaxLength ? s : s.substr(0, kMaxLength) + "..."; }
};

// Where a value being read comes from, and how references in it are resolved.
struct LoadContext {
    std::string file;
    std::string objectPath;
    std::string field;
    // Finds an object by path in the scene or prefab being built; nullptr if none.
    std::function<GameObject*(std::string_view path)> resolve;
    // References are resolved after the whole tree exists.
    std::vector<std::function<void()>> fixups;
    // "Type.field" of list fields on a prefab's root that the placing entry overrides: the
    // prefab's own lists are not read (their assets would be loaded only to be replaced).
    std::vector<std::string> replacedAtRoot;
    [[noreturn]] void Fail(std::string_view problem) const;
    std::string Where() const;
};

template <class T, class = void> struct ValueIO;  // specialise for custom value types

// Whether T is defined at this point (a Ref may name a class that is only declared).
template <class T, class = void> struct IsComplete : std::false_type {};
template <class T> struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

namespace detail {
// The qualified C++ name of T ("Corventa::Waves::WavesHandler"); T may be incomplete.
template <class T>
std::string_view TypeName() {
    std::string_view s = __PRETTY_FUNCTION__;
    size_t b = s.find("T = ");
    if (b == std::string_view::npos) return s;
    b += 4;
    size_t e = s.find_first_of(";]", b);
    return s.substr(b, e - b);
}
// The first component on `go` whose registered type is, or derives (as described) from, the
// type of that name; null if none.
Component* FindComponentByTypeName(GameObject* go, std::string_view cppName);
}  // namespace detail

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };

// Whether values of T can be read from and written to JSON.
template <class T> constexpr bool IsSerializable();

template <class T> void FromJson(const json& j, T& out, LoadContext& ctx);
template <class T> json ToJson(const T& v);

struct FieldInfo {
    std::string name;
    bool settable = true;
    bool list = false;  // a read replaces the whole value (a list): what it held before is lost
    std::function<void(void* obj, const json& j, LoadContext& ctx)> read;
    std::function<json(const void* obj)> write;
};

// One parameter of a described method: what a caller passes for it, in words ("a number",
// "one of Left|Right", "an object path"), for checks and messages.
struct ParamInfo {
    std::string kind;
};

struct MethodInfo {
    std::string name;
    std::function<void(void* obj)> call;  // zero-argument methods only
    // Every described method, any arity (TypeInfo::signatures): its parameters, and a call with
    // the arguments as a JSON list. `invoke` converts every argument first (a wrong one throws
    // ContentError naming it, and nothing is called), then calls; it returns the result as JSON
    // (null for void). Empty when a parameter is of a type data cannot give. `obj` is ignored
    // for static methods.
    std::vector<ParamInfo> params;
    std::function<json(void* obj, const json& args, LoadContext& ctx)> invoke;
    bool isStatic = false;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;     // argument-free instance methods (as ever)
    std::vector<MethodInfo> signatures;  // every described method, overloads under one name
    std::vector<FieldInfo> statics;      // described static data (obj pointers are ignored)
    std::function<std::unique_ptr<Component>()> createComponent;  // components only
    std::function<std::unique_ptr<Asset>()> createAsset;          // data assets only
    std::vector<std::string> kinds;  // C++ names of the type and of its described bases
    const FieldInfo* Field(std::string_view n) const {
        for (auto& f : fields) if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* Method(std::string_view n) const {
        for (auto& m : methods) if (m.name == n) return &m;
        return nullptr;
    }
    const FieldInfo* Static(std::string_view n) const {
        for (auto& f : statics) if (f.name == n) return &f;
        return nullptr;
    }
    // Extra hand-written entries, for fields that are properties rather than members.
    TypeInfo& AddMethod(std::string n, std::function<void(void*)> f) {
        MethodInfo m;
        m.name = n;
        m.call = f;
        m.invoke = [f](void* o, const json& args, LoadContext& ctx) -> json {
            if (!args.empty()) ctx.Fail("takes no arguments");
            f(o);
            return nullptr;
        };
        signatures.push_back(m);
        methods.push_back(std::move(m));
        return *this;
    }
    // A method with its signature, for classes whose Boost.Describe list is full (it takes about
    // fifty names): AddMethod<&FPSPlayer::HealPlayer>("HealPlayer").
    template <auto Fn> TypeInfo& AddMethod(std::string n);
    // A read-only value computed from the object (an animator's parameters, a source's clip):
    // listed with the fields, so dumps and scenarios see it.
    TypeInfo& AddProperty(std::string n, std::function<json(const void* obj)> get) {
        FieldInfo f;
        f.name = std::move(n);
        f.settable = false;
        f.write = std::move(get);
        fields.push_back(std::move(f));
        return *this;
    }
    // The same for process-wide values of the type.
    TypeInfo& AddStaticProperty(std::string n, std::function<json()> get) {
        FieldInfo f;
        f.name = std::move(n);
        f.settable = false;
        f.write = [get = std::move(get)](const void*) { return get(); };
        statics.push_back(std::move(f));
        return *this;
    }
};

struct Registry {
    template <class T> static TypeInfo& RegisterComponent(const char* name);
    // Data assets load from content/assets/<name>.json: {"type": ..., "fields": {...}}.
    template <class T> static TypeInfo& RegisterDataAsset(const char* name);
    // A type known only for its described static members (process-wide values and calls, such
    // as the app flow's globals); nothing of it is ever made from data.
    template <class T> static TypeInfo& RegisterStatics(const char* name);
    // A described record type (for nested values); registration is optional.
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index t);
    template <class T> static const TypeInfo* Of() { return Find(typeid(T)); }
    static std::vector<const TypeInfo*> All();

    // Reads an object's "fields" entry into a live object of a registered type.
    static void ReadFields(const TypeInfo& t, void* obj, const json& fields, LoadContext& ctx);
    static json WriteFields(const TypeInfo& t, const void* obj);
    // Reads a data asset file into a new asset (throws ContentError).
    static std::unique_ptr<Asset> LoadDataAsset(const std::string& name, const std::string& path);
    static std::unique_ptr<Asset> LoadDataAssetIn(const std::string& name, const std::string& path, LoadContext& ctx);

    static TypeInfo& Insert(TypeInfo t);
};

// ---------------------------------------------------------------------------------------------
// Implementation of the value readers and writers.

template <class T>
constexpr bool IsDescribedRecord() {
    return boost::describe::has_describe_members<T>::value && !std::is_base_of_v<Component, T>;
}

template <class T>
constexpr bool IsSerializable() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool> || std::is_arithmetic_v<U> || std::is_same_v<U, std::string>)
        return true;
    else if constexpr (std::is_enum_v<U>)
        return true;
    else if constexpr (std::is_same_v<U, Vec2> || std::is_same_v<U, Vec3> || std::is_same_v<U, Quat> ||
                       std::is_same_v<U, Color>)
        return true;
    else if constexpr (IsRef<U>::value) {
        using R = typename IsRef<U>::type;
        if constexpr (IsComplete<R>::value) return std::is_base_of_v<Object, R>;
        else return true;  // only objects are referenced
    }
    else if constexpr (IsVector<U>::value)
        return IsSerializable<typename IsVector<U>::type>();
    else if constexpr (std::is_pointer_v<U>)
        return std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<U>>>;
    else if constexpr (requires { ValueIO<U>::Read; })
        return true;
    else
        return IsDescribedRecord<U>();
}

namespace detail {
[[noreturn]] void ThrowType(LoadContext& ctx, const char* expected, const json& got);
[[noreturn]] void ThrowRange(LoadContext& ctx, double lo, double hi, const json& got);
std::string EnumDump(int64_t v);
template <class E>
bool EnumFromName(std::string_view s, E& out) {
    bool ok = false;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (!ok && s == D.name) { out = D.value; ok = true; }
    });
    return ok;
}
template <class E>
const char* EnumToName(E v) {
    const char* r = nullptr;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (!r && D.value == v) r = D.name;
    });
    return r;
}
Asset* FindAssetForField(std::type_index t, const std::string& name, LoadContext& ctx);
GameObject* ResolveRefPath(const std::string& path, LoadContext& ctx);
}  // namespace detail

// The text of an enum value: its declared name, or the number when it has none.
template <class E>
std::string EnumName(E v) {
    if constexpr (boost::describe::has_describe_enumerators<E>::value) {
        if (const char* n = detail::EnumToName(v)) return n;
    }
    return std::to_string(static_cast<int64_t>(v));
}
template <class E>
bool EnumFromString(std::string_view s, E& out) {
    if constexpr (boost::describe::has_describe_enumerators<E>::value) return detail::EnumFromName(s, out);
    return false;
}

template <class T>
void FromJson(const json& j, T& out, LoadContext& ctx) {
    using U = T;
    if constexpr (std::is_same_v<U, bool>) {
        if (!j.is_boolean()) detail::ThrowType(ctx, "a bool", j);
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<U>) {
        // A value the field cannot hold is refused (converting it would be undefined).
        if (!j.is_number()) detail::ThrowType(ctx, "a number", j);
        // Checked before the cast: an int field given 1e10 would otherwise wrap (or be undefined).
        constexpr double lo = double(std::numeric_limits<U>::min()), hi = double(std::numeric_limits<U>::max());
        if (j.is_number_unsigned()) {
            if (j.get<uint64_t>() > uint64_t(std::numeric_limits<U>::max())) detail::ThrowRange(ctx, lo, hi, j);
            out = static_cast<U>(j.get<uint64_t>());
        } else if (j.is_number_integer()) {
            int64_t v = j.get<int64_t>();
            if ((std::is_unsigned_v<U> && v < 0) || (!std::is_unsigned_v<U> && v < int64_t(std::numeric_limits<U>::min())) ||
                (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<U>::max())))
                detail::ThrowRange(ctx, lo, hi, j);
            out = static_cast<U>(v);
        } else {
            double d = j.get<double>();
            if (!(d >= lo && d <= hi)) detail::ThrowRange(ctx, lo, hi, j);
            if (d != std::floor(d)) detail::ThrowType(ctx, "a whole number", j);
            out = static_cast<U>(d);
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        if (!j.is_number()) detail::ThrowType(ctx, "a number", j);
        double d = j.get<double>();
        // JSON has no infinity, but 1e39 is one once it is a float.
        if (!(std::fabs(d) <= double(std::numeric_limits<U>::max()))) ctx.Fail("out of range: not a finite number, got " + j.dump());
        out = static_cast<U>(d);
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (!j.is_string()) detail::ThrowType(ctx, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (std::is_enum_v<U>) {
        if (j.is_number_integer()) {
            // A number must be one of the declared values: an out-of-range one would index tables.
            int64_t v = j.get<int64_t>();
            bool known = true;
            if constexpr (boost::describe::has_describe_enumerators<U>::value) {
                known = false;
                boost::mp11::mp_for_each<boost::describe::describe_enumerators<U>>([&](auto D) {
                    known = known || int64_t(D.value) == v;
                });
            }
            if (!known) ctx.Fail("unknown value " + std::to_string(v));
            out = static_cast<U>(v);
        } else if (j.is_string()) {
            if (!EnumFromString(j.get<std::string>(), out)) ctx.Fail("unknown value \"" + j.get<std::string>() + "\"");
        } else {
            detail::ThrowType(ctx, "an enum name", j);
        }
    } else if constexpr (std::is_same_v<U, Vec2>) {
        if (!j.is_array() || j.size() != 2) detail::ThrowType(ctx, "[x, y]", j);
        FromJson(j[0], out.x, ctx); FromJson(j[1], out.y, ctx);
    } else if constexpr (std::is_same_v<U, Vec3>) {
        if (!j.is_array() || j.size() != 3) detail::ThrowType(ctx, "[x, y, z]", j);
        FromJson(j[0], out.x, ctx); FromJson(j[1], out.y, ctx); FromJson(j[2], out.z, ctx);
    } else if constexpr (std::is_same_v<U, Quat>) {
        // Euler degrees [x, y, z], or a quaternion [x, y, z, w].
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) detail::ThrowType(ctx, "Euler [x, y, z]", j);
        if (j.size() == 3) { Vec3 e; FromJson(j, e, ctx); out = Quat::Euler(e); }
        else { FromJson(j[0], out.x, ctx); FromJson(j[1], out.y, ctx); FromJson(j[2], out.z, ctx); FromJson(j[3], out.w, ctx); out = out.Normalized(); }
    } else if constexpr (std::is_same_v<U, Color>) {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) detail::ThrowType(ctx, "[r, g, b, a]", j);
        FromJson(j[0], out.r, ctx); FromJson(j[1], out.g, ctx); FromJson(j[2], out.b, ctx);
        out.a = 1.f;
        if (j.size() == 4) FromJson(j[3], out.a, ctx);
    } else if constexpr (IsRef<U>::value) {
        using R = typename IsRef<U>::type;
        if (j.is_null()) { out = nullptr; return; }
        if (!j.is_string()) detail::ThrowType(ctx, "an object path or null", j);
        std::string path = j.get<std::string>();
        // Where the reference was written, for the deferred message (not the fixups: copying
        // those into every fixup would grow without bound).
        LoadContext where;
        where.file = ctx.file;
        where.objectPath = ctx.objectPath;
        where.field = ctx.field;
        where.resolve = ctx.resolve;
        T* slot = &out;
        ctx.fixups.push_back([slot, path, where]() mutable {
            GameObject* go = detail::ResolveRefPath(path, where);
            if constexpr (std::is_same_v<R, GameObject>) {
                *slot = go;
            } else if constexpr (std::is_same_v<R, Transform>) {
                *slot = go->transform();
            } else if constexpr (!IsComplete<R>::value) {
                Component* c = detail::FindComponentByTypeName(go, detail::TypeName<R>());
                if (!c) where.Fail("object \"" + path + "\" has no component of the referenced type");
                *slot = T::FromHandle(c->handle());
            } else {
                R* c = go->GetComponent<R>();
                if (!c) where.Fail("object \"" + path + "\" has no component of the referenced type");
                *slot = c;
            }
        });
    } else if constexpr (IsVector<U>::value) {
        if (!j.is_array()) detail::ThrowType(ctx, "a list", j);
        out.clear();
        out.resize(j.size());
        std::string base = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = base + "[" + std::to_string(i) + "]";
            FromJson(j[i], out[i], ctx);
        }
        ctx.field = base;
    } else if constexpr (std::is_pointer_v<U>) {
        using A = std::remove_cv_t<std::remove_pointer_t<U>>;
        if (j.is_null()) { out = nullptr; return; }
        if (!j.is_string()) detail::ThrowType(ctx, "an asset name or null", j);
        out = static_cast<U>(detail::FindAssetForField(typeid(A), j.get<std::string>(), ctx));
    } else if constexpr (requires { ValueIO<U>::Read; }) {
        ValueIO<U>::Read(j, out, ctx);
    } else if constexpr (IsDescribedRecord<U>()) {
        if (!j.is_object()) detail::ThrowType(ctx, "an object", j);
        std::string base = ctx.field;
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false;
            boost::mp11::mp_for_each<boost::describe::describe_members<U, boost::describe::mod_public | boost::describe::mod_inherited>>([&](auto D) {
                using M = std::remove_cvref_t<decltype(out.*D.pointer)>;
                if (found || it.key() != D.name) return;
                found = true;
                if constexpr (IsSerializable<M>()) {
                    ctx.field = base + "." + D.name;
                    FromJson(it.value(), out.*D.pointer, ctx);
                } else {
                    ctx.Fail(std::string("field \"") + D.name + "\" cannot be set from data");
                }
            });
            if (!found) { ctx.field = base; ctx.Fail("unknown field \"" + it.key() + "\""); }
        }
        ctx.field = base;
    } else {
        static_assert(sizeof(U) == 0, "type cannot be read from JSON");
    }
}

template <class T>
json ToJson(const T& v) {
    using U = T;
    if constexpr (std::is_same_v<U, bool> || std::is_arithmetic_v<U> || std::is_same_v<U, std::string>) {
        return json(v);
    } else if constexpr (std::is_enum_v<U>) {
        return json(EnumName(v));
    } else if constexpr (std::is_same_v<U, Vec2>) {
        return json::array({v.x, v.y});
    } else if constexpr (std::is_same_v<U, Vec3>) {
        return json::array({v.x, v.y, v.z});
    } else if constexpr (std::is_same_v<U, Quat>) {
        Vec3 e = v.EulerAngles();
        return json::array({e.x, e.y, e.z});
    } else if constexpr (std::is_same_v<U, Color>) {
        return json::array({v.r, v.g, v.b, v.a});
    } else if constexpr (IsRef<U>::value && !IsComplete<typename IsRef<U>::type>::value) {
        auto* p = dynamic_cast<const Component*>(ObjectTable::Get(v.handle()));
        if (!p) return nullptr;
        return p->transform()->Path();
    } else if constexpr (IsRef<U>::value) {
        auto* p = v.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<typename IsRef<U>::type, GameObject>) return p->transform()->Path();
        else return p->transform()->Path();
    } else if constexpr (IsVector<U>::value) {
        json a = json::array();
        for (auto& e : v) a.push_back(ToJson(e));
        return a;
    } else if constexpr (std::is_pointer_v<U>) {
        if constexpr (std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<U>>>) {
            return v ? json(v->name) : json(nullptr);
        } else {
            return json("<pointer>");
        }
    } else if constexpr (requires { ValueIO<U>::Write; }) {
        return ValueIO<U>::Write(v);
    } else if constexpr (IsDescribedRecord<U>()) {
        json o = json::object();
        boost::mp11::mp_for_each<boost::describe::describe_members<U, boost::describe::mod_public | boost::describe::mod_inherited>>([&](auto D) {
            using M = std::remove_cvref_t<decltype(v.*D.pointer)>;
            if constexpr (IsSerializable<M>()) o[D.name] = ToJson(v.*D.pointer);
        });
        return o;
    } else {
        return json("<opaque>");
    }
}

namespace detail {
template <class T> concept Complete = requires { sizeof(T); };

// How a call argument of parameter type P is held between reading it and the call.
template <class P> struct Arg {
    using U = std::remove_cvref_t<P>;
    using Ptr = std::remove_cv_t<std::remove_pointer_t<U>>;
    static constexpr bool kCString = std::is_same_v<U, const char*>;
    static constexpr bool kView = std::is_same_v<U, std::string_view>;
    // Scene objects by path: GameObject*, Transform*, SomeComponent*.
    static constexpr bool kObject = [] {
        if constexpr (std::is_pointer_v<U> && std::is_class_v<Ptr> && Complete<Ptr>)
            return std::is_same_v<Ptr, GameObject> || std::is_base_of_v<Component, Ptr>;
        else
            return false;
    }();
    static constexpr bool kValue = [] {
        if constexpr (kCString || kView || kObject) return false;
        else if constexpr (std::is_class_v<U> && !Complete<U>) return false;
        else if constexpr (std::is_pointer_v<U> && !Complete<Ptr>) return false;
        else if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) return false;
        else return IsSerializable<U>();
    }();
    static constexpr bool kSupported = kCString || kView || kObject || kValue;
    using Store = std::conditional_t<kCString || kView, std::pair<bool, std::string>,
                                     std::conditional_t<kSupported, U, int>>;

    static std::string Kind() {
        if constexpr (kCString) return "a string or null";
        else if constexpr (kView) return "a string";
        else if constexpr (kObject) return "an object path or null";
        else if constexpr (!kSupported) return "a value scenarios cannot give";
        else if constexpr (std::is_same_v<U, bool>) return "true or false";
        else if constexpr (std::is_integral_v<U>) return "a whole number";
        else if constexpr (std::is_floating_point_v<U>) return "a number";
        else if constexpr (std::is_same_v<U, std::string>) return "a string";
        else if constexpr (std::is_enum_v<U>) {
            std::string s = "one of ";
            if constexpr (boost::describe::has_describe_enumerators<U>::value) {
                bool first = true;
                boost::mp11::mp_for_each<boost::describe::describe_enumerators<U>>([&](auto D) {
                    s += first ? "" : "|";
                    s += D.name;
                    first = false;
                });
            } else {
                s += "its numbers";
            }
            return s;
        } else if constexpr (std::is_same_v<U, Vec2>) return "[x, y]";
        else if constexpr (std::is_same_v<U, Vec3>) return "[x, y, z]";
        else if constexpr (std::is_same_v<U, Quat>) return "Euler degrees [x, y, z]";
        else if constexpr (std::is_same_v<U, Color>) return "[r, g, b, a]";
        else if constexpr (IsRef<U>::value) return "an object path or null";
        else if constexpr (std::is_pointer_v<U>) return "an asset name or null";
        else if constexpr (IsVector<U>::value) return "a list";
        else return "an object";
    }

    static void Read(const json& j, Store& out, LoadContext& ctx) {
        if constexpr (kCString || kView) {
            if (kCString && j.is_null()) { out = {false, {}}; return; }
            if (!j.is_string()) ThrowType(ctx, kCString ? "a string or null" : "a string", j);
            out = {true, j.get<std::string>()};
        } else if constexpr (kObject) {
            if (j.is_null()) { out = nullptr; return; }
            if (!j.is_string()) ThrowType(ctx, "an object path or null", j);
            GameObject* go = ResolveRefPath(j.get<std::string>(), ctx);
            if constexpr (std::is_same_v<Ptr, GameObject>) out = go;
            else if constexpr (std::is_same_v<Ptr, Transform>) out = go->transform();
            else {
                out = go->GetComponent<Ptr>();
                if (!out) ctx.Fail("object \"" + j.get<std::string>() + "\" has no component of the parameter's type");
            }
        } else if constexpr (kValue) {
            FromJson(j, out, ctx);
            if constexpr (std::is_enum_v<U> && boost::describe::has_describe_enumerators<U>::value) {
                // A call gets only the enumeration's declared values, also when given by number.
                if (!detail::EnumToName(out)) ctx.Fail("no value " + j.dump() + " in " + Kind());
            }
        } else {
            ctx.Fail("cannot be given from data");
        }
    }
    static P Pass(Store& s) {
        if constexpr (kCString) return s.first ? s.second.c_str() : nullptr;
        else if constexpr (kView) return std::string_view(s.second);
        else return static_cast<P>(s);
    }
};

template <class F> struct FnTraits;
template <class R, class... A> struct FnTraits<R (*)(A...)> { using Ret = R; using Args = boost::mp11::mp_list<A...>; };
template <class R, class... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...)> { using Ret = R; using Args = boost::mp11::mp_list<A...>; };
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class F> struct FnClass { using type = void; };
template <class R, class C, class... A> struct FnClass<R (C::*)(A...)> { using type = C; };
template <class R, class C, class... A> struct FnClass<R (C::*)(A...) const> { using type = C; };
template <class R, class C, class... A> struct FnClass<R (C::*)(A...) noexcept> { using type = C; };
template <class R, class C, class... A> struct FnClass<R (C::*)(A...) const noexcept> { using type = C; };

template <class R> json ResultJson(R&& r) {
    using U = std::remove_cvref_t<R>;
    using X = std::remove_cv_t<std::remove_pointer_t<U>>;
    if constexpr (std::is_class_v<X> && !Complete<X>) {
        return json("<opaque>");
    } else if constexpr (Arg<U>::kObject) {
        if (!r) return nullptr;
        return r->transform()->Path();
    } else if constexpr (IsSerializable<U>()) {
        return ToJson(static_cast<const U&>(r));
    } else {
        return json("<opaque>");
    }
}

// The method entry for a described member or static function `ptr`.
template <class T, class Fp, class... A>
MethodInfo MakeSignature(const char* name, Fp ptr, boost::mp11::mp_list<A...>) {
    MethodInfo m;
    m.name = name;
    m.isStatic = !std::is_member_function_pointer_v<Fp>;
    (m.params.push_back({Arg<A>::Kind()}), ...);
    if constexpr ((Arg<A>::kSupported && ...)) {
        m.invoke = [ptr](void* o, const json& args, LoadContext& ctx) -> json {
            constexpr size_t n = sizeof...(A);
            if (!args.is_array()) ThrowType(ctx, "a list of arguments", args);
            if (args.size() != n)
                ctx.Fail("takes " + std::to_string(n) + " argument(s), got " + std::to_string(args.size()));
            std::tuple<typename Arg<A>::Store...> st{};
            std::string base = ctx.field;
            [&]<size_t... I>(std::index_sequence<I...>) {
                ((ctx.field = (base.empty() ? "" : base + ": ") + "argument " + std::to_string(I + 1),
                  Arg<A>::Read(args[I], std::get<I>(st), ctx)), ...);
            }(std::index_sequence_for<A...>{});
            for (auto& fx : ctx.fixups) fx();
            ctx.fixups.clear();
            ctx.field = base;
            using R = typename FnTraits<Fp>::Ret;
            auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
                if constexpr (std::is_member_function_pointer_v<Fp>)
                    return (static_cast<T*>(o)->*ptr)(Arg<A>::Pass(std::get<I>(st))...);
                else
                    return ptr(Arg<A>::Pass(std::get<I>(st))...);
            };
            if constexpr (std::is_void_v<R>) {
                call(std::index_sequence_for<A...>{});
                return nullptr;
            } else {
                return ResultJson(call(std::index_sequence_for<A...>{}));
            }
        };
    }
    return m;
}

template <class T>
void CollectStatics(TypeInfo& ti) {
    using namespace boost::describe;
    boost::mp11::mp_for_each<describe_members<T, mod_public | mod_static | mod_inherited>>([&](auto D) {
        using M = std::remove_cvref_t<decltype(*D.pointer)>;
        FieldInfo f;
        f.name = D.name;
        auto ptr = D.pointer;
        if constexpr (std::is_same_v<M, Event<>>) {
            // An event reads as its number of handlers; calling it raises it.
            f.settable = false;
            f.write = [ptr](const void*) { return json(ptr->Count()); };
            MethodInfo m;
            m.name = D.name;
            m.isStatic = true;
            m.invoke = [ptr](void*, const json& args, LoadContext& ctx) -> json {
                if (!args.empty()) ctx.Fail("an event takes no arguments");
                ptr->Raise();
                return nullptr;
            };
            ti.signatures.push_back(std::move(m));
        } else if constexpr (IsSerializable<M>() && !std::is_const_v<std::remove_reference_t<decltype(*D.pointer)>>) {
            f.read = [ptr](void*, const json& j, LoadContext& ctx) { FromJson(j, *ptr, ctx); };
            f.write = [ptr](const void*) { return ToJson(*ptr); };
        } else if constexpr (IsSerializable<M>()) {
            f.settable = false;
            f.write = [ptr](const void*) { return ToJson(*ptr); };
        } else {
            f.settable = false;
            f.write = [](const void*) { return json("<opaque>"); };
        }
        ti.statics.push_back(std::move(f));
    });
    boost::mp11::mp_for_each<describe_members<T, mod_public | mod_static | mod_function | mod_inherited>>([&](auto D) {
        using P = std::remove_cv_t<decltype(D.pointer)>;
        ti.signatures.push_back(MakeSignature<T>(D.name, P(D.pointer), typename FnTraits<P>::Args{}));
    });
}

template <class T>
void CollectKinds(std::vector<std::string>& out) {
    out.emplace_back(TypeName<T>());
    if constexpr (boost::describe::has_describe_bases<T>::value)
        boost::mp11::mp_for_each<boost::describe::describe_bases<T, boost::describe::mod_any_access>>(
            [&](auto D) { CollectKinds<typename decltype(D)::type>(out); });
}

template <class T>
void CollectMembers(TypeInfo& ti) {
    using namespace boost::describe;
    boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited>>([&](auto D) {
        using M = std::remove_cvref_t<decltype(std::declval<T&>().*D.pointer)>;
        FieldInfo f;
        f.name = D.name;
        auto ptr = D.pointer;
        if constexpr (IsSerializable<M>()) {
            f.read = [ptr](void* o, const json& j, LoadContext& ctx) { FromJson(j, static_cast<T*>(o)->*ptr, ctx); };
            f.write = [ptr](const void* o) { return ToJson(static_cast<const T*>(o)->*ptr); };
            f.list = IsVector<M>::value;
        } else {
            f.settable = false;
            f.write = [](const void*) { return json("<opaque>"); };
        }
        ti.fields.push_back(std::move(f));
    });
    boost::mp11::mp_for_each<describe_members<T, mod_public | mod_inherited | mod_function>>([&](auto D) {
        using P = decltype(D.pointer);
        using Fp = std::remove_cv_t<P>;
        MethodInfo sig = MakeSignature<T>(D.name, Fp(D.pointer), typename FnTraits<Fp>::Args{});
        if constexpr (std::is_invocable_v<P, T&>) {
            auto ptr = D.pointer;
            MethodInfo m = sig;
            m.call = [ptr](void* o) { (static_cast<T*>(o)->*ptr)(); };
            ti.methods.push_back(std::move(m));
        }
        ti.signatures.push_back(std::move(sig));
    });
    CollectStatics<T>(ti);
}
}  // namespace detail

template <class T>
TypeInfo& Registry::RegisterComponent(const char* name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo ti;
    ti.name = name;
    ti.type = typeid(T);
    if constexpr (boost::describe::has_describe_members<T>::value) detail::CollectMembers<T>(ti);
    detail::CollectKinds<T>(ti.kinds);
    ti.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    return Insert(std::move(ti));
}

template <auto Fn>
TypeInfo& TypeInfo::AddMethod(std::string n) {
    using Fp = decltype(Fn);
    using C = typename detail::FnClass<Fp>::type;
    MethodInfo m = detail::MakeSignature<C>("", Fn, typename detail::FnTraits<Fp>::Args{});
    m.name = std::move(n);
    signatures.push_back(std::move(m));
    return *this;
}

template <class T>
TypeInfo& Registry::RegisterStatics(const char* name) {
    TypeInfo ti;
    ti.name = name;
    ti.type = typeid(T);
    if constexpr (boost::describe::has_describe_members<T>::value) detail::CollectStatics<T>(ti);
    return Insert(std::move(ti));
}

template <class T>
TypeInfo& Registry::RegisterDataAsset(const char* name) {
    static_assert(std::is_base_of_v<Asset, T>);
    TypeInfo ti;
    ti.name = name;
    ti.type = typeid(T);
    if constexpr (boost::describe::has_describe_members<T>::value) detail::CollectMembers<T>(ti);
    ti.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
    TypeInfo& r = Insert(std::move(ti));
    Assets::SetLoader<T>([](const std::string& n) { return LoadDataAsset(n, Content::Path("assets/" + n + ".json")); });
    return r;
}

}  // namespace eng
