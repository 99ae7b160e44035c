#include "platform/render/view_rules.h"

#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace render {

using eng::Vec3;

void Frustum::From(const eng::Mat4& vp) {
    auto row = [&](int i, int k) { return vp.m[k * 4 + i]; };
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float* pl = p[i * 2 + s];
            const float sign = s == 0 ? 1.f : -1.f;
            for (int k = 0; k < 4; ++k) pl[k] = row(3, k) + sign * row(i, k);
            const float n = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
            if (n > 0)
                for (int k = 0; k < 4; ++k) pl[k] /= n;
        }
}

bool Frustum::Visible(Vec3 c, float r) const {
    for (const auto& pl : p)
        if (pl[0] * c.x + pl[1] * c.y + pl[2] * c.z + pl[3] < -r) return false;
    return true;
}

bool DetailCull::TooSmall(Vec3 center, float radius) const {
    if (!(pixelsPerMetre > 0.f)) return false;
    float pixels = radius * 2.f * pixelsPerMetre;
    if (!orthographic) {
        // Depth along the view, not the distance: things off to the side are never made smaller.
        const float depth = Vec3::Dot(center - eye, forward);
        if (depth <= radius) return false;  // reaching to the eye or behind it
        pixels /= depth;
    }
    return pixels < 1.f;
}

DetailCull DetailCullFor(bool orthographic, float orthoSize, float fovYDeg, int viewportHeight, Vec3 eye,
                         Vec3 forward) {
    DetailCull d;
    d.orthographic = orthographic;
    d.eye = eye;
    d.forward = forward;
    if (viewportHeight <= 0) return d;
    if (orthographic) {
        if (orthoSize > 0.f) d.pixelsPerMetre = float(viewportHeight) / (2.f * orthoSize);
    } else {
        const float t = std::tan(std::clamp(fovYDeg, 1.f, 179.f) * 0.5f * eng::kDeg2Rad);
        d.pixelsPerMetre = float(viewportHeight) / (2.f * t);
    }
    return d;
}

BlobShadow BlobShadowFor(Vec3 hips, Vec3 feet) {
    BlobShadow b;
    const float height = hips.y - feet.y;  // about 0.95 m standing
    if (!std::isfinite(height) || height < 0.25f) return b;
    const float stand = std::min(1.f, height / 0.95f);
    b.center = {hips.x, feet.y + 0.03f, hips.z};
    b.radius = 0.6f + 0.35f * (1.f - stand);
    b.alpha = 0.6f * stand;
    return b;
}

eng::Color ScreenTint::Apply(eng::Color c) const {
    return {c.r * keep + add[0], c.g * keep + add[1], c.b * keep + add[2], c.a};
}

ScreenTint ScreenTint::Then(eng::Color c) const {
    const float a = std::clamp(c.a, 0.f, 1.f);
    ScreenTint t;
    t.keep = keep * (1.f - a);
    t.add[0] = add[0] * (1.f - a) + c.r * a;
    t.add[1] = add[1] * (1.f - a) + c.g * a;
    t.add[2] = add[2] * (1.f - a) + c.b * a;
    return t;
}

namespace {

enum class Overlay { Invisible, Solid, Other };

Overlay Classify(const DrawList& dl, const DrawCmd& c, float width, float height) {
    if (c.indexCount == 0) return Overlay::Invisible;
    bool anyVisible = false;
    for (uint32_t k = c.indexOffset; k < c.indexOffset + c.indexCount; ++k)
        if ((dl.vertices[dl.indices[k]].rgba >> 24) != 0) anyVisible = true;
    if (!anyVisible) return Overlay::Invisible;
    if (c.texture != 0 || c.indexCount != 6) return Overlay::Other;
    if (c.clip.x > 0.f || c.clip.y > 0.f || c.clip.x + c.clip.w < width || c.clip.y + c.clip.h < height)
        return Overlay::Other;
    const DrawVertex& v0 = dl.vertices[dl.indices[c.indexOffset]];
    float x0 = v0.x, x1 = v0.x, y0 = v0.y, y1 = v0.y;
    for (uint32_t k = c.indexOffset; k < c.indexOffset + 6; ++k) {
        const DrawVertex& v = dl.vertices[dl.indices[k]];
        if (v.rgba != v0.rgba) return Overlay::Other;
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    if (x0 > 0.f || y0 > 0.f || x1 < width || y1 < height) return Overlay::Other;
    // Each triangle three different corners of the rectangle, the two leaving out opposite
    // corners: they are its two halves, covering it with no gap.
    int leftOut[2] = {};
    for (int tri = 0; tri < 2; ++tri) {
        int seen = 0;
        for (uint32_t k = c.indexOffset + uint32_t(tri) * 3; k < c.indexOffset + uint32_t(tri) * 3 + 3; ++k) {
            const DrawVertex& v = dl.vertices[dl.indices[k]];
            if ((v.x != x0 && v.x != x1) || (v.y != y0 && v.y != y1)) return Overlay::Other;
            seen |= 1 << ((v.x == x1 ? 1 : 0) + (v.y == y1 ? 2 : 0));
        }
        if (seen == 0b0111) leftOut[tri] = 3;
        else if (seen == 0b1011) leftOut[tri] = 2;
        else if (seen == 0b1101) leftOut[tri] = 1;
        else if (seen == 0b1110) leftOut[tri] = 0;
        else return Overlay::Other;  // a corner twice: a degenerate triangle
    }
    return (leftOut[0] ^ leftOut[1]) == 3 ? Overlay::Solid : Overlay::Other;
}

}  // namespace

void UiBatches(const std::vector<UiCmdBounds>& cmds, std::vector<std::vector<uint32_t>>& batches) {
    auto sameKind = [](const UiCmdBounds& a, const UiCmdBounds& b) {
        return a.texture == b.texture && a.clip.x == b.clip.x && a.clip.y == b.clip.y && a.clip.w == b.clip.w &&
               a.clip.h == b.clip.h;
    };
    // A pixel of margin: the rasteriser snaps corners to its sub-pixel grid.
    auto overlap = [](const UiCmdBounds& a, const UiCmdBounds& b) {
        return a.x0 <= b.x1 + 1.f && b.x0 <= a.x1 + 1.f && a.y0 <= b.y1 + 1.f && b.y0 <= a.y1 + 1.f;
    };
    size_t used = 0;  // batches[0, used) are this call's; the rest keep their room for reuse
    for (uint32_t i = 0; i < cmds.size(); ++i) {
        const UiCmdBounds& c = cmds[i];
        if (c.empty) continue;
        // From the last batch back, as long as nothing passed over overlaps this command.
        size_t into = used;
        for (size_t b = used; b-- > 0;) {
            if (sameKind(cmds[batches[b].front()], c)) into = b;
            bool blocked = false;
            for (uint32_t k : batches[b]) blocked = blocked || overlap(cmds[k], c);
            if (blocked) break;
        }
        if (into == used) {
            if (used == batches.size()) batches.emplace_back();
            batches[used++].clear();
        }
        batches[into].push_back(i);
    }
    batches.resize(used);
}

size_t FoldTrailingOverlays(const DrawList& dl, float width, float height, ScreenTint& tint) {
    tint = ScreenTint{};
    const size_t n = dl.cmds.size();
    for (const DrawCmd& c : dl.cmds)
        if (size_t(c.indexOffset) + c.indexCount > dl.indices.size()) return n;
    for (uint32_t i : dl.indices)
        if (i >= dl.vertices.size()) return n;
    size_t first = n;
    while (first > 0) {
        const Overlay o = Classify(dl, dl.cmds[first - 1], width, height);
        if (o == Overlay::Other) break;
        --first;
    }
    // Leading invisible commands of the folded tail are simply skipped; the tint is made in
    // drawing order from the solid ones.
    ScreenTint t;
    bool any = false;
    for (size_t i = first; i < n; ++i) {
        const DrawCmd& c = dl.cmds[i];
        if (Classify(dl, c, width, height) != Overlay::Solid) continue;
        t = t.Then(UnpackColor(dl.vertices[dl.indices[c.indexOffset]].rgba));
        any = true;
    }
    if (!any) return n;
    tint = t;
    return first;
}

int TextureCameraBands(int quality) { return quality >= 2 ? 1 : 3; }

RowBand BandRows(int height, int bands, int band) {
    if (height <= 0 || bands <= 0) return {};
    band = std::clamp(band, 0, bands - 1);
    const auto edge = [&](int k) { return int((int64_t(height) * k) / bands); };
    return {edge(band), edge(band + 1)};
}

eng::Mat4 BandCrop(const eng::Mat4& viewProj, int height, RowBand rows) {
    if (height <= 0 || rows.end <= rows.first) return viewProj;
    // Clip y of the band's edges, then the map of [lo, hi] onto [-1, 1]: y' = (2y - (lo + hi) w) / (hi - lo).
    const float lo = 2.f * float(rows.first) / float(height) - 1.f;
    const float hi = 2.f * float(rows.end) / float(height) - 1.f;
    eng::Mat4 crop;  // identity
    crop.m[5] = 2.f / (hi - lo);
    crop.m[13] = -(lo + hi) / (hi - lo);
    return crop * viewProj;
}

int SkyFirstCell(const eng::Mat4& invViewProj, eng::Vec3 eye, int n) {
    if (n <= 0) return 0;
    // The corners' rows from the bottom; a corner a hair below level counts as above, so a row
    // is skipped only when the shader would give every corner of it the horizon's colour.
    for (int row = 0; row <= n; ++row) {
        const float y = float(row) / float(n) * 2.f - 1.f;
        for (int col = 0; col <= n; ++col) {
            const float x = float(col) / float(n) * 2.f - 1.f;
            const eng::Vec3 dir = (invViewProj.MultiplyPoint({x, y, 1.f}) - eye).Normalized();
            if (!(dir.y <= -1e-3f)) return std::max(0, row - 1) * n;
        }
    }
    return n * n;
}

}  // namespace render
