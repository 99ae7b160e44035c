#pragma once
namespace render {
// Registers MeshRenderer, Camera, Light, LineRenderer, TextMesh3D, ParticleBurst, FollowCamera
// and HumanoidFigure with the engine registry; safe to call more than once.
void RegisterRenderTypes();
}  // namespace render
