// Numbers read from data into typed fields: values the field cannot hold are refused with a
// message instead of being converted (which would be undefined); whole numbers written as
// decimals are accepted.
#include <gtest/gtest.h>

#include "platform/engine/reflect.h"

using eng::json;

namespace {
template <class T>
std::string Read(const char* text, T& out) {
    eng::LoadContext ctx;
    ctx.file = "f.json";
    ctx.field = "x";
    try {
        eng::FromJson(json::parse(text), out, ctx);
    } catch (const eng::ContentError& e) {
        return e.what();
    }
    return "";
}
}  // namespace

TEST(ReflectValues, NumbersOutsideTheFieldsRangeAreRefused) {
    struct Case {
        const char* text;
        const char* error;  // "" when accepted
    };
    const Case ints[] = {
        {"7", ""}, {"-7", ""}, {"3.0", ""}, {"2147483647", ""}, {"-2147483648", ""},
        {"2147483648", "out of range"}, {"-2147483649", "out of range"}, {"1e10", "out of range"},
        {"1e300", "out of range"}, {"18446744073709551615", "out of range"}, {"2.5", "a whole number"},
        {"\"7\"", "a number"},
    };
    for (const Case& c : ints) {
        SCOPED_TRACE(c.text);
        int32_t v = 0;
        std::string err = Read(c.text, v);
        if (!*c.error) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(v, int32_t(json::parse(c.text).get<double>()));
        } else {
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
    uint8_t b = 0;
    EXPECT_EQ(Read("255", b), "");
    EXPECT_EQ(b, 255);
    EXPECT_NE(Read("256", b).find("f.json: field \"x\": out of range"), std::string::npos);
    EXPECT_NE(Read("-1", b).find("out of range"), std::string::npos);
    float f = 0;
    EXPECT_EQ(Read("1e30", f), "");
    EXPECT_NE(Read("1e300", f).find("out of range"), std::string::npos);
    EXPECT_FLOAT_EQ(f, 1e30f);
}
