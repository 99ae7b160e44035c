#pragma once
// GLSL 3.30 sources of the renderer's programs (internal to render_system.cpp).
#include <string>

namespace render::shaders {

// `src` with `#define name 1` after its version line (for a program's variants).
inline std::string WithDefine(const char* src, const char* name) {
    std::string s = src;
    const size_t eol = s.find('\n');
    return s.insert(eol == std::string::npos ? s.size() : eol + 1, std::string("#define ") + name + " 1\n");
}

// Lit meshes, one draw per mesh with per-instance matrices and colours.
inline constexpr const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iParams;  // x unlit, y receives shadows, zw uv tiling
uniform mat4 uViewProj;
#ifdef VERTEX_LIT
// The low preset: lit per vertex, no shadow lookup, no fog.
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec2 vUV;
out vec4 vColor;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vUV = aUV * iParams.zw;
    vec3 n = normalize(mat3(iModel) * aNormal);
    float ndl = max(dot(n, uToLight), 0.0);
    vec3 lit = uAmbient * (0.8 + 0.2 * n.y) + uLightColor * ndl;
    vec4 c = aColor * iColor;
    vColor = vec4(iParams.x > 0.5 ? c.rgb : c.rgb * lit, c.a);
    gl_Position = uViewProj * w;
}
#else
uniform mat4 uLightVP;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vLight;
flat out vec2 vFlags;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(iModel) * aNormal;
    vUV = aUV * iParams.zw;
    vColor = aColor * iColor;
    vec4 l = uLightVP * w;
    vLight = l.xyz / l.w * 0.5 + 0.5;
    vFlags = iParams.xy;
    gl_Position = uViewProj * w;
}
#endif
)";

inline constexpr const char* kMeshFS = R"(#version 330 core
#ifdef VERTEX_LIT
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUV) * vColor; }
#else
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vLight;
flat in vec2 vFlags;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform vec3 uToLight;      // unit vector towards the light
uniform vec3 uLightColor;   // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCamPos;
uniform int uShadowTaps;    // 0 none, 1 or 4
uniform float uShadowStrength;
uniform float uShadowTexel;
out vec4 oColor;
float Shadow(float ndl) {
    if (uShadowTaps == 0 || vFlags.y < 0.5) return 1.0;
    if (vLight.x <= 0.0 || vLight.x >= 1.0 || vLight.y <= 0.0 || vLight.y >= 1.0 || vLight.z >= 1.0) return 1.0;
    float bias = uShadowTexel * (1.5 + 2.0 * (1.0 - ndl));
    float z = vLight.z - bias;
    float s;
    if (uShadowTaps == 1) {
        s = texture(uShadow, vec3(vLight.xy, z));
    } else {
        float o = uShadowTexel * 0.75;
        s = 0.25 * (texture(uShadow, vec3(vLight.xy + vec2(-o, -o), z)) +
                    texture(uShadow, vec3(vLight.xy + vec2( o, -o), z)) +
                    texture(uShadow, vec3(vLight.xy + vec2(-o,  o), z)) +
                    texture(uShadow, vec3(vLight.xy + vec2( o,  o), z)));
    }
    return mix(1.0, s, uShadowStrength);
}
void main() {
    vec4 albedo = texture(uTex, vUV) * vColor;
    vec3 col;
    if (vFlags.x > 0.5) {
        col = albedo.rgb;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uToLight), 0.0);
        float sh = ndl > 0.0 ? Shadow(ndl) : 1.0;
        vec3 amb = uAmbient * (0.8 + 0.2 * n.y);
        col = albedo.rgb * (amb + uLightColor * (ndl * sh));
    }
    float d = length(vWorld - uCamPos) * uFogDensity;
    col = mix(uFogColor, col, exp(-d * d));
    oColor = vec4(col, albedo.a);
}
#endif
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

// The sky: a full-screen triangle drawn first, coloured by the view direction's height.
inline constexpr const char* kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform vec3 uFogColor;
uniform float uFogAmount;
out vec4 oColor;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uCamPos);
    float t = clamp(dir.y * 1.6, 0.0, 1.0);
    vec3 col = mix(uBottom, uTop, sqrt(t));
    float haze = uFogAmount * (1.0 - smoothstep(0.0, 0.25, dir.y));
    oColor = vec4(mix(col, uFogColor, haze), 1.0);
}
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
out vec4 oColor;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    if (c.a < 0.004) discard;
    float d = length(vWorld - uCamPos) * uFogDensity;
    oColor = vec4(mix(uFogColor, c.rgb, exp(-d * d)), c.a);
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
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUV) * vColor; }
)";

}  // namespace render::shaders
