// Scenario addresses: "Path:Component.field", "asset:Name/field", "static:Type/field", with
// member paths ("gameStats[0].current") and n-th same-named objects ("Pool/Bullet[3]").
#include <cmath>
#include <filesystem>
#include <map>

#include "app/scenario_internal.h"
#include "platform/engine/assets.h"
#include "platform/engine/reflect.h"
#include "platform/engine/world.h"

namespace app::scn {

namespace {

// "name[3]" -> ("name", 3); "name" -> ("name", -1). false when the brackets are broken.
bool SplitIndex(const std::string& seg, std::string& name, long& index) {
    // Callers refuse an empty segment first, since seg.back() below needs at least one character.
    // An index of -1 means no brackets were written, which is different from "[0]".
    index = -1;
    size_t open = seg.find('[');
    if (open == std::string::npos) {
        name = seg;
        // A closing bracket without an opening one, as in "Bullet3]", is refused rather than taken
        // as part of the name.
        return seg.find(']') == std::string::npos;
    }
    if (seg.back() != ']' || open == 0) return false;
    name = seg.substr(0, open);
    std::string num = seg.substr(open + 1, seg.size() - open - 2);
    // Only digits get this far, so "[-1]" and "[]" are refused. The limit of six digits keeps
    // std::stol below from throwing out of range.
    if (num.empty() || num.size() > 6 || num.find_first_not_of("0123456789") != std::string::npos) return false;
    index = std::stol(num);
    return true;
}

// Splits "gameStats[0].current" into first = "gameStats" and rest = index 0, then key "current".
// The first name is the registered field or method; the later steps are followed inside that
// field's JSON value by Walk. On false, first and rest may be partly filled.
bool ParseMemberPath(const std::string& text, std::string& first, std::vector<Seg>& rest) {
    size_t i = 0;
    while (i < text.size() && text[i] != '.' && text[i] != '[') ++i;
    first = text.substr(0, i);
    if (first.empty()) return false;
    while (i < text.size()) {
        Seg s;
        if (text[i] == '.') {
            size_t j = i + 1;
            while (j < text.size() && text[j] != '.' && text[j] != '[') ++j;
            s.key = text.substr(i + 1, j - i - 1);
            if (s.key.empty()) return false;
            i = j;
        } else {
            size_t close = text.find(']', i);
            if (close == std::string::npos || close == i + 1) return false;
            std::string in = text.substr(i + 1, close - i - 1);
            // Up to six digits make an index, so "[0]" counts from the start of the list. Other
            // text becomes a key: "[Base]" gives the same step as ".Base", and Walk decides from
            // the value it meets whether that key names a list element or a record member.
            if (in.find_first_not_of("0123456789") == std::string::npos && in.size() <= 6) s.index = std::stol(in);
            else s.key = in;
            i = close + 1;
        }
        rest.push_back(std::move(s));
    }
    return true;
}

// The registered type of a data asset, from its file's "type".
const eng::TypeInfo* AssetType(const std::string& name, std::string& err) {
    // Kept for the life of the process, so each asset file's type is read from disk once; a "type"
    // edited afterwards is not noticed. Failures are not stored, so a file that was missing or
    // malformed is tried again on the next call.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::string path = eng::Content::Path("assets/" + name + ".json");
        std::error_code ec;
        // The error_code overload reports a file system error as "not a regular file" instead of
        // throwing, which matters because this test stands outside the try block.
        if (!std::filesystem::is_regular_file(path, ec)) {
            err = "no data asset \"" + name + "\" (" + path + ")";
            return nullptr;
        }
        try {
            json j = eng::Content::ReadJson(path);
            if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
                err = path + ": a data asset needs a \"type\"";
                return nullptr;
            }
            it = cache.emplace(name, j["type"].get<std::string>()).first;
        } catch (const std::exception& e) {
            err = e.what();
            return nullptr;
        }
    }
    // Looked up on each call, also for a cached name. A type without createAsset is registered but
    // is no data asset, so it gives the error and nullptr just as an unknown type does.
    const eng::TypeInfo* t = eng::Registry::Find(it->second);
    if (!t || !t->createAsset) err = "asset \"" + name + "\" is of type \"" + it->second + "\", which is not a registered data asset";
    return t && t->createAsset ? t : nullptr;
}

// Where an address's member lives now.
struct Target {
    const eng::TypeInfo* type = nullptr;
    void* obj = nullptr;  // nullptr for statics
    // Set for component addresses only.
    eng::GameObject* go = nullptr;
};

// Resolves the address against the scene as it is now, so the pointers in t should be used at once
// and not kept across frames. Got::missing is returned for an absent object or component, which
// may still appear as the scene changes; an unknown type or an asset that does not load is
// Got::bad. On success t.type is set for each kind of address.
Got Locate(eng::World& w, const Address& a, Target& t, std::string& err) {
    switch (a.kind) {
        case Address::Static:
            t.type = eng::Registry::Find(a.type);
            if (!t.type) { err = "no registered type \"" + a.type + "\""; return Got::bad; }
            return Got::ok;
        case Address::Asset: {
            t.type = AssetType(a.path, err);
            if (!t.type) return Got::bad;
            std::string why;
            eng::Asset* as = eng::Assets::TryGet(t.type->type, a.path, &why);
            if (!as) { err = "asset \"" + a.path + "\" did not load: " + why; return Got::bad; }
            t.obj = as;
            return Got::ok;
        }
        case Address::Component: {
            t.go = FindObject(w, a.path);
            if (!t.go) { err = "no object \"" + a.path + "\""; return Got::missing; }
            // The first of its type that is active and enabled, else the first of its type.
            for (int pass = 0; pass < 2 && !t.obj; ++pass)
                for (auto& c : t.go->components())
                    if (c->typeInfo() && c->typeInfo()->name == a.type && !c->destroying_ &&
                        (pass == 1 || c->isActiveAndEnabled())) {
                        // The type name must match exactly, so a component of a derived type is
                        // not found under its base's name. Pass 0 takes only active and enabled
                        // components; pass 1 runs when that found none and takes the first that is
                        // not being destroyed.
                        t.obj = c.get();
                        t.type = c->typeInfo();
                        break;
                    }
            if (!t.obj) { err = "object \"" + a.path + "\" has no component " + a.type; return Got::missing; }
            return Got::ok;
        }
    }
    return Got::bad;
}

// Static and instance members are looked up separately: a static: address does not reach instance
// fields. Returns null when the type has no such field.
const eng::FieldInfo* FieldOf(const Address& a, const eng::TypeInfo& t) {
    return a.kind == Address::Static ? t.Static(a.member) : t.Field(a.member);
}

// Follows the member path's later steps inside a value. Arrays take "[n]" or "[name]" (the
// element whose "name" is that).
json* Walk(json& v, const std::vector<Seg>& rest, std::string& err, Got& status) {
    // The result points into v, so it lives only as long as v, and assigning through it changes v.
    // SetValue relies on this to edit one member of a larger value.
    json* cur = &v;
    // Collects the steps taken so far for the error text. It starts with "[" or "." so that the
    // caller can put the field's name in front: "gameStats" and "[7]: the list has 2 element(s)"
    // join into one message.
    std::string where;
    for (const Seg& s : rest) {
        if (s.index >= 0) {
            where += "[" + std::to_string(s.index) + "]";
            if (!cur->is_array()) { err = where + ": not a list"; status = Got::bad; return nullptr; }
            // A list that is too short is Got::missing, as is an element name not found below,
            // because lists can grow while the game runs. Indexing something that is not a list,
            // or naming a member a record lacks, is Got::bad.
            if (size_t(s.index) >= cur->size()) {
                err = where + ": the list has " + std::to_string(cur->size()) + " element(s)";
                status = Got::missing;
                return nullptr;
            }
            cur = &(*cur)[size_t(s.index)];
        } else if (cur->is_array()) {
            where += "[" + s.key + "]";
            json* found = nullptr;
            for (auto& e : *cur)
                if (e.is_object() && e.contains("name") && e["name"] == s.key) { found = &e; break; }
            if (!found) { err = where + ": no element named \"" + s.key + "\""; status = Got::missing; return nullptr; }
            cur = found;
        } else {
            where += "." + s.key;
            // Checked before the lookup because operator[] on a non-const json object would insert
            // a null member for an unknown key.
            if (!cur->is_object() || !cur->contains(s.key)) {
                err = where + ": no such member";
                status = Got::bad;
                return nullptr;
            }
            cur = &(*cur)[s.key];
        }
    }
    return cur;
}

// The pointers refer into t.signatures, in registration order, which is also the order in which
// overloads are tried. A static: address gets static methods only, while a component or asset
// address gets both static and instance ones.
std::vector<const eng::MethodInfo*> Overloads(const eng::TypeInfo& t, const std::string& name, bool statics) {
    std::vector<const eng::MethodInfo*> v;
    for (auto& m : t.signatures)
        if (m.name == name && (statics ? m.isStatic : true)) v.push_back(&m);
    return v;
}

std::string Signature(const eng::MethodInfo& m) {
    std::string s = m.name + "(";
    for (size_t i = 0; i < m.params.size(); ++i) s += (i ? ", " : "") + m.params[i].kind;
    return s + ")";
}

// Whether a JSON value can be what a parameter's kind asks for (load-time, no scene needed).
bool Fits(const std::string& kind, const json& v) {
    // Kinds are told apart by their exact text, the same text that error messages show. Rewording
    // a kind where it is produced without changing it here would let it fall through to the final
    // return, which accepts any value.
    if (kind == "a number") return v.is_number();
    // A float without a fraction counts as whole: 4.0 passes, 4.5 does not.
    if (kind == "a whole number") return v.is_number_integer() || (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>());
    if (kind == "true or false") return v.is_boolean();
    if (kind == "a string") return v.is_string();
    if (kind == "a string or null" || kind == "an object path or null" || kind == "an asset name or null")
        return v.is_string() || v.is_null();
    if (kind == "a value scenarios cannot give") return false;
    if (kind.rfind("one of ", 0) == 0) {
        // An enumeration may also be given as a whole number; its range is not checked here.
        if (v.is_number_integer()) return true;
        if (!v.is_string()) return false;
        // Bars around both the list and the name stop a partial match: with "one of Low|High" the
        // search for "|Low|" succeeds in "|Low|High|", while "|Lo|" is not found.
        std::string names = "|" + kind.substr(7) + "|";
        return names.find("|" + v.get<std::string>() + "|") != std::string::npos;
    }
    auto numbers = [&](size_t lo, size_t hi) {
        if (!v.is_array() || v.size() < lo || v.size() > hi) return false;
        for (auto& e : v) if (!e.is_number()) return false;
        return true;
    };
    if (kind == "[x, y]") return numbers(2, 2);
    if (kind == "[x, y, z]" || kind == "Euler degrees [x, y, z]") return numbers(3, 4);
    if (kind == "[r, g, b, a]") return numbers(3, 4);
    if (kind == "a list") return v.is_array();
    // A kind not listed above passes at load, leaving the decision to the method's invoke during
    // the run.
    return true;
}

}  // namespace

// Keeps values quoted in messages to 80 bytes: a longer text is cut to 77 and "..." is added.
std::string Short(const json& j) {
    std::string s = j.dump();
    if (s.size() > 80) s = s.substr(0, 77) + "...";
    return s;
}

// Checks syntax only; whether the type and member exist is left to CheckAddress.
// "Player/Model:Animator.layers[Base].state" gives path "Player/Model", type "Animator", member
// "layers" and rest "Base", "state". For an asset, path holds the asset's name and type stays
// empty.
std::string ParseAddress(const std::string& text, Address& out) {
    out = Address{};
    out.text = text;
    std::string memberText;
    auto prefixed = [&](const char* p, Address::Kind k) {
        size_t n = std::char_traits<char>::length(p);
        if (text.compare(0, n, p) != 0) return false;
        size_t slash = text.find('/', n);
        out.kind = k;
        // A matching prefix returns true even when the name or the slash is missing. That keeps
        // "asset:Name" from being tried as a component address; memberText stays empty and the
        // caller reports the form that was expected.
        if (slash == std::string::npos || slash == n) return true;
        (k == Address::Asset ? out.path : out.type) = text.substr(n, slash - n);
        memberText = text.substr(slash + 1);
        return true;
    };
    if (prefixed("asset:", Address::Asset) || prefixed("static:", Address::Static)) {
        if (memberText.empty())
            return "address \"" + text + "\" is not " + (out.kind == Address::Asset ? "asset:Name/field" : "static:Type/field");
    } else {
        // The last colon ends the object path, and the dot is searched for after it, so object
        // names may themselves contain colons and dots. The member path therefore has to be free
        // of colons.
        size_t colon = text.rfind(':');
        size_t dot = colon == std::string::npos ? std::string::npos : text.find('.', colon);
        if (colon == std::string::npos || dot == std::string::npos || colon == 0)
            return "address \"" + text + "\" is not Path:Component.member";
        out.kind = Address::Component;
        out.path = text.substr(0, colon);
        out.type = text.substr(colon + 1, dot - colon - 1);
        memberText = text.substr(dot + 1);
        // Check the object path's brackets now, so a typo fails before the run.
        if (auto e = CheckObjectPath(out.path); !e.empty()) return e;
    }
    if (!ParseMemberPath(memberText, out.member, out.rest)) return "member path \"" + memberText + "\" in \"" + text + "\" is malformed";
    return "";
}

// Needs no scene, so it can run at load. Only the first member name is checked against the type;
// the steps in a.rest depend on the live value and are followed by Walk during the run.
std::string CheckAddress(const Address& a, bool call) {
    const eng::TypeInfo* t = nullptr;
    std::string err;
    if (a.kind == Address::Asset) {
        t = AssetType(a.path, err);
        if (!t) return err;
    } else {
        t = eng::Registry::Find(a.type);
        if (!t) return "no registered type \"" + a.type + "\"";
        // Without this a registered type that cannot be a component would pass here and then never
        // be found on an object.
        if (a.kind == Address::Component && !t->createComponent) return "\"" + a.type + "\" is not a component type";
    }
    if (call) {
        if (!a.rest.empty()) return "a method address ends at the method";
        if (Overloads(*t, a.member, a.kind == Address::Static).empty())
            return t->name + " has no callable " + (a.kind == Address::Static ? "static " : "") + "method \"" + a.member + "\"";
        return "";
    }
    if (!FieldOf(a, *t))
        return t->name + " has no " + (a.kind == Address::Static ? "static field" : "field") + " \"" + a.member + "\"";
    return "";
}

// Meant to follow a CheckAddress that accepted the address as a call: an unregistered type or a
// method without overloads is reported there and yields an empty string here. One fitting overload
// is enough; otherwise the text explains why one of them was refused.
std::string CheckArgs(const Address& a, const json& args) {
    const eng::TypeInfo* t = nullptr;
    std::string err;
    t = a.kind == Address::Asset ? AssetType(a.path, err) : eng::Registry::Find(a.type);
    if (!t) return err;
    auto all = Overloads(*t, a.member, a.kind == Address::Static);
    std::string why;
    for (const eng::MethodInfo* m : all) {
        if (!m->invoke) { why = Signature(*m) + " takes a value scenarios cannot give"; continue; }
        if (m->params.size() != args.size()) {
            // A wrong argument count is noted only when no reason is held yet, whereas a wrong
            // argument type overwrites it. So with overloads of one and two parameters and two
            // arguments given, the message is about the unsuitable argument, not the count.
            if (why.empty()) why = Signature(*m) + " takes " + std::to_string(m->params.size()) + " argument(s), got " + std::to_string(args.size());
            continue;
        }
        bool ok = true;
        for (size_t i = 0; i < args.size() && ok; ++i)
            if (!Fits(m->params[i].kind, args[i])) {
                why = Signature(*m) + ": argument " + std::to_string(i + 1) + ": expected " + m->params[i].kind + ", got " + Short(args[i]);
                ok = false;
            }
        if (ok) return "";
    }
    return why;
}

// Refuses an empty path, doubled, leading or trailing slashes and broken indexes, since each of
// those gives an empty segment or fails SplitIndex. It splits the path in the same way as
// FindObject, so the two should be changed together.
std::string CheckObjectPath(const std::string& path) {
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string name;
        long idx;
        if (seg.empty() || !SplitIndex(seg, name, idx)) return "object path \"" + path + "\" is malformed";
        if (slash == std::string::npos) return "";
        start = slash + 1;
    }
}

// Returns nullptr both for a malformed path and for an object that is not there. Whether objects
// are active plays no part, so inactive ones are found too.
eng::GameObject* FindObject(eng::World& w, const std::string& path) {
    std::vector<std::pair<std::string, long>> segs;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string name;
        long idx;
        if (seg.empty() || !SplitIndex(seg, name, idx)) return nullptr;
        segs.emplace_back(name, idx);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Depth first over same-named candidates, so "A/B" finds B under any root named A (as the
    // world's own lookup does); "[n]" picks exactly the n-th.
    std::function<eng::GameObject*(const std::vector<eng::GameObject*>&, size_t)> walk =
        [&](const std::vector<eng::GameObject*>& level, size_t k) -> eng::GameObject* {
        long seen = 0;
        for (eng::GameObject* g : level) {
            // Objects being destroyed are skipped before counting, so they take no index: if the
            // first of three Bullets is being destroyed, "Bullet[0]" is the second one.
            if (g->isDestroying() || g->name != segs[k].first) continue;
            long n = seen++;
            // Counting starts afresh under each parent and covers same-named siblings only. For
            // "Pool/Bullet[3]" the fourth Bullet gets n = 3 and is taken, whatever other children
            // stand between.
            if (segs[k].second >= 0 && n != segs[k].second) continue;
            if (k + 1 == segs.size()) return g;
            std::vector<eng::GameObject*> kids;
            for (eng::Transform* t : g->transform()->children()) kids.push_back(t->gameObject());
            if (eng::GameObject* r = walk(kids, k + 1)) return r;
            // An explicit index allows one candidate, so a failure below it ends the search at
            // this level. Without an index the loop goes on to the next sibling of that name.
            if (segs[k].second >= 0) return nullptr;
        }
        return nullptr;
    };
    return walk(w.roots(), 0);
}

// Only the last name is a pattern. It is compared literally, so "[n]" has no meaning there, though
// the parent path may use it. "ObjectPool/Bullet" gives each Bullet directly under the one parent
// FindObject picks; other parents of the same path are not searched.
std::vector<eng::GameObject*> FindAll(eng::World& w, const std::string& pattern) {
    std::vector<eng::GameObject*> out;
    auto children = [](eng::GameObject* g) {
        std::vector<eng::GameObject*> v;
        for (eng::Transform* t : g->transform()->children())
            if (!t->gameObject()->isDestroying()) v.push_back(t->gameObject());
        return v;
    };
    std::function<void(eng::GameObject*)> all = [&](eng::GameObject* g) {
        out.push_back(g);
        // Parents come before their children. Objects being destroyed are left out along with
        // everything below them, because children() drops them.
        for (eng::GameObject* c : children(g)) all(c);
    };
    size_t slash = pattern.rfind('/');
    std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<eng::GameObject*> level;
    if (slash == std::string::npos) {
        for (eng::GameObject* r : w.roots())
            if (!r->isDestroying()) level.push_back(r);
    } else {
        eng::GameObject* parent = FindObject(w, pattern.substr(0, slash));
        // A missing parent gives an empty list, not an error, so a count over it is zero.
        if (!parent) return out;
        level = children(parent);
    }
    for (eng::GameObject* g : level) {
        // The parent itself is not part of "**", only what lies under it; a bare "**" starts from
        // the roots and covers the whole scene.
        if (last == "**") all(g);
        else if (last == "*" || g->name == last) out.push_back(g);
    }
    return out;
}

// out is written only on Got::ok. The other results tell a caller whether waiting could help
// (missing) or the address itself does not work (bad).
Got GetValue(eng::World& w, const std::string& address, json& out, std::string& err) {
    Address a;
    if (err = ParseAddress(address, a); !err.empty()) return Got::bad;
    Target t;
    if (Got g = Locate(w, a, t, err); g != Got::ok) return g;
    const eng::FieldInfo* f = FieldOf(a, *t.type);
    if (!f) { err = t.type->name + " has no field \"" + a.member + "\""; return Got::bad; }
    // The field functions are named from the JSON side: write turns the member into JSON, and read
    // loads JSON into the member. v is a separate value, so walking it does not touch the object.
    json v = f->write(t.obj);
    Got status = Got::ok;
    json* p = Walk(v, a.rest, err, status);
    if (!p) { err = a.member + err; return status; }
    out = *p;
    return Got::ok;
}

// Returns an empty string on success. A caller that passes status can also tell a missing object
// or component from other failures; status stays Got::bad for those until the value has been
// stored.
std::string SetValue(eng::World& w, const std::string& address, const json& value, Got* status) {
    Address a;
    std::string err;
    Got st = Got::bad;
    if (status) *status = Got::bad;
    if (err = ParseAddress(address, a); !err.empty()) return err;
    Target t;
    if (st = Locate(w, a, t, err); st != Got::ok) {
        if (status) *status = st;
        return err;
    }
    const eng::FieldInfo* f = FieldOf(a, *t.type);
    if (!f) return t.type->name + " has no field \"" + a.member + "\"";
    if (!f->settable || !f->read) return "field \"" + a.member + "\" cannot be set";
    json whole = value;
    if (!a.rest.empty()) {
        // A member inside a record or list: change it in the field's value and write it back.
        whole = f->write(t.obj);
        Got g = Got::ok;
        json* p = Walk(whole, a.rest, err, g);
        if (!p) return a.member + err;
        *p = value;
    }
    eng::LoadContext ctx;
    ctx.file = "<scenario>";
    ctx.objectPath = a.kind == Address::Component ? a.path : a.text;
    ctx.field = a.member;
    // Lets a value that refers to an object be given as a path, with the same "[n]" rules as in
    // addresses.
    ctx.resolve = [&w](std::string_view p) { return FindObject(w, std::string(p)); };
    try {
        f->read(t.obj, whole, ctx);
        // Work that read has put off is run at once, before the next step can look at the value.
        // It stays inside the try so that an exception from it also becomes the returned message.
        for (auto& fx : ctx.fixups) fx();
    } catch (const std::exception& e) {
        return e.what();
    }
    if (status) *status = Got::ok;
    return "";
}

// Picks the overload by trying: each one with the right argument count is invoked until one
// accepts the arguments. The checks of CheckArgs are not repeated, so the conversion in invoke has
// the last word. result may be null and is written only on success.
std::string Call(eng::World& w, const std::string& address, const json& args, json* result) {
    Address a;
    std::string err;
    if (err = ParseAddress(address, a); !err.empty()) return err;
    Target t;
    if (Locate(w, a, t, err) != Got::ok) return err;
    auto all = Overloads(*t.type, a.member, a.kind == Address::Static);
    if (all.empty()) return t.type->name + " has no callable method \"" + a.member + "\"";
    std::string why;
    for (const eng::MethodInfo* m : all) {
        if (!m->invoke) { why = Signature(*m) + " takes a value scenarios cannot give"; continue; }
        if (m->params.size() != args.size()) {
            if (why.empty()) why = Signature(*m) + " takes " + std::to_string(m->params.size()) + " argument(s), got " + std::to_string(args.size());
            continue;
        }
        eng::LoadContext ctx;
        ctx.file = Signature(*m);
        ctx.resolve = [&w](std::string_view p) { return FindObject(w, std::string(p)); };
        try {
            // For a static: address t.obj is null, which is why Overloads lets only static methods
            // through for it.
            json r = m->invoke(t.obj, args, ctx);
            if (result) *result = r;
            return "";
        } catch (const eng::ContentError& e) {
            // The arguments did not fit this overload (nothing was called): try the next.
            why = e.what();
        } catch (const std::exception& e) {
            // Any other exception ends the call without trying further overloads, since the method
            // may already have run in part and a second one would act on top of that.
            return Signature(*m) + " failed: " + e.what();
        }
    }
    return why;
}

}  // namespace app::scn
