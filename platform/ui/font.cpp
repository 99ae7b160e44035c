// Fonts: metrics for layout and a glyph atlas for drawing, both from stb_truetype.
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/render/draw2d.h"
#include "platform/ui/internal.h"
#include "platform/ui/text_layout.h"

namespace ui {

// Decodes the UTF-8 character that starts at byte i and moves i past it. A bad lead byte, a
// sequence cut off by the end of s or a wrong continuation byte gives U+FFFD and moves i by a
// single byte, so a loop over s still makes progress and picks up again at the next byte. The
// caller must keep i below s.size(), as the first byte is read without a check.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = byte(i);
    if (c < 0x80) { ++i; return c; }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) { ++i; return 0xFFFD; }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For E2 82 AC the lead gives 2, the second byte makes it 0x82 and the third 0x20AC.
    uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        uint8_t b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += size_t(len);
    return cp;
}

namespace {

// `info` keeps pointers into `data`, so the bytes must not change while the font is in use. With
// `ok` false, `info` must not be queried and callers fall back to fixed metrics. Both caches hold
// unscaled font units, so one entry serves all sizes.
struct FontFile {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
    int ascent = 0, descent = 0, lineGap = 0;
    std::unordered_map<uint32_t, int> advance;  // unscaled
    std::unordered_map<uint64_t, int> kern;

    float em = 0;  // scale for a 1-pixel em
    // Font sizes are em sizes, as designers know them from other tools.
    float Scale(float size) const { return ok ? size * em : 0.f; }
};

std::string& PathFor(FontStyle s) {
    static std::string normal = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    return s == FontStyle::Bold ? bold : normal;
}

std::unique_ptr<FontFile>& Slot(FontStyle s) {
    static std::unique_ptr<FontFile> f[2];
    return f[s == FontStyle::Bold ? 1 : 0];
}

// Loads the font on first use and returns the same object until SetFontPath drops it. A failed
// load keeps its slot too, with `ok` false, so the error is logged once and not for each character
// measured.
FontFile& Font(FontStyle style) {
    auto& slot = Slot(style);
    if (slot) return *slot;
    slot = std::make_unique<FontFile>();
    const std::string& path = PathFor(style);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    slot->data.assign(bytes.begin(), bytes.end());
    // The empty test has to come before the stb_truetype calls, which read from the pointer
    // without knowing how many bytes follow.
    if (!in || slot->data.empty() ||
        !stbtt_InitFont(&slot->info, slot->data.data(), stbtt_GetFontOffsetForIndex(slot->data.data(), 0))) {
        eng::Log::Error("Font " + path + ": cannot be read; text uses fixed metrics");
        slot->ok = false;
        return *slot;
    }
    slot->ok = true;
    stbtt_GetFontVMetrics(&slot->info, &slot->ascent, &slot->descent, &slot->lineGap);
    slot->em = stbtt_ScaleForMappingEmToPixels(&slot->info, 1.f);
    return *slot;
}

int RawAdvance(FontFile& f, uint32_t cp) {
    auto it = f.advance.find(cp);
    if (it != f.advance.end()) return it->second;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, int(cp), &adv, &lsb);
    f.advance.emplace(cp, adv);
    return adv;
}

int RawKern(FontFile& f, uint32_t a, uint32_t b) {
    // The left character takes the high 32 bits, so the pairs (A, V) and (V, A) get separate
    // entries.
    uint64_t key = (uint64_t(a) << 32) | b;
    auto it = f.kern.find(key);
    if (it != f.kern.end()) return it->second;
    int k = stbtt_GetCodepointKernAdvance(&f.info, int(a), int(b));
    f.kern.emplace(key, k);
    return k;
}

bool IsSpace(uint32_t cp) { return cp == ' ' || cp == '\t'; }

}  // namespace

namespace glyphs {

// Scales the cached advance to `size`: 1024 units in a 2048-unit em give 10 at size 20. A tab
// counts as four spaces. With no usable font a character is 0.6 em wide, so 12 at size 20.
float Advance(FontStyle style, uint32_t cp, float size) {
    FontFile& f = Font(style);
    if (!f.ok) return cp == '\n' ? 0.f : size * 0.6f;
    if (cp == '\t') return RawAdvance(f, ' ') * f.Scale(size) * 4.f;
    return float(RawAdvance(f, cp)) * f.Scale(size);
}

float Kern(FontStyle style, uint32_t a, uint32_t b, float size) {
    FontFile& f = Font(style);
    if (!f.ok) return 0.f;
    return float(RawKern(f, a, b)) * f.Scale(size);
}

// ---- atlas ----
namespace {
constexpr int kAtlas = 1024;
// Glyphs are packed in rows: shelfX and shelfY are the next free corner and shelfH the tallest
// glyph of the row so far. Starting at 1 and leaving a one-pixel gap keeps linear filtering from
// picking up a neighbour's coverage.
struct Atlas {
    uint32_t texture = 0;
    int shelfX = 1, shelfY = 1, shelfH = 0;
    bool dirty = false;
    std::unordered_map<uint64_t, Quad> glyphs;
};
Atlas& A() {
    static Atlas a;
    if (a.texture == 0) {
        render::TextureData t;
        t.width = t.height = kAtlas;
        t.rgba.assign(size_t(kAtlas) * kAtlas * 4, 0);
        // White everywhere, coverage in alpha, so the colour multiplies cleanly.
        for (size_t i = 0; i < t.rgba.size(); i += 4) t.rgba[i] = t.rgba[i + 1] = t.rgba[i + 2] = 255;
        t.name = "ui-glyphs";
        t.linearFilter = true;
        a.texture = render::TextureStore::Add(std::move(t));
    }
    return a;
}

// Wipes the alpha as well as the lookup table, since old coverage would otherwise show in the gaps
// between newly packed glyphs. The texture id stays the same, so batches that name it remain
// valid.
void ClearAtlas(Atlas& a) {
    render::TextureData* t = render::TextureStore::Get(a.texture);
    for (size_t i = 3; i < t->rgba.size(); i += 4) t->rgba[i] = 0;
    a.glyphs.clear();
    a.shelfX = a.shelfY = 1;
    a.shelfH = 0;
    a.dirty = true;
}
}  // namespace

uint32_t Texture() { return A().texture; }

// Raises the texture version once, however many glyphs were added since the last call. Glyphs
// added later wait for the next Commit.
void Commit() {
    Atlas& a = A();
    if (!a.dirty) return;
    if (auto* t = render::TextureStore::Get(a.texture)) t->version++;
    a.dirty = false;
}

Quad Get(FontStyle style, int px, uint32_t cp) {
    Atlas& a = A();
    px = std::clamp(px, 4, 256);
    // Bold sits in bit 63, the pixel size from bit 32 and the character below that. The size is
    // clamped first, so requests for 2 and 4 pixels share an entry.
    uint64_t key = (uint64_t(style == FontStyle::Bold) << 63) | (uint64_t(px) << 32) | cp;
    if (auto it = a.glyphs.find(key); it != a.glyphs.end()) return it->second;
    Quad q{0, 0, 0, 0, 0, 0, 0, 0, true};
    FontFile& f = Font(style);
    if (!f.ok || cp == ' ' || cp == '\t' || cp == '\n') { a.glyphs.emplace(key, q); return q; }
    float scale = f.Scale(float(px));
    int w = 0, h = 0, xoff = 0, yoff = 0;
    int glyph = stbtt_FindGlyphIndex(&f.info, int(cp));
    if (glyph == 0) glyph = stbtt_FindGlyphIndex(&f.info, 0xFFFD);
    unsigned char* bmp = stbtt_GetGlyphBitmap(&f.info, scale, scale, glyph, &w, &h, &xoff, &yoff);
    if (!bmp || w == 0 || h == 0) {
        if (bmp) stbtt_FreeBitmap(bmp, nullptr);
        a.glyphs.emplace(key, q);
        return q;
    }
    // Refuses a bitmap too big even for an empty atlas. The code below relies on this: after
    // ClearAtlas it writes at (1, 1) with no further size test.
    if (w + 2 > kAtlas || h + 2 > kAtlas) { stbtt_FreeBitmap(bmp, nullptr); return q; }
    // With shelfX at 1000, a glyph 30 wide would reach 1031, so it starts a new row below the
    // tallest glyph of this one. The height test must follow, because this step moves shelfY.
    if (a.shelfX + w + 1 > kAtlas) { a.shelfX = 1; a.shelfY += a.shelfH + 1; a.shelfH = 0; }
    if (a.shelfY + h + 1 > kAtlas) ClearAtlas(a);  // full: start over (the next frames redraw)
    render::TextureData* t = render::TextureStore::Get(a.texture);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->rgba[(size_t(a.shelfY + y) * kAtlas + size_t(a.shelfX + x)) * 4 + 3] = bmp[y * w + x];
    stbtt_FreeBitmap(bmp, nullptr);
    q.empty = false;
    q.x0 = float(xoff);
    q.x1 = float(xoff + w);
    // stb_truetype gives yoff with y down, negative above the baseline. A yoff of -12 and a height
    // of 15 give a top of 12 and a bottom of -3, three pixels below the baseline.
    q.y1 = float(-yoff);      // top, y up from the baseline
    q.y0 = float(-yoff - h);  // bottom
    q.u0 = float(a.shelfX) / kAtlas;
    q.v0 = float(a.shelfY) / kAtlas;
    q.u1 = float(a.shelfX + w) / kAtlas;
    q.v1 = float(a.shelfY + h) / kAtlas;
    a.shelfX += w + 1;
    a.shelfH = std::max(a.shelfH, h);
    a.dirty = true;
    a.glyphs.emplace(key, q);
    return q;
}

}  // namespace glyphs

namespace text {

// Dropping the slot discards the parsed font with its advance and kerning caches, so the next
// Font() call reads the new path. References taken from Font() earlier for this style are dangling
// afterwards.
void SetFontPath(FontStyle style, std::string path) {
    PathFor(style) = std::move(path);
    Slot(style).reset();
}

const std::string& FontPath(FontStyle style) { return PathFor(style); }

float MeasureWidth(std::string_view s, float size, FontStyle style) {
    float w = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = NextCodepoint(s, i);
        if (cp == '\n' || cp == '\r') { prev = 0; continue; }
        if (prev) w += glyphs::Kern(style, prev, cp, size);
        w += glyphs::Advance(style, cp, size);
        prev = cp;
    }
    return w;
}

// stb_truetype reports descent as a negative number, so subtracting it adds the depth below the
// baseline.
float LineHeight(float size, FontStyle style) {
    FontFile& f = Font(style);
    if (!f.ok) return size * 1.2f;
    return float(f.ascent - f.descent + f.lineGap) * f.Scale(size);
}

float Ascent(float size, FontStyle style) {
    FontFile& f = Font(style);
    if (!f.ok) return size * 0.8f;
    return float(f.ascent) * f.Scale(size);
}

// Greedy wrapping into byte ranges [begin, end) of `s`, with trailing blanks left out of range and
// width. A maxWidth of 0 or less breaks at newlines only. There is at least one line in the
// result: an empty string gives one of zero width, and a final newline adds an empty line.
std::vector<Line> WrapLines(std::string_view s, float size, FontStyle style, float maxWidth) {
    std::vector<Line> lines;
    size_t lineStart = 0;
    float width = 0;           // of the current line up to i
    size_t lastBreak = std::string_view::npos;  // byte index of the space that may end the line
    float widthAtBreak = 0;    // line width before that space
    size_t afterBreak = 0;     // where the next line would start
    uint32_t prev = 0;
    auto trimmedWidth = [&](size_t b, size_t e) {
        while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
        return std::pair{e, MeasureWidth(s.substr(b, e - b), size, style)};
    };
    auto emit = [&](size_t b, size_t e) {
        auto [end, w] = trimmedWidth(b, e);
        lines.push_back({b, end, w});
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t at = i;
        uint32_t cp = NextCodepoint(s, i);
        if (cp == '\n') {
            emit(lineStart, at);
            lineStart = i;
            width = 0;
            prev = 0;
            lastBreak = std::string_view::npos;
            continue;
        }
        float adv = glyphs::Advance(style, cp, size) + (prev ? glyphs::Kern(style, prev, cp, size) : 0.f);
        // A space records a place to break but does not itself cause a wrap. Blanks hanging past
        // the edge are trimmed by emit.
        if (IsSpace(cp)) {
            lastBreak = at;
            widthAtBreak = width;
            afterBreak = i;
            width += adv;
            prev = cp;
            continue;
        }
        // With characters 10 wide and a limit of 35, "ab cde" reaches 40 at the c, so "ab" is
        // emitted and the next line starts at the c with width 10. The at > lineStart test gives a
        // line at least one character, however narrow the limit.
        if (maxWidth > 0 && width + adv > maxWidth && at > lineStart) {
            if (lastBreak != std::string_view::npos && lastBreak >= lineStart) {
                emit(lineStart, lastBreak);
                // Skip the run of spaces after the break.
                size_t ns = afterBreak;
                while (ns < s.size() && (s[ns] == ' ' || s[ns] == '\t')) ++ns;
                lineStart = ns;
                width = MeasureWidth(s.substr(lineStart, i - lineStart), size, style);
                (void)widthAtBreak;
            } else {
                // One word wider than the line: break it between characters.
                emit(lineStart, at);
                lineStart = at;
                // Takes the kerning back out, as the character now opens a line and has no left
                // neighbour.
                width = adv - (prev ? glyphs::Kern(style, prev, cp, size) : 0.f);
            }
            lastBreak = std::string_view::npos;
            prev = cp;
            continue;
        }
        width += adv;
        prev = cp;
    }
    emit(lineStart, s.size());
    return lines;
}

eng::Vec2 Measure(std::string_view s, float size, FontStyle style, float maxWidth, float lineSpacing) {
    auto lines = WrapLines(s, size, style, maxWidth);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    return {w, float(lines.size()) * LineHeight(size, style) * lineSpacing};
}

// Returns minSize even when the text does not fit at that size, so the caller may still have to
// clip. Without wrapping the width passed on is 0, and the widest line must then fit the box by
// itself.
int BestFitSize(std::string_view s, eng::Vec2 box, int minSize, int maxSize, FontStyle style, bool wrap,
                float lineSpacing) {
    if (maxSize < minSize) std::swap(maxSize, minSize);
    // Sizes that fit form a prefix of [min, max]: binary search the largest.
    auto fits = [&](int sz) {
        eng::Vec2 m = Measure(s, float(sz), style, wrap ? box.x : 0.f, lineSpacing);
        // The small slack keeps rounding from rejecting a size that fills the box exactly.
        return m.x <= box.x + 0.01f && m.y <= box.y + 0.01f;
    };
    int lo = minSize, hi = maxSize, best = minSize;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (fits(mid)) { best = mid; lo = mid + 1; }
        else hi = mid - 1;
    }
    return best;
}

}  // namespace text
}  // namespace ui
