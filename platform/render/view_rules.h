#pragma once
// Small rules of the renderer kept apart from GL so they can be tested: which bounding spheres a
// view keeps, where a character's blob shadow lies, and which HUD overlays fold into the frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/draw2d.h"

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

// Meshes too small to cover a pixel in a view are left out: at most a pixel of difference, and
// the mini map's top-down view no longer sets up the triangles of every hand, foot and grenade.
// A mesh is dropped when its bounding sphere is less than one pixel across.
struct DetailCull {
    bool orthographic = false;
    float pixelsPerMetre = 0;  // orthographic: everywhere; perspective: at one metre of depth
    eng::Vec3 eye, forward;    // perspective: depth is measured along `forward` from `eye`
    bool TooSmall(eng::Vec3 center, float radius) const;
};
// For a view `viewportHeight` pixels high: an orthographic one of half height `orthoSize` metres,
// else a perspective one of vertical field of view `fovYDeg`. A view with no height culls nothing.
DetailCull DetailCullFor(bool orthographic, float orthoSize, float fovYDeg, int viewportHeight, eng::Vec3 eye,
                         eng::Vec3 forward);

// A cheap shadow for a character when there is no shadow map: a dark disc on the ground under
// its hips. `hips` is the hips joint's world position, `feet` the figure root's (the feet).
struct BlobShadow {
    eng::Vec3 center;   // on the ground, a little above the feet
    float radius = 0;   // metres
    float alpha = 0;    // darkness at the centre, 0..1; 0 = none drawn
};
// A standing figure gets a disc of 0.6 m radius at full darkness; as the hips come down towards
// the feet (lying, a ragdoll) the disc widens and fades, and it is dropped below 0.25 m.
BlobShadow BlobShadowFor(eng::Vec3 hips, eng::Vec3 feet);

// A colour change applied to everything drawn before it: rgb' = rgb * keep + add. Blending a
// solid colour c with alpha a over the whole frame is the tint keep = 1 - a, add = c * a; and as
// the tint is affine it gives the same result whether it is applied to the finished frame or to
// every fragment before it is blended in.
struct ScreenTint {
    float add[3] = {0, 0, 0};
    float keep = 1;
    bool identity() const { return keep == 1.f && add[0] == 0.f && add[1] == 0.f && add[2] == 0.f; }
    eng::Color Apply(eng::Color c) const;
    // This tint followed by a solid overlay of colour `c` (alpha a) over everything.
    ScreenTint Then(eng::Color c) const;
};

// Solid overlays that cover the whole window at the end of the HUD's list (a pain flash, a fade)
// cost a blend of every pixel. They fold into a tint instead: the renderer applies `tint` in the
// shaders of everything drawn before them and draws the commands from the returned index on not
// at all. An overlay is a command with texture 0, one colour on every vertex and a rectangle of
// two triangles covering the window (width x height pixels) inside its clip; fully transparent
// commands after it do not count. Returns cmds.size() (nothing folded, identity tint) otherwise,
// and for a list with an index out of range.
size_t FoldTrailingOverlays(const DrawList& dl, float width, float height, ScreenTint& tint);

// A UI command as the batching rule sees it: what it draws with and the window pixels it may
// touch (its triangles' bounds inside its clip, y down).
struct UiCmdBounds {
    uint32_t texture = 0;
    ClipRect clip;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;  // draws nothing (no visible triangle, or wholly clipped)
};
// The UI's commands in batches of one texture and clip, each a single draw. A command joins the
// earliest batch of its texture and clip that only commands it does not overlap follow: blending
// in another order changes only the pixels two commands share, so the picture is the same (a
// HUD's icons and their labels alternate, yet few of them overlap). Boxes within a pixel of each
// other count as overlapping. Fills `batches` with the batches in drawing order, each its
// commands' indices in their order; empty commands are in none. `batches` is reused: called once
// a frame with a HUD of the same shape, it allocates nothing.
void UiBatches(const std::vector<UiCmdBounds>& cmds, std::vector<std::vector<uint32_t>>& batches);

// How many frames a texture camera's image (the mini map) is drawn over at quality `quality`
// (0..2): in one on high; below it in three, a band of rows a frame from one view of the camera
// held for the three, the finished image shown from the frame after its last band (the image on
// screen keeps the last one meanwhile; a 256-pixel map that moves a few pixels a second shows no
// difference).
// Spread that way each frame sets up a third of the map's triangles instead of one frame in
// three setting up all of them.
int TextureCameraBands(int quality);

// Rows [first, end) of band `band` of `bands` over an image `height` rows high: the bands follow
// on from row 0 and together cover every row once.
struct RowBand {
    int first = 0, end = 0;
};
RowBand BandRows(int height, int bands, int band);

// The view-projection that shows only rows [first, end) of a view `height` rows high across its
// whole clip space: culling with its frustum keeps what the band can show. Rows count in window
// coordinates, from the bottom (clip y = -1) up.
eng::Mat4 BandCrop(const eng::Mat4& viewProj, int height, RowBand rows);

// The sky grid (n x n cells over the far plane, row by row from the bottom of the view) is one
// flat colour, the fogged horizon colour, wherever all four corners of a cell look level or down.
// The view is cleared to that colour and the sky is drawn from the returned cell on: the rows
// below it are wholly under the horizon, and the pixels there nothing covers already have the
// sky's colour. `invViewProj` is the inverse of the view's view-projection, `eye` its position.
// Returns 0 (draw all) when the lowest row already sees above the horizon, n * n when no
// corner does.
int SkyFirstCell(const eng::Mat4& invViewProj, eng::Vec3 eye, int n);

}  // namespace render
