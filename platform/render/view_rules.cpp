#include "platform/render/view_rules.h"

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

ViewSize ScaledViewSize(int width, int height, float scale) {
    scale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.f) : 1.f;
    ViewSize v;
    v.width = std::max(1, int(std::lround(float(std::max(0, width)) * scale)));
    v.height = std::max(1, int(std::lround(float(std::max(0, height)) * scale)));
    return v;
}

float ViewScaleForQuality(int quality) { return quality <= 0 ? 0.75f : 1.f; }

BlobShadow BlobShadowFor(Vec3 hips, Vec3 feet) {
    BlobShadow b;
    const float height = hips.y - feet.y;  // about 0.95 m standing
    if (!std::isfinite(height) || height < 0.25f) return b;
    const float stand = std::min(1.f, height / 0.95f);
    b.center = {hips.x, feet.y + 0.03f, hips.z};
    b.radius = 0.55f + 0.35f * (1.f - stand);
    b.alpha = 0.5f * stand;
    return b;
}

}  // namespace render
