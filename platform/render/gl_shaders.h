#pragma once
// GLSL 3.30 sources of the renderer's programs (internal to render_system.cpp).
#include <string>

namespace render::shaders {

// `src` with `#define name 1` after its version line for each name in `names` (space separated).
inline std::string WithDefines(const char* src, const char* names) {
    std::string defs;
    for (const char* p = names; *p;) {
        while (*p == ' ') ++p;
        const char* e = p;
        while (*e && *e != ' ') ++e;
        if (e > p) defs += "#define " + std::string(p, e) + " 1\n";
        p = e;
    }
    std::string s = src;
    const size_t eol = s.find('\n');
    return s.insert(eol == std::string::npos ? s.size() : eol + 1, defs);
}

// Lit meshes, one draw per mesh with per-instance matrices and colours. The sun and the ambient
// light are worked out per vertex (exact on the flat-shaded faces most meshes are made of); what
// stays per pixel is chosen by the variant's defines, so a pixel pays only for what it shows:
//   TEXTURED  samples the material's texture (untextured materials skip the fetch)
//   FOG       exponential-squared fog by distance from the camera
//   SHADOW1   one filtered shadow-map lookup; SHADOW4 four of them (softer edges)
inline constexpr const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iParams;  // x unlit, y receives shadows, zw uv tiling
uniform mat4 uViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
out vec4 vColor;
#ifdef TEXTURED
out vec2 vUV;
#endif
#ifdef FOG
out vec3 vEye;
#endif
#if defined(SHADOW1) || defined(SHADOW4)
uniform mat4 uLightVP;
uniform float uShadowStrength;
uniform float uShadowTexel;
out vec3 vDirect;  // the part of the colour the shadow takes away; vColor.rgb is the rest
out vec3 vLight;   // shadow-map coordinates, depth biased; outside the map reads as lit
#endif
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iModel) * aNormal);
    float ndl = max(dot(n, uToLight), 0.0);
    vec3 amb = uAmbient * (0.8 + 0.2 * n.y);
    vec4 c = aColor * iColor;
    bool unlit = iParams.x > 0.5;
#if defined(SHADOW1) || defined(SHADOW4)
    // Lit colour = c * (amb + sun * ndl * mix(1, s, strength)) with s the shadow lookup: split
    // into what does not depend on s and what is multiplied by it, so a pixel only adds.
    vec3 sun = unlit ? vec3(0.0) : c.rgb * uLightColor * ndl;
    vColor = vec4(unlit ? c.rgb : c.rgb * amb + sun * (1.0 - uShadowStrength), c.a);
    vDirect = sun * uShadowStrength;
    vec4 l = uLightVP * w;
    vLight = (unlit || iParams.y < 0.5) ? vec3(-1.0) : l.xyz / l.w * 0.5 + 0.5;
    // Slope-scaled bias: more where the sun grazes the surface (linear across the triangle, as
    // the cosine it is made from would be).
    vLight.z -= uShadowTexel * (1.5 + 2.0 * (1.0 - ndl));
#else
    vColor = vec4(unlit ? c.rgb : c.rgb * (amb + uLightColor * ndl), c.a);
#endif
#ifdef TEXTURED
    vUV = aUV * iParams.zw;
#endif
#ifdef FOG
    vEye = w.xyz - uCamPos;
#endif
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFS = R"(#version 330 core
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTex;
#endif
#ifdef FOG
in vec3 vEye;
uniform vec3 uFogColor;
uniform float uFogDensitySq;  // density squared: exp(-(d * density)^2) without a square root
#endif
#if defined(SHADOW1) || defined(SHADOW4)
in vec3 vDirect;
in vec3 vLight;
uniform sampler2DShadow uShadow;  // outside its edges the border reads as lit
uniform float uShadowTexel;
// 1 lit, 0 in shadow; beyond the map's far side reads as lit too. No branches: the software
// rasteriser would work out both sides for every pixel anyway.
float Lit() {
#ifdef SHADOW4
    float o = uShadowTexel * 0.75;
    float s = 0.25 * (texture(uShadow, vec3(vLight.xy + vec2(-o, -o), vLight.z)) +
                      texture(uShadow, vec3(vLight.xy + vec2( o, -o), vLight.z)) +
                      texture(uShadow, vec3(vLight.xy + vec2(-o,  o), vLight.z)) +
                      texture(uShadow, vec3(vLight.xy + vec2( o,  o), vLight.z)));
#else
    float s = texture(uShadow, vLight);
#endif
    return max(s, step(1.0, vLight.z));
}
#endif
uniform vec4 uTint;  // the frame's folded overlay: rgb * a + rgb
out vec4 oColor;
void main() {
#if defined(SHADOW1) || defined(SHADOW4)
    vec3 col = vColor.rgb + vDirect * Lit();
#else
    vec3 col = vColor.rgb;
#endif
    float alpha = vColor.a;
#ifdef TEXTURED
    vec4 t = texture(uTex, vUV);
    col *= t.rgb;
    alpha *= t.a;
#endif
#ifdef FOG
    col = mix(uFogColor, col, exp(-dot(vEye, vEye) * uFogDensitySq));
#endif
    oColor = vec4(col * uTint.a + uTint.rgb, alpha);
}
)";

inline constexpr const char* kShadowVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
uniform mat4 uLightVP;
void main() { gl_Position = uLightVP * (iModel * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kShadowFS = R"(#version 330 core
void main() {}
)";

// The sky: a grid of kSkyGrid x kSkyGrid cells over the far plane, drawn after the opaque meshes
// so only the pixels nothing covers are shaded. The gradient is worked out at the grid's corners
// and interpolated: a pixel of sky costs no more than a flat colour. Rows of cells wholly under
// the horizon are one colour, the view's clear colour, and are not drawn (view_rules.h).
inline constexpr int kSkyGrid = 16;
inline constexpr const char* kSkyVS = R"(#version 330 core
const int N = 16;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform vec3 uFogColor;
uniform float uFogAmount;
out vec3 vColor;
void main() {
    const ivec2 corner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
    int cell = gl_VertexID / 6;
    ivec2 c = ivec2(cell % N, cell / N) + corner[gl_VertexID % 6];
    vec2 p = vec2(c) / float(N) * 2.0 - 1.0;
    vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w - uCamPos);
    float t = clamp(dir.y * 1.6, 0.0, 1.0);
    vec3 col = mix(uBottom, uTop, sqrt(t));
    float haze = uFogAmount * (1.0 - smoothstep(0.0, 0.25, dir.y));
    vColor = mix(col, uFogColor, haze);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFS = R"(#version 330 core
in vec3 vColor;
uniform vec4 uTint;
out vec4 oColor;
void main() { oColor = vec4(vColor * uTint.a + uTint.rgb, 1.0); }
)";

// Camera-facing quads in the world: particles, lines, text.
inline constexpr const char* kSpriteVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUV = aUV;
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kSpriteFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
uniform vec4 uTint;
out vec4 oColor;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    if (c.a < 0.004) discard;
    float d = length(vWorld - uCamPos) * uFogDensity;
    oColor = vec4(mix(uFogColor, c.rgb, exp(-d * d)) * uTint.a + uTint.rgb, c.a);
}
)";

// The 2D draw list, in window pixels.
inline constexpr const char* kUiVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform vec4 uTint;
out vec4 oColor;
#ifdef SOLID
void main() { oColor = vec4(vColor.rgb * uTint.a + uTint.rgb, vColor.a); }
#else
uniform sampler2D uTex;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    oColor = vec4(c.rgb * uTint.a + uTint.rgb, c.a);
}
#endif
)";

}  // namespace render::shaders
