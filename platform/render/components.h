#pragma once
// The render components scenes and prefabs author: meshes, cameras, the sun, lines, world text,
// particle bursts and the follow camera. All of them work headless: fields, transforms and the
// camera maths behave the same, only nothing is drawn.
//
// Screen points are window pixels with the origin at the top left and y down (as the 2D draw
// list and mouse events); viewport points are the same divided by the size (0..1, y down).
// A camera that renders into a texture uses that texture's size instead of the window's.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace render {

struct Mesh;
namespace detail {
struct Lists;
// Texture ids of destroyed texture cameras; the renderer frees their GPU targets (renderer use).
std::vector<uint32_t>& ReleasedCameraTextures();
}  // namespace detail

// Surface of a MeshRenderer. The colour multiplies the mesh's vertex colours and the texture.
struct Material {
    eng::Color color{1, 1, 1, 1};
    uint32_t texture = 0;      // TextureStore id; 0 = none (white)
    std::string textureName;   // or a texture by its TextureStore name ("checker", "grass", ...)
    eng::Vec2 tiling{1, 1};    // texture repeats across the mesh's uv range
    bool unlit = false;        // no lighting, fog only (markers, glowing things)
};
BOOST_DESCRIBE_STRUCT(Material, (), (color, texture, textureName, tiling, unlit))

// Draws a named procedural mesh (mesh.h) with the object's transform.
class MeshRenderer : public eng::Component {
public:
    std::string mesh = "box";
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;

    // The library mesh for `mesh`, or nullptr (unknown names are logged once per renderer).
    const Mesh* resolvedMesh();
    // Every active and enabled renderer (no particular order). Valid for the current frame only.
    static const std::vector<MeshRenderer*>& active();

    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

    BOOST_DESCRIBE_CLASS(MeshRenderer, (), (mesh, material, castShadows, receiveShadows), (), ())

private:
    std::string resolvedName_;
    const Mesh* resolved_ = nullptr;
    bool warned_ = false;
    friend struct detail::Lists;
    int listIndex_ = -1;
};

enum class CameraClear { Skybox, SolidColor, DepthOnly };
BOOST_DESCRIBE_ENUM(CameraClear, Skybox, SolidColor, DepthOnly)

struct Ray {
    eng::Vec3 origin;
    eng::Vec3 direction;  // unit length
    eng::Vec3 GetPoint(float d) const { return origin + direction * d; }
};

// A view of the world. The enabled screen camera with the highest `depth` draws to the window
// (ties: the one enabled last); cameras with `targetTexture` draw into their own texture first,
// which the UI can show by `textureId()`.
class Camera : public eng::Component {
public:
    float fieldOfView = 60.f;     // vertical, degrees (perspective)
    float nearClipPlane = 0.3f;   // metres
    float farClipPlane = 1000.f;  // metres
    float depth = 0.f;
    CameraClear clearFlags = CameraClear::Skybox;
    eng::Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view height, metres
    int cullingMask = -1;          // bit per layer; -1 = every layer
    bool targetTexture = false;    // render into a texture instead of the window
    int targetWidth = 256, targetHeight = 256;  // pixels, for targetTexture

    // TextureStore id of the camera's texture (made on first call); 0 for a screen camera.
    // The id stays the same for the camera's life.
    uint32_t textureId();

    // The camera tagged "MainCamera" that is active and enabled, else the screen camera.
    static Camera* main();
    // The screen camera that draws to the window this frame; nullptr when there is none.
    static Camera* screen();
    // Every active and enabled camera (no particular order).
    static const std::vector<Camera*>& active();

    int pixelWidth() const;   // the target's or the window's size, pixels
    int pixelHeight() const;
    float aspect() const;
    eng::Mat4 worldToCameraMatrix() const;  // view, left-handed (+z forward)
    eng::Mat4 projectionMatrix() const;     // view to GL clip space
    eng::Mat4 viewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }

    // x, y in pixels from the top left; z = metres in front of the camera (negative behind).
    eng::Vec3 WorldToScreenPoint(eng::Vec3 world) const;
    eng::Vec3 WorldToViewportPoint(eng::Vec3 world) const;
    // The world point at `screen.z` metres in front of the camera under pixel (x, y).
    eng::Vec3 ScreenToWorldPoint(eng::Vec3 screen) const;
    Ray ScreenPointToRay(eng::Vec2 screen) const;
    Ray ViewportPointToRay(eng::Vec2 viewport) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

    BOOST_DESCRIBE_CLASS(Camera, (),
                         (fieldOfView, nearClipPlane, farClipPlane, depth, clearFlags,
                          backgroundColor, orthographic, orthographicSize, cullingMask,
                          targetTexture, targetWidth, targetHeight),
                         (), ())

private:
    uint32_t texture_ = 0;
    uint64_t enableSerial_ = 0;
    friend struct detail::Lists;
    int listIndex_ = -1;
};

// The sun: a directional light shining along its transform's forward. The first active light
// lights the scene; others are ignored.
class Light : public eng::Component {
public:
    eng::Color color{1.f, 0.96f, 0.88f, 1.f};
    float intensity = 1.f;
    bool shadows = true;
    float shadowStrength = 0.75f;  // 0 = no darkening, 1 = black shadows

    static Light* main();  // nullptr when the scene has none

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

    BOOST_DESCRIBE_CLASS(Light, (), (color, intensity, shadows, shadowStrength), (), ())

private:
    friend struct detail::Lists;
    int listIndex_ = -1;
};

// A polyline drawn as a flat band facing the camera (flight lines, tracers).
class LineRenderer : public eng::Component {
public:
    std::vector<eng::Vec3> points;
    float width = 0.1f;  // metres
    eng::Color color{1, 1, 1, 1};
    bool useWorldSpace = true;  // false: points are in the object's local space
    bool loop = false;

    int positionCount() const { return int(points.size()); }
    void SetPosition(int i, eng::Vec3 p);  // grows the list as needed
    void SetPositions(const std::vector<eng::Vec3>& p) { points = p; }
    eng::Vec3 WorldPoint(int i) const;

    static const std::vector<LineRenderer*>& active();
    void OnEnable() override;
    void OnDisable() override;
    ~LineRenderer() override;

    BOOST_DESCRIBE_CLASS(LineRenderer, (), (points, width, color, useWorldSpace, loop), (), ())

private:
    friend struct detail::Lists;
    int listIndex_ = -1;
};

// Text in the world (damage numbers, bomb reminders), centred on the object's position.
// Glyphs come from the font atlas of font.h.
class TextMesh3D : public eng::Component {
public:
    std::string text;
    eng::Color color{1, 1, 1, 1};
    float size = 0.4f;      // line height, metres (times the transform's scale)
    bool billboard = true;  // face the camera; false: lie in the object's XY plane facing -z
    bool alwaysOnTop = false;

    static const std::vector<TextMesh3D*>& active();
    void OnEnable() override;
    void OnDisable() override;
    ~TextMesh3D() override;

    BOOST_DESCRIBE_CLASS(TextMesh3D, (), (text, color, size, billboard, alwaysOnTop), (), ())

private:
    friend struct detail::Lists;
    int listIndex_ = -1;
};

// A burst of coloured, camera-facing squares with velocity, gravity and a lifetime (muzzle
// flash, explosion, pick effect, currency). `Emit` adds particles at the object's position,
// flying within `spreadAngle` of its forward. Simulated in Update on the scaled clock (or the
// real one), headless too; random numbers come from the burst's own seeded generator, so effects
// never change the game's random sequence.
class ParticleBurst : public eng::Component {
public:
    float emissionRate = 20.f;  // particles that Play() emits
    float lifetime = 0.8f;      // seconds
    float lifetimeJitter = 0.3f;  // fraction of the lifetime, random +-
    float speed = 4.f;          // metres per second
    float speedJitter = 0.5f;   // fraction, random +-
    float spreadAngle = 180.f;  // degrees from forward; 180 = every direction
    float gravity = 1.f;        // times 9.81 m/s^2 down
    float drag = 0.f;           // 1/s
    float startSize = 0.2f, endSize = 0.05f;  // metres
    eng::Color startColor{1.f, 0.85f, 0.3f, 1.f};
    eng::Color endColor{0.6f, 0.1f, 0.f, 0.f};
    bool playOnEnable = false;
    bool worldSpace = true;      // particles stay where emitted when the object moves
    bool unscaledTime = false;   // keep playing while the game clock is stopped (menus)
    int maxParticles = 512;      // the oldest are dropped beyond this
    int seed = 0;                // 0: derived from the object

    struct Particle {
        eng::Vec3 position, velocity;
        float age = 0, life = 1;
        float sizeScale = 1;
    };

    void Emit(int count);
    void Play() { Emit(eng::mathf::RoundToInt(emissionRate)); }
    void Clear() { particles_.clear(); }
    int aliveCount() const { return int(particles_.size()); }
    bool isPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    eng::Vec3 ParticleWorldPosition(const Particle& p) const;
    void Simulate(float dt);  // Update does this each frame

    static const std::vector<ParticleBurst*>& active();
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    ~ParticleBurst() override;

    BOOST_DESCRIBE_CLASS(ParticleBurst, (),
                         (emissionRate, lifetime, lifetimeJitter, speed, speedJitter, spreadAngle,
                          gravity, drag, startSize, endSize, startColor, endColor, playOnEnable,
                          worldSpace, unscaledTime, maxParticles, seed, Play, Clear),
                         (), ())

private:
    float Rand01();
    std::vector<Particle> particles_;
    uint64_t rng_ = 0;
    friend struct detail::Lists;
    int listIndex_ = -1;
};

// Chases a target transform's position and rotation (the sky-diving camera): each LateUpdate
// the position moves a `moveSpeed * dt` fraction of the way, the rotation a `turnSpeed * dt`
// fraction (both clamped to 1). With `lookAt` set it turns to face that transform instead.
class FollowCamera : public eng::Component {
public:
    eng::Ref<eng::Transform> target;
    eng::Ref<eng::Transform> lookAt;
    float moveSpeed = 3.f;
    float turnSpeed = 1.f;
    bool followRotation = true;

    void SetTarget(eng::Transform* t) { target = t; }
    void FollowNow();  // jump to the target at once
    void Step(float dt);
    void LateUpdate() override;

    BOOST_DESCRIBE_CLASS(FollowCamera, (),
                         (target, lookAt, moveSpeed, turnSpeed, followRotation, FollowNow), (), ())
};

}  // namespace render
