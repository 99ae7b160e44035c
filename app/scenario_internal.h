#pragma once
// Shared by the scenario runner's files: addresses, values and checks (see scenario.h for the
// language itself).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {
class World;
class GameObject;
struct TypeInfo;
struct FieldInfo;
}  // namespace eng

namespace app::scn {

using json = nlohmann::json;

// What went wrong when reading a value: `missing` is something that may appear later (an object
// not loaded yet, a component not added yet), which `until` waits for; `bad` never heals.
enum class Got { ok, missing, bad };

// One step of a member path after the first field: ".name", "[3]" or "[Base Layer]".
struct Seg {
    std::string key;
    long index = -1;  // >= 0 for "[n]"
};

// A parsed address.
struct Address {
    enum Kind { Component, Asset, Static } kind = Component;
    std::string path;    // object path (Component), asset name (Asset)
    std::string type;    // registered type name (Component, Static)
    std::string member;  // the first field or method
    std::vector<Seg> rest;
    std::string text;    // as written
};

// "" or why the text is not an address.
std::string ParseAddress(const std::string& text, Address& out);
// Load-time check: the type exists and has the member (a field, or a method when `call`).
std::string CheckAddress(const Address& a, bool call);

// "" or why the text is not an object path ("A/B", "Pool/Bullet[3]").
std::string CheckObjectPath(const std::string& path);
// The object at a path of names, where "Name[n]" is the n-th (from 0) of same-named siblings;
// inactive objects count, objects being destroyed do not. nullptr when none.
eng::GameObject* FindObject(eng::World& w, const std::string& path);
// Every object a count pattern names: "Pool/Bullet" (all of Pool's children named Bullet),
// "Pool/*" (all its children), "Pool/**" (everything under it), "**" (the whole scene).
std::vector<eng::GameObject*> FindAll(eng::World& w, const std::string& pattern);

Got GetValue(eng::World& w, const std::string& address, json& out, std::string& err);
std::string SetValue(eng::World& w, const std::string& address, const json& value, Got* status = nullptr);
std::string Call(eng::World& w, const std::string& address, const json& args, json* result = nullptr);
// Load-time check of call arguments against every overload of the method: "" when one fits.
std::string CheckArgs(const Address& a, const json& args);

// Compares `got` with the step's check keys (equals, near/tolerance, greater, less, contains,
// matches, length). Operands written {"of": address} are read from the scene. "" when it holds,
// else "expected ..., got ...". `dflt` is used when the step has no check key ("" = required).
std::string Compare(eng::World& w, const json& step, const json& got, const char* dflt = "");
// Whether the step names at least one comparison key.
bool HasComparison(const json& step);
// Load-time check of the comparison keys' types.
std::string CheckComparison(const json& step);

// "[x, y]" style text of a value, short.
std::string Short(const json& j);

}  // namespace app::scn
