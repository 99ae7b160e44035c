#pragma once
// Text measuring and line breaking with the game's fonts (DejaVu Sans and Sans Bold, read with
// stb_truetype). Pure functions of the text and the font metrics: they work headless, with no
// texture or window. Sizes are in the units the font size is given in (canvas units for widgets).
// Text is UTF-8; bytes that are not valid UTF-8 count as U+FFFD. A missing font file logs once
// and falls back to fixed metrics (0.6 x size advance) so layout still works.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"

namespace ui {

enum class FontStyle { Normal, Bold };
BOOST_DESCRIBE_ENUM(FontStyle, Normal, Bold)

namespace text {

struct Line {
    size_t begin = 0, end = 0;  // byte range in the text, trailing spaces and the break excluded
    float width = 0;
};

// Advance width of a single line (line breaks are not interpreted).
float MeasureWidth(std::string_view utf8, float fontSize, FontStyle style = FontStyle::Normal);
// Distance between baselines at line spacing 1.
float LineHeight(float fontSize, FontStyle style = FontStyle::Normal);
// Baseline distance below the top of a line.
float Ascent(float fontSize, FontStyle style = FontStyle::Normal);
// Breaks into lines: at '\n' always, and, when maxWidth > 0, at the last space that keeps a line
// within maxWidth; a word longer than maxWidth is broken between characters. An empty text gives
// one empty line.
std::vector<Line> WrapLines(std::string_view utf8, float fontSize, FontStyle style, float maxWidth);
// Size of the text block: widest line by lines x LineHeight x lineSpacing.
eng::Vec2 Measure(std::string_view utf8, float fontSize, FontStyle style = FontStyle::Normal,
                  float maxWidth = 0.f, float lineSpacing = 1.f);
// The largest whole size in [minSize, maxSize] whose block fits `box` (wrapping to box width
// when `wrap`); minSize when none fits.
int BestFitSize(std::string_view utf8, eng::Vec2 box, int minSize, int maxSize, FontStyle style,
                bool wrap, float lineSpacing = 1.f);

// Font files; overridable for tests and for platforms with fonts elsewhere.
void SetFontPath(FontStyle style, std::string path);
const std::string& FontPath(FontStyle style);

}  // namespace text
}  // namespace ui
