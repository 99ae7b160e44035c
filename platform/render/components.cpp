/*
 * Implements the scene components that the renderer draws from or views through, plus a camera
 * follower. Renderers, cameras, lights, lines, texts and particle bursts enter a per-type active
 * list in OnEnable and leave it in OnDisable or the destructor. Camera converts between world,
 * viewport and screen space with one shared convention: screen y grows downwards and z is the
 * depth along the view axis. ParticleBurst emits and ages its own particles, and FollowCamera
 * eases its transform towards a target after being stepped with a frame time.
 */
#include "platform/render/components.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/render/draw2d.h"
#include "platform/render/mesh.h"
#include "platform/render/window.h"

namespace render {

using eng::Mat4;
using eng::Quat;
using eng::Vec2;
using eng::Vec3;

// The active lists: components join when enabled and leave when disabled or destroyed, so the
// renderer never walks the whole scene tree.
struct detail::Lists {
    template <class T>
    static std::vector<T*>& Of() {
        // One static per T, so each component type gets a separate list that starts empty.
        static std::vector<T*> v;
        return v;
    }
    template <class T>
    static void Add(T* t) {
        // An index of 0 or more means already listed, which makes a repeated Add harmless.
        if (t->listIndex_ >= 0) return;
        auto& v = Of<T>();
        t->listIndex_ = int(v.size());
        v.push_back(t);
    }
    template <class T>
    static void Remove(T* t) {
        if (t->listIndex_ < 0) return;
        auto& v = Of<T>();
        int i = t->listIndex_;
        assert(i < int(v.size()) && v[size_t(i)] == t);
        // Constant-time removal that doesn't keep order: taking B from A, B, C, D leaves A, D, C.
        // Code that loops over a list must not disable its entries on the way, or the moved one is
        // skipped.
        v[size_t(i)] = v.back();
        v[size_t(i)]->listIndex_ = i;
        v.pop_back();
        // Must come after the index write above, which hits t itself when t is the last entry.
        t->listIndex_ = -1;
    }
};
using detail::Lists;

// ---- MeshRenderer ----

const Mesh* MeshRenderer::resolvedMesh() {
    // Only a successful lookup is cached; an unknown name is looked up again on each call, so a
    // mesh added later is still found. The error is logged once per component.
    if (resolved_ && resolvedName_ == mesh) return resolved_;
    resolvedName_ = mesh;
    resolved_ = Meshes::Get(mesh);
    if (!resolved_ && !warned_) {
        warned_ = true;
        eng::Log::Error("MeshRenderer on \"" + (gameObject() ? transform()->Path() : std::string("?")) +
                        "\": unknown mesh \"" + mesh + "\"");
    }
    return resolved_;
}
const std::vector<MeshRenderer*>& MeshRenderer::active() { return Lists::Of<MeshRenderer>(); }
void MeshRenderer::OnEnable() {
    Lists::Add(this);
    resolvedMesh();  // reports a bad name at load rather than at first draw
}
void MeshRenderer::OnDisable() { Lists::Remove(this); }
MeshRenderer::~MeshRenderer() { Lists::Remove(this); }

// ---- Camera ----

namespace {
uint64_t gEnableSerial = 0;

struct V4 { float x, y, z, w; };
// Multiplies a column-major matrix by the point with w = 1 and keeps the resulting w, which the
// perspective divide needs.
V4 Mul(const Mat4& m, Vec3 p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
            m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14],
            m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]};
}
}  // namespace

uint32_t Camera::textureId() {
    if (!targetTexture) return 0;
    // Created on the first request, so a camera whose texture nobody asks for allocates none.
    if (!texture_) {
        TextureData t;
        t.width = std::max(1, targetWidth);
        t.height = std::max(1, targetHeight);
        t.name = "camera:" + (gameObject() ? gameObject()->name : std::string());
        // Headless the texture keeps the clear colour, so whatever shows it still shows something.
        uint32_t c = PackColor(backgroundColor);
        t.rgba.resize(size_t(t.width) * size_t(t.height) * 4);
        for (size_t i = 0; i < t.rgba.size(); i += 4)
            for (int k = 0; k < 4; ++k) t.rgba[i + size_t(k)] = uint8_t(c >> (8 * k));
        texture_ = TextureStore::Add(std::move(t));
    }
    return texture_;
}

const std::vector<Camera*>& Camera::active() { return Lists::Of<Camera>(); }

Camera* Camera::screen() {
    Camera* best = nullptr;
    for (Camera* c : active()) {
        if (c->targetTexture) continue;
        // Highest depth wins, and on a tie the camera enabled last. The serial decides because
        // removals reorder the list.
        if (!best || c->depth > best->depth || (c->depth == best->depth && c->enableSerial_ > best->enableSerial_))
            best = c;
    }
    return best;
}

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : active()) {
        if (c->targetTexture || !c->CompareTag("MainCamera")) continue;
        if (!best || c->depth > best->depth) best = c;
    }
    // Without a tagged on-screen camera this falls back to screen(), so the result is null only
    // when no active camera draws to the screen.
    return best ? best : screen();
}

void Camera::OnEnable() {
    enableSerial_ = ++gEnableSerial;
    Lists::Add(this);
}
void Camera::OnDisable() { Lists::Remove(this); }
Camera::~Camera() {
    // Does nothing if OnDisable already removed it; otherwise it keeps a dangling pointer out of
    // the list.
    Lists::Remove(this);
    if (texture_) {
        // The id stays valid (the UI may still name it) but now holds one pixel of clear colour.
        if (TextureData* td = TextureStore::Get(texture_)) {
            uint32_t c = PackColor(backgroundColor);
            td->width = td->height = 1;
            // Swap, not assign: assigning keeps the old buffer's capacity, which leaked a whole
            // render target per level load.
            std::vector<uint8_t>{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)}.swap(td->rgba);
            td->version++;
        }
        detail::ReleasedCameraTextures().push_back(texture_);
    }
}

std::vector<uint32_t>& detail::ReleasedCameraTextures() {
    static std::vector<uint32_t> v;
    return v;
}

int Camera::pixelWidth() const { return targetTexture ? std::max(1, targetWidth) : Window::ScreenWidth(); }
int Camera::pixelHeight() const { return targetTexture ? std::max(1, targetHeight) : Window::ScreenHeight(); }
float Camera::aspect() const { return float(pixelWidth()) / float(std::max(1, pixelHeight())); }

Mat4 Camera::worldToCameraMatrix() const {
    const eng::Transform* t = transform();
    // Built with unit scale, so scaling the camera's object doesn't distort the view.
    return Mat4::TRS(t->position(), t->rotation(), Vec3::One()).Inverse();
}

Mat4 Camera::projectionMatrix() const {
    // Keeps near above zero and far beyond near, since equal planes would divide by zero: 0 and 0
    // become 0.0001 and 0.0011.
    float n = std::max(1e-4f, nearClipPlane), f = std::max(n + 1e-3f, farClipPlane);
    if (orthographic) {
        // orthographicSize is half the view height: 5 at aspect 2 spans -10 to 10 across and -5 to
        // 5 up.
        float h = orthographicSize, w = orthographicSize * aspect();
        return Mat4::Ortho(-w, w, -h, h, n, f);
    }
    return Mat4::Perspective(std::clamp(fieldOfView, 1e-3f, 179.f), aspect(), n, f);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 view = worldToCameraMatrix().MultiplyPoint(world);
    V4 clip = Mul(projectionMatrix(), view);
    float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    // Clip y of 1 maps to 0, the top edge. z stays the view depth in world units, which
    // ScreenToWorldPoint takes back.
    return {clip.x / w * 0.5f + 0.5f, 0.5f - clip.y / w * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 v = WorldToViewportPoint(world);
    return {v.x * float(pixelWidth()), v.y * float(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    // Undoes the viewport mapping: on an 800 by 600 target, (400, 300) gives 0, 0 and (800, 0)
    // gives 1, 1, the top right corner.
    float nx = s.x / float(pixelWidth()) * 2.f - 1.f;
    float ny = 1.f - s.y / float(pixelHeight()) * 2.f;
    Vec3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, s.z};
    } else {
        // Half the view height at depth 1; at 90 degrees it is 1, so depth 10 reaches 10 up. The
        // clamp matches projectionMatrix, which keeps the two conversions inverse.
        float t = std::tan(std::clamp(fieldOfView, 1e-3f, 179.f) * eng::kDeg2Rad * 0.5f);
        view = {nx * s.z * t * aspect(), ny * s.z * t, s.z};
    }
    const eng::Transform* tr = transform();
    return tr->position() + tr->rotation() * view;
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
    float n = std::max(1e-4f, nearClipPlane);
    // Two depths under the same pixel give the direction, which serves both projections:
    // orthographic rays come out parallel. The ray starts on the near plane, not at the camera.
    Vec3 a = ScreenToWorldPoint({s.x, s.y, n}), b = ScreenToWorldPoint({s.x, s.y, n + 1.f});
    return {a, (b - a).Normalized()};
}

Ray Camera::ViewportPointToRay(Vec2 v) const {
    return ScreenPointToRay({v.x * float(pixelWidth()), v.y * float(pixelHeight())});
}

// ---- Light ----

Light* Light::main() {
    auto& v = Lists::Of<Light>();
    // The front changes when that light leaves: the last one in the list takes its place.
    return v.empty() ? nullptr : v.front();
}
void Light::OnEnable() { Lists::Add(this); }
void Light::OnDisable() { Lists::Remove(this); }
Light::~Light() { Lists::Remove(this); }

// ---- LineRenderer ----

void LineRenderer::SetPosition(int i, Vec3 p) {
    if (i < 0) return;
    // New slots in a gap also get p: with one point, setting index 3 fills 1, 2 and 3.
    if (size_t(i) >= points.size()) points.resize(size_t(i) + 1, p);
    points[size_t(i)] = p;
}
Vec3 LineRenderer::WorldPoint(int i) const {
    // at() throws for an index out of range, including a negative one, which converts to a huge
    // size.
    Vec3 p = points.at(size_t(i));
    return useWorldSpace ? p : transform()->TransformPoint(p);
}
const std::vector<LineRenderer*>& LineRenderer::active() { return Lists::Of<LineRenderer>(); }
void LineRenderer::OnEnable() { Lists::Add(this); }
void LineRenderer::OnDisable() { Lists::Remove(this); }
LineRenderer::~LineRenderer() { Lists::Remove(this); }

// ---- TextMesh3D ----

const std::vector<TextMesh3D*>& TextMesh3D::active() { return Lists::Of<TextMesh3D>(); }
void TextMesh3D::OnEnable() { Lists::Add(this); }
void TextMesh3D::OnDisable() { Lists::Remove(this); }
TextMesh3D::~TextMesh3D() { Lists::Remove(this); }

// ---- ParticleBurst ----

float ParticleBurst::Rand01() {
    // Zero marks an unseeded generator. A nonzero seed repeats the same sequence; otherwise the
    // instance id makes bursts differ.
    if (rng_ == 0) rng_ = seed != 0 ? uint64_t(uint32_t(seed)) * 0x9E3779B97F4A7C15ull : instanceId() * 0xD1B54A32D192ED03ull + 1;
    // splitmix64
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the result can reach 0 but not 1.
    return float(z >> 40) / float(1ull << 24);
}

void ParticleBurst::Emit(int count) {
    if (count <= 0 || !transform()) return;
    int cap = std::max(1, maxParticles);
    count = std::min(count, cap);
    const eng::Transform* t = transform();
    // World-space particles take the pose at emission and stay behind when the object moves. Local
    // ones start at the origin, and ParticleWorldPosition applies the current transform.
    Quat rot = worldSpace ? t->rotation() : Quat{};
    Vec3 origin = worldSpace ? t->position() : Vec3{};
    // Bands of equal height on a sphere have equal area, so picking cz evenly spreads directions
    // evenly. An angle of 0 sends all along +z, 180 covers the whole sphere.
    float cosMax = std::cos(std::clamp(spreadAngle, 0.f, 180.f) * eng::kDeg2Rad);
    for (int i = 0; i < count; ++i) {
        // Uniform over the spherical cap around +z.
        float cz = 1.f - Rand01() * (1.f - cosMax);
        float sz = std::sqrt(std::max(0.f, 1.f - cz * cz));
        float ph = Rand01() * 2.f * eng::kPi;
        Vec3 dir = rot * Vec3{sz * std::cos(ph), sz * std::sin(ph), cz};
        Particle p;
        p.position = origin;
        // Speed 10 with jitter 0.2 gives 8 to 12.
        p.velocity = dir * (speed * (1.f + speedJitter * (2.f * Rand01() - 1.f)));
        p.life = std::max(0.01f, lifetime * (1.f + lifetimeJitter * (2.f * Rand01() - 1.f)));
        p.sizeScale = 0.75f + 0.5f * Rand01();
        particles_.push_back(p);
    }
    // New particles are appended, so the oldest sit in front and go first: 90 alive plus 30 new
    // under a cap of 100 drops 20.
    if (int(particles_.size()) > cap)
        particles_.erase(particles_.begin(), particles_.begin() + (int(particles_.size()) - cap));
}

void ParticleBurst::Simulate(float dt) {
    if (particles_.empty() || dt <= 0) return;
    Vec3 g{0, -9.81f * gravity, 0};
    // Local particles need gravity in local axes, so they still fall down in the world when the
    // object is tilted.
    if (!worldSpace && transform()) g = transform()->InverseTransformDirection(g);
    // Clamped at 0 so strong drag stops a particle instead of reversing it: drag 5 over 0.3 s
    // would give -0.5.
    float keep = std::max(0.f, 1.f - drag * dt);
    for (Particle& p : particles_) {
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        p.age += dt;
    }
    // remove_if keeps the survivors in order, which Emit relies on to drop the oldest.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());
}

Vec3 ParticleBurst::ParticleWorldPosition(const Particle& p) const {
    return worldSpace ? p.position : transform()->TransformPoint(p.position);
}

void ParticleBurst::Update() {
    Simulate(unscaledTime ? eng::Time::unscaledDeltaTime() : eng::Time::deltaTime());
}
const std::vector<ParticleBurst*>& ParticleBurst::active() { return Lists::Of<ParticleBurst>(); }
void ParticleBurst::OnEnable() {
    Lists::Add(this);
    if (playOnEnable) Play();
}
void ParticleBurst::OnDisable() { Lists::Remove(this); }
ParticleBurst::~ParticleBurst() { Lists::Remove(this); }

// ---- FollowCamera ----

void FollowCamera::FollowNow() {
    eng::Transform* t = target.get();
    if (!t) return;
    transform()->setPosition(t->position());
    // lookAt takes precedence over followRotation, here and in Step.
    if (eng::Transform* l = lookAt.get()) transform()->setRotation(Quat::LookRotation(l->position() - t->position()));
    else if (followRotation) transform()->setRotation(t->rotation());
}

void FollowCamera::Step(float dt) {
    eng::Transform* t = target.get();
    if (!t || dt <= 0) return;
    eng::Transform* me = transform();
    // Covers a share of the remaining gap: moveSpeed 5 at 0.02 s closes 10 percent per step, so
    // the motion slows as it nears the target.
    Vec3 pos = Vec3::Lerp(me->position(), t->position(), moveSpeed * dt);
    me->setPosition(pos);
    if (eng::Transform* l = lookAt.get()) {
        Vec3 d = l->position() - pos;
        // With the camera almost on the look-at point there is no usable direction, so the
        // rotation is left as it is.
        if (d.SqrMagnitude() > 1e-10f)
            me->setRotation(Quat::Slerp(me->rotation(), Quat::LookRotation(d), turnSpeed * dt));
    } else if (followRotation) {
        me->setRotation(Quat::Slerp(me->rotation(), t->rotation(), turnSpeed * dt));
    }
}

void FollowCamera::LateUpdate() { Step(eng::Time::deltaTime()); }

}  // namespace render
