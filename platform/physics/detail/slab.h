#pragma once
// Internal to platform/physics: the one slab walk behind every ray-against-box test (oriented
// boxes in their own frame, world bounds, query-tree nodes).

namespace phys::detail {

// 1/d for one axis; a component this close to zero is parallel to that pair of faces and
// stands as 1e30 (finite, never NaN), which the walk treats as parallel.
inline float InverseAxis(float d) { return d > -1e-12f && d < 1e-12f ? (d < 0 ? -1e30f : 1e30f) : 1.f / d; }

// The segment o + t*d, t in [t0, t1], against the box lo..hi (one frame for all), with `inv`
// from InverseAxis. On a hit t0 and t1 narrow to the part inside the box and `axis` (if asked)
// is the axis of the face entered, -1 when t0 did not move, with `sign` -1 for the low face
// and +1 for the high one. False: the segment misses.
inline bool SlabWalk(const float o[3], const float inv[3], const float lo[3], const float hi[3], float& t0,
                     float& t1, int* axis = nullptr, float* sign = nullptr) {
    if (axis) *axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (inv[i] >= 1e30f || inv[i] <= -1e30f) {
            // Parallel to this pair of faces: in or out for the whole segment (faces included).
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - o[i]) * inv[i], b = (hi[i] - o[i]) * inv[i];
        float s = -1.f;
        if (a > b) {
            const float t = a;
            a = b;
            b = t;
            s = 1.f;
        }
        if (a > t0) {
            t0 = a;
            if (axis) *axis = i;
            if (sign) *sign = s;
        }
        if (b < t1) t1 = b;
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace phys::detail
