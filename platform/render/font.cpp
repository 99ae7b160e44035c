/*
 * Bakes printable ASCII from a TrueType file into one texture atlas and answers glyph and width
 * queries from the result. Load reads the file, packs the glyphs, records metrics and quads, then
 * hands the pixels to the TextureStore. Finished fonts and failures both stay in a cache inside
 * Load, which owns the fonts, so callers keep plain pointers and must not delete them.
 */
#include "platform/render/font.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <stb_truetype.h>

#include "platform/engine/log.h"
#include "platform/render/draw2d.h"

namespace render {

namespace {
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // An empty file and ftell's -1 on error both count as unreadable, which also keeps a negative
    // length away from resize.
    if (n <= 0) { std::fclose(f); return false; }
    out.resize(size_t(n));
    bool ok = std::fread(out.data(), 1, size_t(n), f) == size_t(n);
    std::fclose(f);
    return ok;
}
}  // namespace

const Font* Font::Load(const std::string& path, float px) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<Font>> cache;
    // Sizes are keyed in sixteenths of a pixel: 48 gives 768, and 48.03 also gives 768, so it gets
    // the font already baked at 48.
    auto key = std::make_pair(path, int(px * 16));
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    std::vector<unsigned char> ttf;
    if (!ReadFile(path, ttf)) {
        eng::Log::Error("Font: cannot read \"" + path + "\"");
        cache[key] = nullptr;
        return nullptr;
    }
    // The font info points into ttf rather than copying it, so the buffer has to outlive its last
    // use below.
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        eng::Log::Error("Font: \"" + path + "\" is not a TrueType font");
        cache[key] = nullptr;
        return nullptr;
    }
    // Printable ASCII fits a 512x512 atlas up to about 64 px with 2x horizontal oversampling.
    int side = px <= 40 ? 256 : 512;
    std::vector<unsigned char> alpha;
    stbtt_packedchar chars[95];
    bool packed = false;
    for (; side <= 2048 && !packed; side *= 2) {
        alpha.assign(size_t(side) * size_t(side), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) break;
        stbtt_PackSetOversampling(&pc, 2, 1);
        packed = stbtt_PackFontRange(&pc, ttf.data(), 0, px, 32, 95, chars) != 0;
        stbtt_PackEnd(&pc);
        // Leaving here skips the doubling step, so side still matches the atlas that was packed;
        // the texture coordinates and image size below depend on it.
        if (packed) break;
    }
    if (!packed) {
        eng::Log::Error("Font: cannot bake \"" + path + "\" at " + std::to_string(px) + " px");
        cache[key] = nullptr;
        return nullptr;
    }
    auto font = std::unique_ptr<Font>(new Font());
    font->size_ = px;
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    float scale = stbtt_ScaleForPixelHeight(&info, px);
    font->ascent_ = float(asc) * scale;
    font->descent_ = -float(desc) * scale;
    font->lineGap_ = float(gap) * scale;
    for (int i = 0; i < 95; ++i) {
        float x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(chars, side, side, i, &x, &y, &q, 0);
        font->glyphs_[i] = {q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, chars[i].xadvance};
    }
    // Slots 0 to 94 hold characters 32 to 126; the extra last slot repeats '?' for everything
    // else.
    font->glyphs_[95] = font->glyphs_['?' - 32];

    TextureData t;
    t.width = t.height = side;
    t.name = "font:" + path + "@" + std::to_string(int(px));
    t.rgba.resize(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        t.rgba[i * 4 + 0] = t.rgba[i * 4 + 1] = t.rgba[i * 4 + 2] = 255;
        t.rgba[i * 4 + 3] = alpha[i];
    }
    font->texture_ = TextureStore::Add(std::move(t));
    Font* raw = font.get();
    cache[key] = std::move(font);
    return raw;
}

const Font* Font::Default() {
    static const Font* f = Load(kDefaultFont, 48.f);
    return f;
}

const Glyph& Font::glyph(unsigned char c) const {
    if (c < 32 || c > 126) return glyphs_[95];
    return glyphs_[c - 32];
}

float Font::Measure(std::string_view text) const {
    float w = 0;
    // Widths add up per byte, so a two-byte UTF-8 character or a newline counts as '?' for each
    // byte.
    for (unsigned char c : text) w += glyph(c).advance;
    return w;
}

}  // namespace render
