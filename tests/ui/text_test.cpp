#include <gtest/gtest.h>

#include "platform/ui/graphic.h"
#include "platform/ui/text_layout.h"

namespace {

using ui::FontStyle;
namespace text = ui::text;

std::vector<std::string> Lines(const std::string& s, float size, float width) {
    std::vector<std::string> out;
    for (auto& l : text::WrapLines(s, size, FontStyle::Normal, width)) out.push_back(s.substr(l.begin, l.end - l.begin));
    return out;
}

TEST(TextMeasure, WidthsAddUpAndScaleWithSize) {
    float a = text::MeasureWidth("Kill", 20);
    float b = text::MeasureWidth(" Enemy", 20);
    EXPECT_GT(a, 0);
    EXPECT_NEAR(text::MeasureWidth("Kill Enemy", 20), a + b, 0.5f);  // kerning at the join only
    EXPECT_NEAR(text::MeasureWidth("Kill", 40), 2 * a, 1e-3f);
    EXPECT_GT(text::MeasureWidth("Kill", 20, FontStyle::Bold), a);
    EXPECT_EQ(text::MeasureWidth("", 20), 0);
    // Wide letters are wider than narrow ones (real font metrics, not a fixed advance).
    EXPECT_GT(text::MeasureWidth("WWWW", 20), text::MeasureWidth("iiii", 20) * 2);
    // Line height and block size.
    float lh = text::LineHeight(20);
    EXPECT_GT(lh, 22);  // font sizes are em sizes: a line is taller than the em
    EXPECT_LT(lh, 26);
    eng::Vec2 m = text::Measure("ab\ncd\nef", 20);
    EXPECT_NEAR(m.y, 3 * lh, 1e-3f);
    EXPECT_NEAR(text::Measure("ab\ncd", 20, FontStyle::Normal, 0, 1.5f).y, 3 * lh, 1e-3f);
}

TEST(TextMeasure, Utf8CountsCharactersNotBytes) {
    // "é" is two bytes; it must measure as one glyph close to "e".
    EXPECT_NEAR(text::MeasureWidth("\xC3\xA9", 20), text::MeasureWidth("e", 20), 0.5f);
    // Broken UTF-8 does not crash or swallow the rest.
    EXPECT_GT(text::MeasureWidth("\xC3 ok", 20), text::MeasureWidth(" ok", 20));
}

TEST(TextWrap, BreaksAtSpacesHardBreaksAndLongWords) {
    float w = text::MeasureWidth("Watch video", 20);
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Watch video to get 100 cash", w + 1, {"Watch video", "to get 100", "cash"}},
        {"Watch video", 0, {"Watch video"}},  // no width: no wrapping
        {"Kill :7  Enemy \n It is", 0, {"Kill :7  Enemy", " It is"}},
        {"", 100, {""}},
        {"a\n\nb", 100, {"a", "", "b"}},
        {"end   ", w, {"end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, 20, c.width), c.lines) << "\"" << c.text << "\"";
    // A word wider than the line breaks between characters; nothing is lost.
    std::string word = "Supercalifragilistic";
    auto parts = Lines(word, 20, text::MeasureWidth("Super", 20) + 0.5f);
    EXPECT_GE(parts.size(), 3u);
    EXPECT_EQ(parts[0], "Super");
    std::string joined;
    for (auto& p : parts) joined += p;
    EXPECT_EQ(joined, word);
    // Every wrapped line fits.
    for (auto& l : text::WrapLines("Watch video to get 100 cash and more texts to wrap", 20, FontStyle::Normal, 120))
        EXPECT_LE(l.width, 120.01f);
}

TEST(TextWrap, BestFitPicksTheLargestSizeThatFits) {
    std::string s = "Watch Video To Continue Mission";
    int size = text::BestFitSize(s, {300, 60}, 10, 60, FontStyle::Normal, true);
    EXPECT_GE(size, 10);
    eng::Vec2 m = text::Measure(s, float(size), FontStyle::Normal, 300);
    EXPECT_LE(m.x, 300.01f);
    EXPECT_LE(m.y, 60.01f);
    eng::Vec2 bigger = text::Measure(s, float(size + 1), FontStyle::Normal, 300);
    EXPECT_TRUE(bigger.y > 60 || bigger.x > 300);
    // Nothing fits: the minimum.
    EXPECT_EQ(text::BestFitSize(s, {5, 5}, 10, 60, FontStyle::Normal, true), 10);
}

TEST(TextFont, MissingFontFallsBackToFixedMetrics) {
    std::string old = text::FontPath(FontStyle::Bold);
    text::SetFontPath(FontStyle::Bold, "/nonexistent/font.ttf");
    EXPECT_NEAR(text::MeasureWidth("abcd", 10, FontStyle::Bold), 24.f, 1e-4f);
    text::SetFontPath(FontStyle::Bold, old);
    EXPECT_LT(text::MeasureWidth("iiii", 10, FontStyle::Bold), 24.f);
}

}  // namespace
