#pragma once
// Small rules of the renderer kept apart from GL so they can be tested: which bounding spheres a
// view keeps, how large the scaled 3D view is, and where a character's blob shadow lies.
#include "platform/engine/math.h"

namespace render {

// Frustum planes (a, b, c, d) of a view-projection matrix, inside where a*x + b*y + c*z + d >= 0,
// each normalised so that the distance of a point is in metres.
struct Frustum {
    float p[6][4];
    void From(const eng::Mat4& vp);
    // False only when the sphere (centre, radius in metres) lies wholly outside one plane: a
    // sphere touching or crossing the view is kept.
    bool Visible(eng::Vec3 c, float r) const;
};

// The 3D view's render size for the window's drawable size and a scale (clamped to 0.25..1):
// rounded, at least 1 pixel each way. Scale 1 gives the window's size exactly.
struct ViewSize {
    int width = 0, height = 0;
};
ViewSize ScaledViewSize(int width, int height, float scale);
// The 3D view's scale for a quality level (0 Low, 1 Medium, 2 High): low renders the scene at
// three quarters of the window each way and stretches it; the HUD is always drawn at full size
// (so pointer positions and the UI's rectangles stay in window pixels at every level).
float ViewScaleForQuality(int quality);

// A cheap shadow for a character when there is no shadow map: a dark disc on the ground under
// its hips. `hips` is the hips joint's world position, `feet` the figure root's (the feet).
struct BlobShadow {
    eng::Vec3 center;   // on the ground, a little above the feet
    float radius = 0;   // metres
    float alpha = 0;    // darkness at the centre, 0..1; 0 = none drawn
};
// A standing figure gets a disc of 0.55 m radius at full darkness; as the hips come down towards
// the feet (lying, a ragdoll) the disc widens and fades, and it is dropped below 0.25 m.
BlobShadow BlobShadowFor(eng::Vec3 hips, eng::Vec3 feet);

}  // namespace render
