#include "platform/render/shaders.h"

namespace rp::render::shaders {

// Lighting is done in linear space: scene colours are authored as seen on screen (sRGB) and
// converted on the way in and out, so a half-lit face looks half as bright, not muddy.
const char* const kLitVertex = R"(#version 330 core
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uUVScale;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vLight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
    vWorld = world.xyz;
    vNormal = n;
    vUV = aUV * uUVScale;
    // Looked up a little off the surface: keeps a face from shadowing itself (acne).
    vLight = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
    gl_Position = uViewProj * world;
}
)";

const char* const kLitFragment = R"(#version 330 core
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vLight;
uniform vec4 uColor;
uniform float uEmissive;
uniform sampler2D uTexture;
uniform sampler2D uShadowMap;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogOn;
out vec4 fragColor;

vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }

float sunVisibility() {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // Four taps, a texel and a half apart, compared by hand: software renderers run a
    // depth-compare sampler far slower than a plain fetch.
    float z = p.z - 0.0008;
    vec2 d = uShadowTexel * 0.75;
    float lit = step(z, texture(uShadowMap, p.xy + vec2(-d.x, -d.y)).r) + step(z, texture(uShadowMap, p.xy + vec2(d.x, -d.y)).r) +
                step(z, texture(uShadowMap, p.xy + vec2(-d.x, d.y)).r) + step(z, texture(uShadowMap, p.xy + vec2(d.x, d.y)).r);
    return lit * 0.25;
}

void main() {
    vec3 n = normalize(vNormal);
    vec4 tex = texture(uTexture, vUV);
    vec3 albedo = toLinear(uColor.rgb * tex.rgb);
    float facing = max(dot(n, uToSun), 0.0);
    float shadow = 1.0;
    if (uShadowOn > 0.5 && facing > 0.0) shadow = mix(1.0, sunVisibility(), uShadowStrength);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = albedo * (ambient + uSunColor * facing * shadow);
    lit = mix(lit, albedo, clamp(uEmissive, 0.0, 1.0));
    float d = distance(vWorld, uCameraPos);
    float fog = uFogOn * clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    lit = mix(lit, toLinear(uFogColor), fog);
    fragColor = vec4(pow(lit, vec3(1.0 / 2.2)), uColor.a * tex.a);
}
)";

const char* const kShadowVertex = R"(#version 330 core
precision highp float;
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightMVP;
void main() { gl_Position = uLightMVP * vec4(aPosition, 1.0); }
)";

const char* const kShadowFragment = R"(#version 330 core
precision mediump float;
void main() {}
)";

// One triangle over the whole view, at the far plane: drawn after the opaque scene, so only
// the pixels nothing covered pay for the gradient.
const char* const kSkyVertex = R"(#version 330 core
precision highp float;
uniform mat4 uInverseViewProj;
out vec3 vDirection;
void main() {
    vec2 ndc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(ndc, 1.0, 1.0);
    vDirection = far.xyz / far.w;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
precision highp float;
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunOn;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDirection);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.0, 0.08, -d.y));
    float toward = max(dot(d, uToSun), 0.0);
    c += uSunOn * uSunColor * (pow(toward, 600.0) * 0.9 + pow(toward, 12.0) * 0.18);
    fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

}  // namespace rp::render::shaders
