#pragma once
// A baked glyph atlas of DejaVu Sans (printable ASCII), kept in the TextureStore as white RGBA
// with coverage in alpha, for world text and for anyone drawing text through the draw list.
#include <cstdint>
#include <string>
#include <string_view>

namespace render {

struct Glyph {
    float x0, y0, x1, y1;  // quad relative to the pen on the baseline, pixels at bakeSize, y down
    float u0, v0, u1, v1;  // atlas coordinates
    float advance;         // pixels at bakeSize
};

class Font {
public:
    // The default font, baked on first use from /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf.
    // nullptr (logged once) when the file cannot be read or baked.
    static const Font* Default();
    // Bakes a TTF file at `pixelHeight`; nullptr and a log line naming the file on failure.
    static const Font* Load(const std::string& path, float pixelHeight);

    uint32_t texture() const { return texture_; }  // TextureStore id
    float bakeSize() const { return size_; }       // pixels
    float ascent() const { return ascent_; }       // pixels above the baseline
    float descent() const { return descent_; }     // pixels below (positive)
    float lineHeight() const { return ascent_ + descent_ + lineGap_; }
    // Unknown characters map to '?'.
    const Glyph& glyph(unsigned char c) const;
    // Width in pixels at bakeSize of one line of text.
    float Measure(std::string_view text) const;

private:
    Font() = default;
    uint32_t texture_ = 0;
    float size_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    Glyph glyphs_[96]{};
};

}  // namespace render
