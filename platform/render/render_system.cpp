#include "platform/render/render_system.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/engine/startup_clock.h"
#include "platform/render/components.h"
#include "platform/render/draw2d.h"
#include "platform/render/font.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/screenshot.h"
#include "platform/render/textures.h"
#include "platform/render/view_rules.h"

namespace render {

using eng::Color;
using eng::Mat4;
using eng::Quat;
using eng::Vec3;

namespace {

RenderSystem* gSystem = nullptr;

GLuint Compile(GLenum type, const char* src, const char* name) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        eng::Log::Error(std::string("Render: shader \"") + name + "\" failed: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Program(const char* vs, const char* fs, const char* name) {
    const double t0 = eng::StartupClock::SinceStartMs();
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name), f = Compile(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        eng::Log::Error(std::string("Render: program \"") + name + "\" failed to link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    eng::Log::Infof("Render: program \"%s\" ready in %.1f ms", name, eng::StartupClock::SinceStartMs() - t0);
    return p;
}

struct Instance {
    float model[16];
    float color[4];
    float params[4];
};

struct SpriteVertex {
    float x, y, z;
    float u, v;
    uint32_t rgba;
};

Mat4 FlipY() {
    Mat4 f;
    f.m[5] = -1;
    return f;
}

}  // namespace

// The mesh program's variants (gl_shaders.h): what each pixel pays for.
enum MeshVariant : int { kTextured = 1, kFog = 2, kShadow1 = 4, kShadow4 = 8 };
constexpr int kMeshVariants = 16;

struct RenderSystem::Gpu {
    bool ok = false;
    GLuint shadowProg = 0, skyProg = 0, spriteProg = 0, uiProg = 0;
    GLuint uiSolidProg = 0;     // UI commands without a texture (panels, overlays): no fetch
    GLuint meshProgs[kMeshVariants] = {};  // by MeshVariant bits
    // Programs are compiled when first drawn with (the software renderer takes tens of
    // milliseconds a program), so the first frame waits only for what it shows; the next scene
    // load (behind its loading screen) compiles the rest. A failed one stays 0 and its pass is
    // skipped.
    bool shadowTried = false, skyTried = false, spriteTried = false, uiTried = false, uiSolidTried = false;
    bool meshTried[kMeshVariants] = {};
    uint64_t frames = 0;        // frames drawn, for work not done every frame
    std::vector<uint32_t> uiIndices;  // the UI's indices without its invisible triangles
    std::vector<uint32_t> uiOrdered;  // the same in batch order (view_rules.h)
    std::vector<UiCmdBounds> uiBounds;
    std::vector<std::vector<uint32_t>> uiBatches;  // kept from frame to frame (view_rules.h)
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceCap = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    size_t spriteCap = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVCap = 0, uiICap = 0;
    GLuint samplers[4] = {};  // [repeat|clamp][linear|nearest]
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        uint32_t version = 0;
    };
    std::unordered_map<const Mesh*, GpuMesh> meshes;

    struct GpuTexture {
        GLuint tex = 0;
        uint32_t version = 0;
        int w = 0, h = 0;
        bool mipmaps = false;  // made on the first world draw: the UI samples level 0 only
    };
    std::vector<GpuTexture> textures;

    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;  // the image the UI shows
        GLuint backFbo = 0, backColor = 0;     // the next one, drawn band by band (same depth)
        int w = 0, h = 0;
        bool fresh = true;  // nothing drawn yet: the first image is drawn whole
        int band = 0;       // the back image's next band (view_rules.h)
        bool swapDue = false;  // the back image is whole: it is shown from the next frame on
        Mat4 vp;            // the view the back image is drawn from, held for all its bands
        Vec3 eye;
    };
    std::unordered_map<uint32_t, Target> targets;  // by TextureStore id
    std::unordered_map<std::string, uint32_t> textureNames;

    // Per-frame scratch.
    struct Item {
        const Mesh* mesh;
        uint32_t texture;
        bool transparent;
        bool casts;
        int layer;
        Vec3 center;
        float radius;
        Instance inst;
    };
    std::vector<Item> items;
    std::vector<uint32_t> order;
    std::vector<Instance> instances;
    std::vector<SpriteVertex> sprites;
    struct Blob {
        BlobShadow shadow;
        int layer;  // the figure's, so a camera that does not show it does not show its shadow
    };
    std::vector<Blob> blobs;  // one per character figure, drawn when there is no shadow map
    const Mesh* hipsMesh = nullptr;
    // The HUD's trailing full-window overlays, folded into the frame's shaders (view_rules.h):
    // the UI draws its commands before uiEnd only.
    ScreenTint tint;
    size_t uiEnd = 0;

    // Light of the frame.
    bool shadowOn = false;
    Mat4 lightVP;
    float shadowTexel = 0;
};

namespace {
GLuint Lazy(GLuint& prog, bool& tried, const char* vs, const char* fs, const char* name) {
    if (!tried) {
        tried = true;
        prog = Program(vs, fs, name);
    }
    return prog;
}
}  // namespace

static GLuint MeshProg(RenderSystem::Gpu& g, int variant) {
    if (variant < 0 || variant >= kMeshVariants) return 0;
    if (!g.meshTried[variant]) {
        g.meshTried[variant] = true;
        std::string defs;
        if (variant & kTextured) defs += " TEXTURED";
        if (variant & kFog) defs += " FOG";
        if (variant & kShadow1) defs += " SHADOW1";
        if (variant & kShadow4) defs += " SHADOW4";
        const std::string name = "mesh" + (defs.empty() ? std::string(" (vertex lit)") : " (" + defs.substr(1) + ")");
        g.meshProgs[variant] = Program(shaders::WithDefines(shaders::kMeshVS, defs.c_str()).c_str(),
                                       shaders::WithDefines(shaders::kMeshFS, defs.c_str()).c_str(), name.c_str());
    }
    return g.meshProgs[variant];
}
// The untextured variant a view draws with at the current quality: the low preset shades
// per vertex only (no fog, no shadow lookup); the screen camera takes the shadow map, softer on
// high; texture cameras (the mini map) never read it.
static int ViewVariant(bool screenView, bool shadowMap) {
    const RenderSettings& rs = RenderSettings::Current();
    const int q = QualityLevel();
    if (q == 0) return 0;
    int v = rs.fog && rs.fogDensity > 0.f ? kFog : 0;
    if (screenView && shadowMap) v |= q >= 2 ? kShadow4 : kShadow1;
    return v;
}
static GLuint ShadowProg(RenderSystem::Gpu& g) {
    return Lazy(g.shadowProg, g.shadowTried, shaders::kShadowVS, shaders::kShadowFS, "shadow");
}
static GLuint SkyProg(RenderSystem::Gpu& g) { return Lazy(g.skyProg, g.skyTried, shaders::kSkyVS, shaders::kSkyFS, "sky"); }
static GLuint SpriteProg(RenderSystem::Gpu& g) {
    return Lazy(g.spriteProg, g.spriteTried, shaders::kSpriteVS, shaders::kSpriteFS, "sprite");
}
static GLuint UiProg(RenderSystem::Gpu& g) { return Lazy(g.uiProg, g.uiTried, shaders::kUiVS, shaders::kUiFS, "ui"); }
static GLuint UiSolidProg(RenderSystem::Gpu& g) {
    if (!g.uiSolidTried) {
        g.uiSolidTried = true;
        g.uiSolidProg = Program(shaders::kUiVS, shaders::WithDefines(shaders::kUiFS, "SOLID").c_str(), "ui (solid)");
    }
    return g.uiSolidProg;
}
// Every program the game may draw with at the current quality (textured meshes compile when
// first drawn: the game's own content has none).
static void CompileAll(RenderSystem::Gpu& g) {
    const RenderSettings& rs = RenderSettings::Current();
    MeshProg(g, ViewVariant(true, rs.shadows));
    MeshProg(g, ViewVariant(false, false));
    ShadowProg(g);
    SkyProg(g);
    SpriteProg(g);
    UiProg(g);
    UiSolidProg(g);
}

static void DeleteTarget(RenderSystem::Gpu::Target& t) {
    GLuint fbos[] = {t.fbo, t.backFbo}, colors[] = {t.color, t.backColor};
    glDeleteFramebuffers(2, fbos);
    glDeleteTextures(2, colors);
    glDeleteRenderbuffers(1, &t.depth);
}

// ---------------------------------------------------------------------------------------------

RenderSystem::RenderSystem(std::unique_ptr<Window> window) : window_(std::move(window)) {
    assert(!gSystem && "one RenderSystem at a time");
    gSystem = this;
    if (!window_) return;
    gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    g.ok = true;

    glGenVertexArrays(1, &g.emptyVao);
    glGenBuffers(1, &g.instanceVbo);

    glGenVertexArrays(1, &g.spriteVao);
    glGenBuffers(1, &g.spriteVbo);
    glBindVertexArray(g.spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.spriteVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), (void*)offsetof(SpriteVertex, rgba));

    glGenVertexArrays(1, &g.uiVao);
    glGenBuffers(1, &g.uiVbo);
    glGenBuffers(1, &g.uiIbo);
    glBindVertexArray(g.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.uiIbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), (void*)offsetof(DrawVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), (void*)offsetof(DrawVertex, u));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex), (void*)offsetof(DrawVertex, rgba));
    glBindVertexArray(0);

    glGenSamplers(4, g.samplers);
    for (int i = 0; i < 4; ++i) {
        GLuint s = g.samplers[i];
        bool repeat = i < 2, linear = (i % 2) == 0;
        GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        // World textures use mipmaps (less shimmer, and cheaper for a software rasteriser).
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                            repeat ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                   : (linear ? GL_LINEAR : GL_NEAREST));
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // see the winding rule in mesh.h
    glCullFace(GL_BACK);
}

RenderSystem::~RenderSystem() {
    if (gpu_ && window_) {
        Gpu& g = *gpu_;
        for (auto& [m, gm] : g.meshes) {
            glDeleteVertexArrays(1, &gm.vao);
            glDeleteBuffers(1, &gm.vbo);
            glDeleteBuffers(1, &gm.ibo);
        }
        for (auto& t : g.textures) if (t.tex) glDeleteTextures(1, &t.tex);
        for (auto& [id, t] : g.targets) DeleteTarget(t);
        if (g.shadowFbo) glDeleteFramebuffers(1, &g.shadowFbo);
        if (g.shadowTex) glDeleteTextures(1, &g.shadowTex);
        glDeleteSamplers(4, g.samplers);
        GLuint vaos[] = {g.emptyVao, g.spriteVao, g.uiVao};
        glDeleteVertexArrays(3, vaos);
        GLuint bufs[] = {g.instanceVbo, g.spriteVbo, g.uiVbo, g.uiIbo};
        glDeleteBuffers(4, bufs);
        for (GLuint p : {g.shadowProg, g.skyProg, g.spriteProg, g.uiProg, g.uiSolidProg}) if (p) glDeleteProgram(p);
        for (GLuint p : g.meshProgs) if (p) glDeleteProgram(p);
    }
    gpu_.reset();
    window_.reset();
    if (gSystem == this) gSystem = nullptr;
}

RenderSystem* RenderSystem::Get() { return gSystem; }

RenderSystem* RenderSystem::Install(eng::World& world, const WindowOptions& opts) {
    std::unique_ptr<Window> w;
    if (!world.headless) {
        w = Window::Open(opts);
        if (!w) {
            eng::Log::Warning("Render: no window, running headless");
            world.headless = true;
        }
    }
    auto sys = std::make_unique<RenderSystem>(std::move(w));
    RenderSystem* raw = sys.get();
    world.AddSystem(std::move(sys));
    return raw;
}

void RenderSystem::BeginFrame() {
    if (window_) window_->PollEvents();
    auto& released = detail::ReleasedCameraTextures();
    if (gpu_)
        for (uint32_t id : released) {
            auto it = gpu_->targets.find(id);
            if (it == gpu_->targets.end()) continue;
            DeleteTarget(it->second);
            gpu_->targets.erase(it);
        }
    released.clear();
}

void RenderSystem::SceneLoaded(const std::string& scene, const nlohmann::json& settings) {
    const nlohmann::json* block = nullptr;
    if (settings.is_object()) {
        auto it = settings.find("render");
        if (it != settings.end()) block = &*it;
    }
    RenderSettings::Load(block ? *block : nlohmann::json(), scene);
    if (gpu_ && gpu_->frames > 0) CompileAll(*gpu_);
}

void RenderSystem::Render() {
    if (!window_) return;
    const bool first = gpu_ && gpu_->frames == 0;
    if (first) eng::StartupClock::Mark("first frame updated");
    // The frame before reaches the screen only now: the software rasteriser finished it while
    // this frame's simulation ran (its swap waits for the last pixel; a GPU's would not).
    PresentPending();
    DrawFrame();
    if (first) eng::StartupClock::Mark("first frame drawn");
    if (!pendingShot_.empty()) {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        if (ReadPixels(w, h, px)) WritePng(pendingShot_, w, h, px);
        pendingShot_.clear();
    }
    if (first) {
        window_->Present();  // the first frame: nothing to overlap it with, the start-up waits for it
    } else {
        glFlush();  // the rasteriser starts on it now
        presentDue_ = true;
    }
    if (first) eng::StartupClock::Mark("first frame swapped");
}

void RenderSystem::PresentPending() {
    if (!presentDue_ || !window_) return;
    presentDue_ = false;
    window_->Present();
}

// A scene switch may take a while (a level is built): the last frame drawn (a loading screen)
// shows during it, not after.
void RenderSystem::SceneUnloading() { PresentPending(); }

bool RenderSystem::ReadPixels(int& w, int& h, std::vector<uint8_t>& rgba) {
    if (!window_) return false;
    w = window_->drawableWidth();
    h = window_->drawableHeight();
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> raw(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(raw.size());
    size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Helpers on the GPU state.

namespace {

void EnsureMesh(RenderSystem::Gpu& g, const Mesh* m, RenderSystem::Gpu::GpuMesh*& out) {
    auto& gm = g.meshes[m];
    out = &gm;
    if (gm.vao && gm.version == m->version) return;
    if (!gm.vao) {
        glGenVertexArrays(1, &gm.vao);
        glGenBuffers(1, &gm.vbo);
        glGenBuffers(1, &gm.ibo);
    }
    gm.version = m->version;
    gm.count = GLsizei(m->indices.size());
    glBindVertexArray(gm.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m->vertices.size() * sizeof(Vertex)), m->vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * 4), m->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (void*)offsetof(Vertex, rgba));
    for (int i = 4; i <= 9; ++i) {
        glEnableVertexAttribArray(GLuint(i));
        glVertexAttribDivisor(GLuint(i), 1);
    }
    glBindVertexArray(0);
}

// Points the instance attributes of the bound VAO at `first` in the instance buffer.
void InstancePointers(size_t first) {
    size_t base = first * sizeof(Instance);
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(GLuint(4 + c), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              (void*)(base + offsetof(Instance, model) + size_t(c) * 16));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offsetof(Instance, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offsetof(Instance, params)));
}

void Upload(GLuint buf, GLenum target, size_t& cap, const void* data, size_t bytes) {
    glBindBuffer(target, buf);
    if (bytes > cap) {
        cap = std::max(bytes, cap * 2);
        glBufferData(target, GLsizeiptr(cap), nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(target, GLsizeiptr(cap), nullptr, GL_STREAM_DRAW);  // orphan the old storage
    }
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

}  // namespace

// The GL texture for a TextureStore id: a camera's render target, or the CPU image uploaded
// again whenever its version changed. Unknown and empty images read as white. Mipmaps are made
// only for textures drawn in the world (`mipmaps`): on the software renderer making them costs a
// blit program, which the first frame of a menu should not wait for.
static GLuint TextureFor(RenderSystem::Gpu& g, uint32_t id, bool* linear, bool mipmaps) {
    *linear = true;
    if (auto it = g.targets.find(id); it != g.targets.end()) return it->second.color;
    TextureData* td = TextureStore::Get(id);
    if (!td || td->width <= 0 || td->height <= 0 || td->rgba.size() < size_t(td->width) * size_t(td->height) * 4) {
        if (id != 0) return TextureFor(g, 0, linear, mipmaps);
        td = TextureStore::Get(0);
    }
    *linear = td->linearFilter;
    if (g.textures.size() <= id) g.textures.resize(id + 1);
    auto& gt = g.textures[id];
    const bool current = gt.tex && gt.version == td->version && gt.w == td->width && gt.h == td->height;
    if (current && (gt.mipmaps || !mipmaps)) return gt.tex;
    if (!gt.tex) glGenTextures(1, &gt.tex);
    // Upload on unit 0: unit 1 holds the shadow map for the pass being drawn.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gt.tex);
    if (!current) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, td->width, td->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, td->rgba.data());
        gt.mipmaps = false;
    }
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    gt.mipmaps = gt.mipmaps || mipmaps;
    gt.version = td->version;
    gt.w = td->width;
    gt.h = td->height;
    return gt.tex;
}

// Binds of this frame, for FrameStats::stateChanges.
static int gStateChanges = 0;
static void UseProgram(GLuint p) {
    ++gStateChanges;
    glUseProgram(p);
}

static void BindTexture(RenderSystem::Gpu& g, uint32_t id, bool world) {
    ++gStateChanges;
    bool linear = true;
    bool isTarget = g.targets.count(id) != 0;  // render targets have no mipmaps
    GLuint t = TextureFor(g, id, &linear, world && !isTarget);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t);
    glBindSampler(0, g.samplers[(world && !isTarget ? 0 : 2) + (linear ? 0 : 1)]);
}

static void EnsureShadowMap(RenderSystem::Gpu& g, int size) {
    if (g.shadowTex && g.shadowSize == size) return;
    if (!g.shadowTex) {
        glGenTextures(1, &g.shadowTex);
        glGenFramebuffers(1, &g.shadowFbo);
    }
    g.shadowSize = size;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Outside the map reads as lit: the border is the far plane's depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.f, 1.f, 1.f, 1.f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

static RenderSystem::Gpu::Target* EnsureTarget(RenderSystem::Gpu& g, Camera* cam) {
    uint32_t id = cam->textureId();
    int w = std::clamp(cam->targetWidth, 1, 4096), h = std::clamp(cam->targetHeight, 1, 4096);
    auto& t = g.targets[id];
    if (t.fbo && t.w == w && t.h == h) return &t;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenFramebuffers(1, &t.backFbo);
        glGenTextures(1, &t.color);
        glGenTextures(1, &t.backColor);
        glGenRenderbuffers(1, &t.depth);
    }
    t.w = w;
    t.h = h;
    t.fresh = true;
    t.swapDue = false;
    t.band = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < 2; ++i) {
        const GLuint fbo = i ? t.backFbo : t.fbo, color = i ? t.backColor : t.color;
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            eng::Log::Error("Render: camera \"" + cam->gameObject()->name + "\" target texture is incomplete");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Keep the CPU-side record's size in step, so the UI lays the image out right.
    if (TextureData* td = TextureStore::Get(id); td && (td->width != w || td->height != h)) {
        td->width = w;
        td->height = h;
        td->rgba.assign(size_t(w) * size_t(h) * 4, 0);
        td->version++;
    }
    return &t;
}

// ---------------------------------------------------------------------------------------------
// The frame.

namespace {

// Gathers every drawable renderer with its world matrix and bounds.
void Collect(RenderSystem::Gpu& g) {
    g.items.clear();
    g.blobs.clear();
    if (!g.hipsMesh) g.hipsMesh = Meshes::Get("humanoid.hips");
    for (MeshRenderer* mr : MeshRenderer::active()) {
        const Mesh* m = mr->resolvedMesh();
        if (!m || m->indices.empty()) continue;
        const eng::Transform* t = mr->transform();
        Mat4 w = t->localToWorld();
        if (m == g.hipsMesh && t->parent()) {
            BlobShadow b = BlobShadowFor(t->position(), t->parent()->position());
            if (b.alpha > 0.f) g.blobs.push_back({b, mr->gameObject()->layer});
        }
        RenderSystem::Gpu::Item it;
        it.mesh = m;
        const Material& mat = mr->material;
        uint32_t tex = mat.texture;
        if (!tex && !mat.textureName.empty()) {
            auto f = g.textureNames.find(mat.textureName);
            if (f == g.textureNames.end()) f = g.textureNames.emplace(mat.textureName, FindTexture(mat.textureName)).first;
            tex = f->second;
        }
        it.texture = tex;
        it.transparent = mat.color.a < 0.999f;
        it.casts = mr->castShadows && !it.transparent;
        it.layer = mr->gameObject()->layer;
        float sx = std::sqrt(w.m[0] * w.m[0] + w.m[1] * w.m[1] + w.m[2] * w.m[2]);
        float sy = std::sqrt(w.m[4] * w.m[4] + w.m[5] * w.m[5] + w.m[6] * w.m[6]);
        float sz = std::sqrt(w.m[8] * w.m[8] + w.m[9] * w.m[9] + w.m[10] * w.m[10]);
        it.center = w.MultiplyPoint(m->boundsCenter());
        it.radius = m->boundingRadius() * std::max({sx, sy, sz});
        std::memcpy(it.inst.model, w.m, sizeof w.m);
        it.inst.color[0] = mat.color.r;
        it.inst.color[1] = mat.color.g;
        it.inst.color[2] = mat.color.b;
        it.inst.color[3] = mat.color.a;
        it.inst.params[0] = mat.unlit ? 1.f : 0.f;
        it.inst.params[1] = mr->receiveShadows ? 1.f : 0.f;
        it.inst.params[2] = mat.tiling.x;
        it.inst.params[3] = mat.tiling.y;
        g.items.push_back(it);
    }
}

// Sorts the visible items into runs of (transparent, mesh, texture) and uploads their
// instances. Returns the runs as (first, count) over g.instances.
struct Run {
    const Mesh* mesh;
    uint32_t texture;
    bool transparent;
    size_t first, count;
    float nearest;  // squared distance of the nearest instance's centre from the eye
};

void BuildRuns(RenderSystem::Gpu& g, const Frustum& fr, uint32_t mask, bool shadowPass, std::vector<Run>& runs,
               FrameStats* stats, Vec3 eye = {}, const DetailCull* detail = nullptr) {
    g.order.clear();
    for (uint32_t i = 0; i < g.items.size(); ++i) {
        const auto& it = g.items[i];
        if (shadowPass && !it.casts) continue;
        if (!(mask & (1u << (it.layer & 31)))) continue;
        if (!fr.Visible(it.center, it.radius) || (detail && detail->TooSmall(it.center, it.radius))) {
            if (stats) stats->culled++;
            continue;
        }
        g.order.push_back(i);
    }
    std::sort(g.order.begin(), g.order.end(), [&](uint32_t a, uint32_t b) {
        const auto& x = g.items[a];
        const auto& y = g.items[b];
        if (x.transparent != y.transparent) return !x.transparent;
        if (x.transparent) {  // far to near, so blending layers correctly
            float dx = (x.center - eye).SqrMagnitude(), dy = (y.center - eye).SqrMagnitude();
            if (dx != dy) return dx > dy;
        }
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (!shadowPass && x.texture != y.texture) return x.texture < y.texture;
        return a < b;
    });
    runs.clear();
    g.instances.clear();
    for (uint32_t i : g.order) {
        const auto& it = g.items[i];
        bool same = !runs.empty() && runs.back().mesh == it.mesh && runs.back().transparent == it.transparent &&
                    (shadowPass || runs.back().texture == it.texture);
        if (!same) runs.push_back({it.mesh, it.texture, it.transparent, g.instances.size(), 0, 1e30f});
        runs.back().count++;
        runs.back().nearest = std::min(runs.back().nearest, (it.center - eye).SqrMagnitude());
        g.instances.push_back(it.inst);
        if (stats) {
            stats->meshInstances++;
            stats->triangles += int(it.mesh->triangleCount());
        }
    }
    // Opaque runs near to far: the software rasteriser tests depth before shading, so what the
    // nearest things (the player's own figure, the soldiers in front) cover is never shaded twice.
    if (!shadowPass) {
        auto opaqueEnd = std::find_if(runs.begin(), runs.end(), [](const Run& r) { return r.transparent; });
        std::stable_sort(runs.begin(), opaqueEnd, [](const Run& a, const Run& b) { return a.nearest < b.nearest; });
    }
    Upload(g.instanceVbo, GL_ARRAY_BUFFER, g.instanceCap, g.instances.data(), g.instances.size() * sizeof(Instance));
}

// `useProgram(run)` picks the run's program (colour passes); false skips the run.
template <class UseProgramFn>
void DrawRuns(RenderSystem::Gpu& g, const std::vector<Run>& runs, bool shadowPass, bool transparent,
              FrameStats* stats, UseProgramFn&& useProgram) {
    for (const Run& r : runs) {
        if (!shadowPass && r.transparent != transparent) continue;
        if (!shadowPass && !useProgram(r)) continue;
        RenderSystem::Gpu::GpuMesh* gm = nullptr;
        EnsureMesh(g, r.mesh, gm);
        if (!shadowPass && r.texture != 0) BindTexture(g, r.texture, true);
        glBindVertexArray(gm->vao);
        ++gStateChanges;
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        InstancePointers(r.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm->count, GL_UNSIGNED_INT, nullptr, GLsizei(r.count));
        if (stats) stats->drawCalls++;
    }
    glBindVertexArray(0);
}

void SetLight(RenderSystem::Gpu& g, const RenderSettings& rs, Camera* cam, FrameStats& stats) {
    Light* light = Light::main();
    int quality = QualityLevel();
    g.shadowOn = light && light->shadows && rs.shadows && quality > 0 && g.ok;
    if (!g.shadowOn) return;
    int size = std::clamp(rs.shadowMapSize * (quality >= 2 ? 2 : 1), 256, 4096);
    EnsureShadowMap(g, size);

    Vec3 L = light->transform()->forward().Normalized();
    if (L.SqrMagnitude() < 0.5f) L = {0, -1, 0};
    const eng::Transform* ct = cam->transform();
    float dist = std::min(rs.shadowDistance, cam->farClipPlane);
    float radius = dist * 0.6f;
    Vec3 center = ct->position() + ct->forward() * (dist * 0.4f);
    Quat lrot = Quat::LookRotation(L, std::fabs(L.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    // Snap the centre to whole texels in light space, so shadows do not crawl as the camera moves.
    float texel = 2.f * radius / float(size);
    Vec3 lc = lrot.Inverse() * center;
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    center = lrot * lc;
    float back = radius + 80.f;  // room for casters behind the view (tall buildings, the plane)
    Mat4 view = Mat4::TRS(center - L * back, lrot, Vec3::One()).Inverse();
    Mat4 proj = Mat4::Ortho(-radius, radius, -radius, radius, 0.1f, back + radius);
    g.lightVP = proj * view;
    g.shadowTexel = 1.f / float(size);

    Frustum fr;
    fr.From(g.lightVP);
    std::vector<Run> runs;
    BuildRuns(g, fr, 0xFFFFFFFFu, true, runs, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);  // back faces into the map: less acne on lit sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    if (GLuint sp = ShadowProg(g)) {
        UseProgram(sp);
        glUniformMatrix4fv(glGetUniformLocation(sp, "uLightVP"), 1, GL_FALSE, g.lightVP.m);
        DrawRuns(g, runs, true, false, &stats, [](const Run&) { return true; });
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
}

void AddQuad(std::vector<SpriteVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0, float v0, float u1,
             float v1, uint32_t rgba) {
    // a: top-left, b: top-right, c: bottom-right, d: bottom-left
    out.push_back({a.x, a.y, a.z, u0, v0, rgba});
    out.push_back({b.x, b.y, b.z, u1, v0, rgba});
    out.push_back({c.x, c.y, c.z, u1, v1, rgba});
    out.push_back({a.x, a.y, a.z, u0, v0, rgba});
    out.push_back({c.x, c.y, c.z, u1, v1, rgba});
    out.push_back({d.x, d.y, d.z, u0, v1, rgba});
}

void TextQuads(std::vector<SpriteVertex>& out, const Font& font, TextMesh3D* tm, Vec3 right, Vec3 up) {
    if (tm->text.empty()) return;
    const eng::Transform* t = tm->transform();
    float scale = tm->size * std::fabs(t->lossyScale().y) / std::max(1.f, font.lineHeight());
    uint32_t rgba = PackColor(tm->color);
    Vec3 origin = t->position();
    // Lines stacked downwards, the block centred on the object.
    std::vector<std::string_view> lines;
    std::string_view s = tm->text;
    for (size_t p; (p = s.find('\n')) != std::string_view::npos; s = s.substr(p + 1)) lines.push_back(s.substr(0, p));
    lines.push_back(s);
    float lh = font.lineHeight();
    float blockTop = -0.5f * lh * float(lines.size());  // y down, relative to the centre
    for (size_t li = 0; li < lines.size(); ++li) {
        float baseline = blockTop + lh * float(li) + font.ascent();
        float x = -0.5f * font.Measure(lines[li]);
        for (unsigned char ch : lines[li]) {
            const Glyph& gl = font.glyph(ch);
            if (gl.x1 > gl.x0) {
                auto P = [&](float px, float py) { return origin + right * (px * scale) - up * (py * scale); };
                AddQuad(out, P(x + gl.x0, baseline + gl.y0), P(x + gl.x1, baseline + gl.y0),
                        P(x + gl.x1, baseline + gl.y1), P(x + gl.x0, baseline + gl.y1), gl.u0, gl.v0, gl.u1, gl.v1,
                        rgba);
            }
            x += gl.advance;
        }
    }
}

}  // namespace

// One camera's view into the bound framebuffer (viewport already set).
static void SetTint(GLuint prog, const ScreenTint& t) {
    glUniform4f(glGetUniformLocation(prog, "uTint"), t.add[0], t.add[1], t.add[2], t.keep);
}

// A view drawn from a held camera state (a texture camera's band): its view-projection and eye,
// and the matrix whose frustum culls (the band's crop of it).
struct HeldView {
    Mat4 vp, cull;
    Vec3 eye;
};

static Mat4 ViewProj(Camera* cam, bool flipY) {
    Mat4 proj = cam->projectionMatrix();
    if (flipY) proj = FlipY() * proj;
    return proj * cam->worldToCameraMatrix();
}

static void DrawView(RenderSystem::Gpu& g, Camera* cam, bool flipY, bool withShadows, FrameStats& stats,
                     const ScreenTint& tint = {}, const HeldView* held = nullptr) {
    const RenderSettings& rs = RenderSettings::Current();
    const Mat4 vp = held ? held->vp : ViewProj(cam, flipY);
    const Vec3 camPos = held ? held->eye : cam->transform()->position();

    // The low preset shades little: the clear colour is its sky, meshes are lit per vertex.
    const bool low = QualityLevel() == 0;
    // Where the sky is drawn the view is cleared to its colour under the horizon, and the rows of
    // the sky's grid wholly below the horizon are left out (view_rules.h).
    const bool sky = cam->clearFlags == CameraClear::Skybox && !cam->orthographic && !low && SkyProg(g);
    const float skyFog = rs.fog ? std::min(1.f, rs.fogDensity * 80.f) : 0.f;
    glDepthMask(GL_TRUE);
    if (cam->clearFlags == CameraClear::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        Color bg = cam->clearFlags == CameraClear::SolidColor ? cam->backgroundColor : rs.skyBottom;
        if (sky) bg = Color::Lerp(rs.skyBottom, rs.fogColor, skyFog);
        bg = tint.Apply(bg);
        glClearColor(bg.r, bg.g, bg.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const bool shadows = withShadows && g.shadowOn;
    const int variant = ViewVariant(withShadows, shadows);
    const float fog = (variant & kFog) ? rs.fogDensity : 0.f;

    // Opaque meshes (near to far), the sky behind them, then transparent meshes.
    Frustum fr;
    fr.From(held ? held->cull : vp);
    std::vector<Run> runs;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const DetailCull detail = DetailCullFor(cam->orthographic, cam->orthographicSize, cam->fieldOfView, viewport[3],
                                            camPos, cam->transform()->forward());
    BuildRuns(g, fr, uint32_t(cam->cullingMask), false, runs, &stats, camPos, &detail);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(flipY ? GL_CCW : GL_CW);
    Light* light = Light::main();
    const Vec3 toLight = light ? -light->transform()->forward().Normalized() : Vec3{0.3f, 0.8f, 0.2f}.Normalized();
    const Color lc = light ? light->color : Color{0.9f, 0.9f, 0.9f, 1};
    const float li = light ? light->intensity : 1.f;
    // A program's uniforms are set the first time a run of this view uses it.
    bool ready[kMeshVariants] = {};
    GLuint current = 0;
    auto useProgram = [&](const Run& r) {
        const int v = variant | (r.texture != 0 ? kTextured : 0);
        const GLuint p = MeshProg(g, v);
        if (!p) return false;
        if (p != current) {
            UseProgram(p);
            current = p;
        }
        if (ready[v]) return true;
        ready[v] = true;
        glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, vp.m);
        glUniformMatrix4fv(glGetUniformLocation(p, "uLightVP"), 1, GL_FALSE, g.lightVP.m);
        glUniform1i(glGetUniformLocation(p, "uTex"), 0);
        glUniform1i(glGetUniformLocation(p, "uShadow"), 1);
        glUniform3f(glGetUniformLocation(p, "uToLight"), toLight.x, toLight.y, toLight.z);
        glUniform3f(glGetUniformLocation(p, "uLightColor"), lc.r * li, lc.g * li, lc.b * li);
        glUniform3f(glGetUniformLocation(p, "uAmbient"), rs.ambient.r, rs.ambient.g, rs.ambient.b);
        glUniform3f(glGetUniformLocation(p, "uFogColor"), rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
        glUniform1f(glGetUniformLocation(p, "uFogDensitySq"), fog * fog);
        glUniform3f(glGetUniformLocation(p, "uCamPos"), camPos.x, camPos.y, camPos.z);
        glUniform1f(glGetUniformLocation(p, "uShadowStrength"), light ? std::clamp(light->shadowStrength, 0.f, 1.f) : 0.f);
        glUniform1f(glGetUniformLocation(p, "uShadowTexel"), g.shadowTexel);
        SetTint(p, tint);
        return true;
    };
    if (!runs.empty()) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? g.shadowTex : 0);
        glBindSampler(1, 0);
        DrawRuns(g, runs, false, false, &stats, useProgram);
    }
    const Mat4 inv = sky ? vp.Inverse() : Mat4{};
    const int skyFirst = sky ? SkyFirstCell(inv, camPos, shaders::kSkyGrid) : 0;
    if (sky && skyFirst < shaders::kSkyGrid * shaders::kSkyGrid) {
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        UseProgram(g.skyProg);
        glUniformMatrix4fv(glGetUniformLocation(g.skyProg, "uInvViewProj"), 1, GL_FALSE, inv.m);
        glUniform3f(glGetUniformLocation(g.skyProg, "uCamPos"), camPos.x, camPos.y, camPos.z);
        glUniform3f(glGetUniformLocation(g.skyProg, "uTop"), rs.skyTop.r, rs.skyTop.g, rs.skyTop.b);
        glUniform3f(glGetUniformLocation(g.skyProg, "uBottom"), rs.skyBottom.r, rs.skyBottom.g, rs.skyBottom.b);
        glUniform3f(glGetUniformLocation(g.skyProg, "uFogColor"), rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
        glUniform1f(glGetUniformLocation(g.skyProg, "uFogAmount"), skyFog);
        SetTint(g.skyProg, tint);
        glBindVertexArray(g.emptyVao);
        glDrawArrays(GL_TRIANGLES, 6 * skyFirst, 6 * (shaders::kSkyGrid * shaders::kSkyGrid - skyFirst));
        glBindVertexArray(0);
        stats.drawCalls++;
        current = 0;
        glEnable(GL_CULL_FACE);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (!runs.empty()) DrawRuns(g, runs, false, true, &stats, useProgram);

    // World sprites: particles, lines and text, blended, no depth writes, both faces.
    glDisable(GL_CULL_FACE);
    Quat cr = cam->transform()->rotation();
    Vec3 right = cr * Vec3::Right(), up = cr * Vec3::Up(), fwd = cr * Vec3::Forward();
    auto& sv = g.sprites;
    bool spriteReady = false;
    auto flush = [&](uint32_t texture, bool onTop) {
        if (sv.empty()) return;
        if (!spriteReady) {
            spriteReady = true;
            GLuint sp = SpriteProg(g);
            if (sp) {
                UseProgram(sp);
                glUniformMatrix4fv(glGetUniformLocation(sp, "uViewProj"), 1, GL_FALSE, vp.m);
                glUniform1i(glGetUniformLocation(sp, "uTex"), 0);
                glUniform3f(glGetUniformLocation(sp, "uFogColor"), rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
                glUniform1f(glGetUniformLocation(sp, "uFogDensity"), fog);
                glUniform3f(glGetUniformLocation(sp, "uCamPos"), camPos.x, camPos.y, camPos.z);
                SetTint(sp, tint);
            }
        }
        if (!g.spriteProg) {
            sv.clear();
            return;
        }
        Upload(g.spriteVbo, GL_ARRAY_BUFFER, g.spriteCap, sv.data(), sv.size() * sizeof(SpriteVertex));
        BindTexture(g, texture, false);
        if (onTop) glDisable(GL_DEPTH_TEST);
        glBindVertexArray(g.spriteVao);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(sv.size()));
        glBindVertexArray(0);
        if (onTop) glEnable(GL_DEPTH_TEST);
        stats.drawCalls++;
        sv.clear();
    };

    uint32_t mask = uint32_t(cam->cullingMask);
    auto layerOk = [&](eng::Component* c) { return (mask & (1u << (c->gameObject()->layer & 31))) != 0; };

    sv.clear();
    uint32_t particleTex = FindTexture("particle");
    // Without a shadow map (low) each character stands on a soft dark disc.
    if (withShadows && low) {
        for (const RenderSystem::Gpu::Blob& blob : g.blobs) {
            const BlobShadow& b = blob.shadow;
            if (!(mask & (1u << (blob.layer & 31))) || !fr.Visible(b.center, b.radius)) continue;
            const uint32_t rgba = PackColor(Color{0.f, 0.f, 0.f, b.alpha});
            const Vec3 x{b.radius, 0, 0}, z{0, 0, b.radius};
            AddQuad(sv, b.center - x + z, b.center + x + z, b.center + x - z, b.center - x - z, 0, 0, 1, 1, rgba);
        }
        flush(particleTex, false);
    }
    for (LineRenderer* lr : LineRenderer::active()) {
        if (!layerOk(lr) || lr->positionCount() < 2) continue;
        uint32_t rgba = PackColor(lr->color);
        int n = lr->positionCount(), segs = lr->loop ? n : n - 1;
        float hw = lr->width * 0.5f;
        for (int i = 0; i < segs; ++i) {
            Vec3 a = lr->WorldPoint(i), b = lr->WorldPoint((i + 1) % n);
            Vec3 d = b - a;
            Vec3 side = Vec3::Cross(d, camPos - (a + b) * 0.5f).Normalized() * hw;
            if (side.SqrMagnitude() < 1e-12f) continue;
            AddQuad(sv, a + side, b + side, b - side, a - side, 0, 0, 1, 1, rgba);
        }
    }
    flush(0, false);

    for (ParticleBurst* pb : ParticleBurst::active()) {
        if (!layerOk(pb)) continue;
        for (const auto& pt : pb->particles()) {
            float t = std::clamp(pt.age / pt.life, 0.f, 1.f);
            float size = eng::mathf::LerpUnclamped(pb->startSize, pb->endSize, t) * pt.sizeScale * 0.5f;
            Vec3 c = pb->ParticleWorldPosition(pt);
            if (Vec3::Dot(c - camPos, fwd) < 0) continue;
            uint32_t rgba = PackColor(Color::Lerp(pb->startColor, pb->endColor, t));
            Vec3 r = right * size, u = up * size;
            AddQuad(sv, c - r + u, c + r + u, c + r - u, c - r - u, 0, 0, 1, 1, rgba);
            stats.particles++;
        }
    }
    flush(particleTex, false);

    if (!TextMesh3D::active().empty()) {
        if (const Font* font = Font::Default()) {
            for (int onTop = 0; onTop < 2; ++onTop) {
                for (TextMesh3D* tm : TextMesh3D::active()) {
                    if (tm->alwaysOnTop != bool(onTop) || !layerOk(tm)) continue;
                    if (Vec3::Dot(tm->transform()->position() - camPos, fwd) < 0) continue;
                    Vec3 r = right, u = up;
                    if (!tm->billboard) {
                        r = tm->transform()->right();
                        u = tm->transform()->up();
                    }
                    TextQuads(sv, *font, tm, r, u);
                }
                flush(font->texture(), onTop != 0);
            }
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Each UI command's part of the kept indices (first, count), reused every frame.
static std::vector<std::pair<uint32_t, uint32_t>>& UiRanges() {
    static std::vector<std::pair<uint32_t, uint32_t>> r;
    return r;
}

static void DrawUi(RenderSystem::Gpu& g, Window& win, FrameStats& stats) {
    DrawList& dl = FrameDrawList();
    if (dl.cmds.empty() || dl.vertices.empty() || dl.indices.empty()) return;
    const size_t cmdEnd = std::min(g.uiEnd, dl.cmds.size());
    // An index past the vertices would make the driver read outside the buffer: skip the frame's UI.
    uint32_t maxIndex = 0;
    for (uint32_t i : dl.indices) maxIndex = std::max(maxIndex, i);
    if (maxIndex >= dl.vertices.size()) {
        static bool told = false;
        if (!told) {
            told = true;
            eng::Log::Error("Render: the UI draw list has index " + std::to_string(maxIndex) + " for " +
                            std::to_string(dl.vertices.size()) + " vertices; not drawn");
        }
        return;
    }
    if (!UiProg(g)) return;
    int dw = win.drawableWidth(), dh = win.drawableHeight();
    float sx = float(dw) / float(std::max(1, win.width())), sy = float(dh) / float(std::max(1, win.height()));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    // Solid commands (texture 0, white) skip the texture fetch when their program is there.
    const GLuint solid = UiSolidProg(g);
    for (GLuint p : {g.uiProg, solid}) {
        if (!p) continue;
        glUseProgram(p);
        glUniform2f(glGetUniformLocation(p, "uScreen"), float(win.width()), float(win.height()));
        glUniform1i(glGetUniformLocation(p, "uTex"), 0);
        SetTint(p, g.tint);
    }
    GLuint current = 0;
    glBindVertexArray(g.uiVao);
    Upload(g.uiVbo, GL_ARRAY_BUFFER, g.uiVCap, dl.vertices.data(), dl.vertices.size() * sizeof(DrawVertex));
    // Triangles whose three corners are fully transparent blend nothing but still cost every
    // pixel they cover (a faded full-screen overlay): they are left out of the upload.
    std::vector<uint32_t>& kept = g.uiIndices;
    kept.clear();
    kept.reserve(dl.indices.size());
    std::vector<std::pair<uint32_t, uint32_t>>& ranges = UiRanges();
    ranges.clear();
    std::vector<UiCmdBounds>& bounds = g.uiBounds;
    bounds.assign(cmdEnd, UiCmdBounds{});
    const float winW = float(win.width()), winH = float(win.height());
    for (size_t ci = 0; ci < cmdEnd; ++ci) {
        const DrawCmd& c = dl.cmds[ci];
        const uint32_t first = uint32_t(kept.size());
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        if (size_t(c.indexOffset) + c.indexCount <= dl.indices.size()) {
            for (uint32_t k = c.indexOffset, end = c.indexOffset + c.indexCount; k + 2 < end; k += 3) {
                const uint32_t a = dl.indices[k], b = dl.indices[k + 1], d = dl.indices[k + 2];
                if (((dl.vertices[a].rgba | dl.vertices[b].rgba | dl.vertices[d].rgba) >> 24) == 0) continue;
                kept.insert(kept.end(), {a, b, d});
                for (uint32_t v : {a, b, d}) {
                    x0 = std::min(x0, dl.vertices[v].x);
                    x1 = std::max(x1, dl.vertices[v].x);
                    y0 = std::min(y0, dl.vertices[v].y);
                    y1 = std::max(y1, dl.vertices[v].y);
                }
            }
        }
        ranges.emplace_back(first, uint32_t(kept.size()) - first);
        // What it can touch: its triangles inside its clip and the window.
        UiCmdBounds& bc = bounds[ci];
        bc.texture = c.texture;
        bc.clip = c.clip;
        bc.x0 = std::max({x0, c.clip.x, 0.f});
        bc.y0 = std::max({y0, c.clip.y, 0.f});
        bc.x1 = std::min({x1, c.clip.x + c.clip.w, winW});
        bc.y1 = std::min({y1, c.clip.y + c.clip.h, winH});
        bc.empty = kept.size() == first || bc.x1 <= bc.x0 || bc.y1 <= bc.y0;
    }
    std::vector<std::vector<uint32_t>>& batches = g.uiBatches;
    UiBatches(bounds, batches);
    if (batches.empty()) {
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        return;
    }
    // The kept indices again, batch after batch, so each batch is one run of the buffer.
    std::vector<uint32_t>& ordered = g.uiOrdered;
    ordered.clear();
    for (const auto& batch : batches)
        for (uint32_t ci : batch)
            ordered.insert(ordered.end(), kept.begin() + ranges[ci].first,
                           kept.begin() + ranges[ci].first + ranges[ci].second);
    Upload(g.uiIbo, GL_ELEMENT_ARRAY_BUFFER, g.uiICap, ordered.data(), ordered.size() * 4);
    uint32_t offset = 0;
    for (const auto& batch : batches) {
        const DrawCmd& c = dl.cmds[batch.front()];
        uint32_t count = 0;
        for (uint32_t ci : batch) count += ranges[ci].second;
        const uint32_t at = offset;
        offset += count;
        // Scissor in framebuffer pixels, origin bottom left; huge rects clamp to the window.
        float x0 = std::clamp(c.clip.x, 0.f, winW), y0 = std::clamp(c.clip.y, 0.f, winH);
        float x1 = std::clamp(c.clip.x + c.clip.w, 0.f, winW);
        float y1 = std::clamp(c.clip.y + c.clip.h, 0.f, winH);
        int ix = int(std::floor(x0 * sx)), iy = int(std::floor(y0 * sy));
        int ix1 = int(std::ceil(x1 * sx)), iy1 = int(std::ceil(y1 * sy));
        glScissor(ix, dh - iy1, ix1 - ix, iy1 - iy);
        const GLuint want = c.texture == 0 && solid ? solid : g.uiProg;
        if (want != current) {
            UseProgram(want);
            current = want;
        }
        if (want != solid) BindTexture(g, c.texture, false);
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, (void*)(size_t(at) * 4));
        stats.drawCalls++;
        stats.uiCommands += int(batch.size());
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void RenderSystem::DrawFrame() {
    if (!window_ || !gpu_) return;
    Gpu& g = *gpu_;
    stats_ = FrameStats{};
    gStateChanges = 0;
    int dw = window_->drawableWidth(), dh = window_->drawableHeight();
    if (!g.ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    Collect(g);

    // Texture cameras first, so the UI can show their images this frame. Below high each image
    // is drawn a band of rows a frame into the back one, from a view held for all its bands, and
    // shown once whole (view_rules.h): a frame sets up only the triangles its band can show, on
    // the game's own thread before the frame can be rasterised.
    ++g.frames;
    const int bands = TextureCameraBands(QualityLevel());
    for (Camera* cam : Camera::active()) {
        if (!cam->targetTexture) continue;
        Gpu::Target* t = EnsureTarget(g, cam);
        // An image finished last frame is shown from this one on: sampled in the frame it was
        // drawn in, the software rasteriser would first finish all of the frame drawn so far,
        // with the game's thread waiting (a third of the frames).
        if (t->swapDue) {
            std::swap(t->fbo, t->backFbo);
            std::swap(t->color, t->backColor);
            t->swapDue = false;
        }
        if (bands <= 1 || t->fresh) {
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
            glViewport(0, 0, t->w, t->h);
            DrawView(g, cam, true, false, stats_);
            t->fresh = false;
            t->band = 0;
            continue;
        }
        if (t->band == 0) {
            t->vp = ViewProj(cam, true);
            t->eye = cam->transform()->position();
        }
        const RowBand rows = BandRows(t->h, bands, t->band);
        const HeldView held{t->vp, BandCrop(t->vp, t->h, rows), t->eye};
        glBindFramebuffer(GL_FRAMEBUFFER, t->backFbo);
        glViewport(0, 0, t->w, t->h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, rows.first, t->w, rows.end - rows.first);
        DrawView(g, cam, true, false, stats_, {}, &held);
        glDisable(GL_SCISSOR_TEST);
        if (++t->band == bands) {
            t->swapDue = true;
            t->band = 0;
        }
    }

    // A pain flash or fade over the whole window is folded into the screen view's shaders.
    g.uiEnd = FoldTrailingOverlays(FrameDrawList(), float(window_->width()), float(window_->height()), g.tint);
    Camera* cam = Camera::screen();
    if (cam) SetLight(g, RenderSettings::Current(), cam, stats_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    if (cam) {
        DrawView(g, cam, false, true, stats_, g.tint);
    } else {
        const Color bg = g.tint.Apply({0.08f, 0.08f, 0.09f, 1});
        glClearColor(bg.r, bg.g, bg.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DrawUi(g, *window_, stats_);
    glBindSampler(0, 0);
    stats_.stateChanges = gStateChanges;
}

}  // namespace render
