// Scenario checks: how an expected value is compared with what the scene holds.
#include <cmath>
#include <regex>

#include "app/scenario_internal.h"

namespace app::scn {

namespace {

// HasComparison and CheckComparison walk this list, while Compare has a branch of its own for each
// key, so a key added here needs a branch there or it would pass unchecked. "tolerance" is left
// out because it only modifies "near": a step with nothing else counts as having no comparison.
const char* const kKeys[] = {"equals", "near", "greater", "less", "contains", "matches", "length"};

// Booleans count as 1 and 0, so true equals 1 and is "greater" than 0. Numeric strings are
// refused, and `d` keeps its old value on failure.
bool Num(const json& j, double& d) {
    if (j.is_number()) { d = j.get<double>(); return true; }
    if (j.is_boolean()) { d = j.get<bool>() ? 1 : 0; return true; }
    return false;
}

// Numbers within a relative 1e-5 (authored floats are not exact), lists element by element.
bool Same(const json& a, const json& b) {
    double x, y;
    // The margin scales with `b`, so callers pass the wanted value second. It does not shrink
    // below 1e-5: a wanted 1000 allows 0.01 either way, a wanted 0.001 still allows 1e-5.
    if (Num(a, x) && Num(b, y)) return std::fabs(x - y) <= 1e-5 * std::max(1.0, std::fabs(y));
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    // Strings, null, objects and mixed kinds compare exactly, so numbers inside an object get no
    // margin.
    return a == b;
}

// The operand of a check key: a literal, or {"of": address} read now.
std::string Operand(eng::World& w, const json& v, json& out) {
    // Relies on CheckComparison having made sure that "of" holds a string. An object of any other
    // shape is passed on as a literal.
    if (v.is_object() && v.size() == 1 && v.contains("of")) {
        std::string err;
        // Missing and bad values both end as error text here, so the caller cannot tell them
        // apart.
        if (GetValue(w, v["of"].get<std::string>(), out, err) != Got::ok) return "cannot read " + v["of"].get<std::string>() + ": " + err;
        return "";
    }
    out = v;
    return "";
}

// Names the address rather than its value, so that a message can show both, as in "expected more
// than ADDRESS = 5, got 3".
std::string Describe(const json& v) {
    if (v.is_object() && v.size() == 1 && v.contains("of")) return v["of"].get<std::string>();
    return Short(v);
}

}  // namespace

bool HasComparison(const json& step) {
    for (const char* k : kKeys)
        if (step.contains(k)) return true;
    return false;
}

// Returns the first fault found, in the order of kKeys, or "". Compare reads literal patterns and
// lengths without testing their types again, so this has to run on a step first.
std::string CheckComparison(const json& step) {
    for (const char* k : kKeys) {
        if (!step.contains(k)) continue;
        const json& v = step[k];
        // The value behind the address is not read yet. A "greater" whose address yields a text
        // passes here and is refused by Compare with "needs numbers".
        if (v.is_object() && v.contains("of")) {
            if (v.size() != 1 || !v["of"].is_string()) return std::string("\"") + k + "\": {\"of\": address} takes one address";
            Address a;
            if (auto e = ParseAddress(v["of"].get<std::string>(), a); !e.empty()) return std::string("\"") + k + "\": " + e;
            if (auto e = CheckAddress(a, false); !e.empty()) return std::string("\"") + k + "\": " + e;
            continue;
        }
        std::string key = k;
        if ((key == "near" || key == "greater" || key == "less") && !v.is_number()) {
            // Only "near" also takes a list: [1, 2, 3] passes, while [] and [1, "a"] do not.
            bool vec = key == "near" && v.is_array() && !v.empty();
            if (vec) for (auto& e : v) vec = vec && e.is_number();
            if (!vec) return "\"" + key + "\" takes a number, got " + Short(v);
        }
        if (key == "matches") {
            if (!v.is_string()) return "\"matches\" takes a regular expression, got " + Short(v);
            try {
                // Built only to learn whether the pattern compiles, then dropped; Compare builds
                // it again with no handler around it.
                std::regex re(v.get<std::string>());
            } catch (const std::regex_error& e) {
                return "\"matches\": bad regular expression \"" + v.get<std::string>() + "\": " + e.what();
            }
        }
        if (key == "length") {
            // The object form is a check of its own, applied to the count, hence the recursion.
            if (v.is_object()) {
                if (!HasComparison(v)) return "\"length\" takes a number or a check such as {\"greater\": 2}";
                if (auto e = CheckComparison(v); !e.empty()) return "\"length\": " + e;
            } else if (!v.is_number_unsigned()) {
                return "\"length\" takes a whole number, got " + Short(v);
            }
        }
    }
    if (step.contains("tolerance") && (!step["tolerance"].is_number() || step["tolerance"].get<double>() < 0))
        return "\"tolerance\" takes a number of at least 0, got " + Short(step["tolerance"]);
    return "";
}

std::string Compare(eng::World& w, const json& step, const json& got, const char* dflt) {
    if (!HasComparison(step)) {
        // `dflt` is JSON text that stands in for the whole step. The inner call gets no default,
        // so one without a comparison key ends in the message below instead of recursing for ever.
        if (*dflt) return Compare(w, json::parse(dflt), got);
        return "an expectation needs equals, near, greater, less, contains, matches or length";
    }
    double g = 0, v = 0;
    std::string err;
    json want;
    // Each key present must hold and the first failure returns, so "greater": 1 with "less": 5
    // means strictly between 1 and 5.
    if (step.contains("equals")) {
        if (err = Operand(w, step["equals"], want); !err.empty()) return err;
        if (!Same(got, want)) return "expected " + Describe(step["equals"]) + (step["equals"].is_object() ? " = " + Short(want) : "") + ", got " + Short(got);
    }
    if (step.contains("near")) {
        if (err = Operand(w, step["near"], want); !err.empty()) return err;
        // This margin is absolute, unlike that of "equals": against 1000, a value of 1000.005
        // fails the default here but passes "equals".
        double tol = step.value("tolerance", 1e-3);
        bool ok;
        if (want.is_array()) {
            // Sizes are compared first because the loop indexes both lists by the same `i`.
            ok = got.is_array() && got.size() == want.size();
            for (size_t i = 0; ok && i < want.size(); ++i) ok = Num(got[i], g) && Num(want[i], v) && std::fabs(g - v) <= tol;
        } else {
            if (!Num(want, v) || !Num(got, g)) return "\"near\" needs numbers, got " + Short(got);
            ok = std::fabs(g - v) <= tol;
        }
        if (!ok) return "expected " + Short(want) + " +/- " + json(tol).dump() + ", got " + Short(got);
    }
    if (step.contains("greater")) {
        if (err = Operand(w, step["greater"], want); !err.empty()) return err;
        if (!Num(want, v) || !Num(got, g)) return "\"greater\" needs numbers, got " + Short(got) + " and " + Short(want);
        // Written as a negated test so that NaN fails too; equal values also fail.
        if (!(g > v)) return "expected more than " + Describe(step["greater"]) + (step["greater"].is_object() ? " = " + Short(want) : "") + ", got " + Short(got);
    }
    if (step.contains("less")) {
        if (err = Operand(w, step["less"], want); !err.empty()) return err;
        if (!Num(want, v) || !Num(got, g)) return "\"less\" needs numbers, got " + Short(got) + " and " + Short(want);
        if (!(g < v)) return "expected less than " + Describe(step["less"]) + (step["less"].is_object() ? " = " + Short(want) : "") + ", got " + Short(got);
    }
    if (step.contains("contains")) {
        if (err = Operand(w, step["contains"], want); !err.empty()) return err;
        bool ok = false;
        // The meaning follows the kind of `got`: a substring of a text, an element of a list (with
        // the margin of Same), or a key of an object. Any other kind fails.
        if (got.is_string()) ok = want.is_string() && got.get<std::string>().find(want.get<std::string>()) != std::string::npos;
        else if (got.is_array()) for (auto& e : got) ok = ok || Same(e, want);
        else if (got.is_object()) ok = want.is_string() && got.contains(want.get<std::string>());
        if (!ok) return "expected something containing " + Short(want) + ", got " + Short(got);
    }
    if (step.contains("matches")) {
        // Values that are not texts are matched against their JSON form, so the number 12 matches
        // "^1". The search accepts a match anywhere; a pattern for the whole text needs ^ and $.
        std::string text = got.is_string() ? got.get<std::string>() : got.dump();
        std::regex re(step["matches"].get<std::string>());
        if (!std::regex_search(text, re)) return "expected a match of /" + step["matches"].get<std::string>() + "/, got " + Short(got);
    }
    if (step.contains("length")) {
        if (!got.is_array() && !got.is_string() && !got.is_object()) return "\"length\" needs a list or a text, got " + Short(got);
        // json's own size() gives 1 for a string, so the text is taken out first. Its length is in
        // bytes, so an accented letter in UTF-8 counts as 2 or more.
        size_t n = got.is_string() ? got.get<std::string>().size() : got.size();
        const json& l = step["length"];
        if (l.is_object()) {
            if (err = Compare(w, l, json(n)); !err.empty()) return "length: " + err;
        } else if (n != l.get<size_t>()) {
            return "expected length " + l.dump() + ", got " + std::to_string(n) + " (" + Short(got) + ")";
        }
    }
    return "";
}

}  // namespace app::scn
