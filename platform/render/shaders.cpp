/*
 * Supplies GLSL source text for three passes (lit surfaces, shadow depth and sky) and compiles
 * nothing itself. Lit and sky fragment sources are assembled on request: a header, then feature
 * switches as 0 or 1 defines, then a fixed body whose #if blocks drop the unused inputs. Both lit
 * stages get the same Frame block in front of their bodies, so camera, sun, ambient, fog and
 * shadow values come from one uniform buffer. The shadow shaders and the sky vertex shader have no
 * variants and are plain constants.
 */
#include "platform/render/shaders.h"

namespace rp::render::shaders {

namespace {

// Must match FrameUniforms in frame_uniforms.h member for member (std140 layout).
const char* const kFrameBlockSource = R"(
layout(std140) uniform Frame {
    mat4 uViewProj;
    mat4 uLightViewProj;
    vec4 uCameraPos;      // xyz
    vec4 uToSun;          // xyz: towards the sun
    vec4 uSunColor;       // rgb, linear; 0 without a sun
    vec4 uAmbientSky;     // rgb, linear, times the ambient intensity
    vec4 uAmbientGround;  // rgb, linear, times the ambient intensity
    vec4 uFogColor;       // rgb, linear
    vec4 uFogRange;       // x start, y 1 / (end - start)
    vec4 uShadowParams;   // x texel size, y strength, z normal offset, w map size in texels
};
)";

// The outputs under each #if must match the inputs under the same switch in kLitFragmentBody, or
// the program does not link. The normal goes through its own matrix because uModel would skew it
// under uneven scaling. uShadowParams.z is added to a world position, so it is a distance in world
// units along the unit normal.
const char* const kLitVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec2 uUVScale;
out vec3 vNormal;
#if HAS_FOG
out vec3 vWorld;
#endif
#if HAS_TEXTURE
out vec2 vUV;
#endif
#if HAS_SHADOWS
out vec4 vLight;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
    vNormal = n;
#if HAS_FOG
    vWorld = world.xyz;
#endif
#if HAS_TEXTURE
    vUV = aUV * uUVScale;
#endif
#if HAS_SHADOWS
    // Looked up a little off the surface: keeps a face from shadowing itself (acne).
    vLight = uLightViewProj * vec4(world.xyz + n * uShadowParams.z, 1.0);
#endif
    gl_Position = uViewProj * world;
}
)";

// Lighting is done in linear space: scene colours are authored as seen on screen (sRGB) and
// converted on the way in and out, so a half-lit face looks half as bright, not muddy. The
// colours that are the same over a draw (its colour, the fog's) arrive converted already.
const char* const kLitFragmentBody = R"(
in vec3 vNormal;
#if HAS_FOG
in vec3 vWorld;
#endif
#if HAS_TEXTURE
in vec2 vUV;
uniform sampler2D uTexture;
#endif
#if HAS_SHADOWS
in vec4 vLight;
uniform sampler2D uShadowMap;
#endif
uniform vec4 uColor;  // rgb linear, a as authored
uniform float uEmissive;  // 0 to 1
out vec4 fragColor;

#if HAS_SHADOWS
float sunVisibility() {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // Four taps, a texel and a half apart, compared by hand: software renderers run a
    // depth-compare sampler far slower than a plain fetch, and a fetch by texel number
    // (what a nearest-texel lookup clamped to the edge reads) faster than a filtered one.
    float z = p.z - 0.0008;
    float size = uShadowParams.w;
    vec2 at = p.xy * size;
    vec2 d = vec2(0.75);
    ivec2 hi = ivec2(int(size) - 1);
    ivec2 a = clamp(ivec2(floor(at - d)), ivec2(0), hi);
    ivec2 b = clamp(ivec2(floor(at + d)), ivec2(0), hi);
    float lit = step(z, texelFetch(uShadowMap, a, 0).r) + step(z, texelFetch(uShadowMap, ivec2(b.x, a.y), 0).r) +
                step(z, texelFetch(uShadowMap, ivec2(a.x, b.y), 0).r) + step(z, texelFetch(uShadowMap, b, 0).r);
    return lit * 0.25;
}
#endif

void main() {
    vec3 n = normalize(vNormal);
    vec3 albedo = uColor.rgb;
    float alpha = uColor.a;
#if HAS_TEXTURE
    vec4 tex = texture(uTexture, vUV);
    albedo *= pow(tex.rgb, vec3(2.2));
    alpha *= tex.a;
#endif
    float facing = max(dot(n, uToSun.xyz), 0.0);
    float shadow = 1.0;
#if HAS_SHADOWS
    if (facing > 0.0) shadow = mix(1.0, sunVisibility(), uShadowParams.y);
#endif
    vec3 ambient = mix(uAmbientGround.rgb, uAmbientSky.rgb, n.y * 0.5 + 0.5);
    vec3 lit = albedo * (ambient + uSunColor.rgb * facing * shadow);
    lit = mix(lit, albedo, uEmissive);
#if HAS_FOG
    float fog = clamp((distance(vWorld, uCameraPos.xyz) - uFogRange.x) * uFogRange.y, 0.0, 1.0);
    lit = mix(lit, uFogColor.rgb, fog);
#endif
    fragColor = vec4(pow(lit, vec3(1.0 / 2.2)), alpha);
}
)";

// Joins the pieces in the order GLSL needs: version, precision, switches, shared block, body.
std::string withFeatures(const char* stagePrecision, const char* body, unsigned features) {
    // Apart from comments and white space, nothing may stand before #version.
    std::string s = "#version 330 core\n";
    s += stagePrecision;
    // The bodies test these names with #if, not #ifdef, so a switch that is off is still defined,
    // as 0.
    s += (features & kLitTexture) ? "#define HAS_TEXTURE 1\n" : "#define HAS_TEXTURE 0\n";
    s += (features & kLitShadows) ? "#define HAS_SHADOWS 1\n" : "#define HAS_SHADOWS 0\n";
    s += (features & kLitFog) ? "#define HAS_FOG 1\n" : "#define HAS_FOG 0\n";
    // Goes before the body, which reads the block's members as plain globals.
    s += kFrameBlockSource;
    s += body;
    return s;
}

}  // namespace

// Call this and litFragment with the same feature bits for one program; the varyings of the two
// stages depend on them.
std::string litVertex(unsigned features) { return withFeatures("precision highp float;\n", kLitVertexBody, features); }
std::string litFragment(unsigned features) {
    return withFeatures("precision highp float;\n", kLitFragmentBody, features);
}

// The literal opens right at #version. The position sits at location 0 as in the lit shader, so
// the same vertex layout serves both.
const char* const kShadowVertex = R"(#version 330 core
precision highp float;
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightMVP;
void main() { gl_Position = uLightMVP * vec4(aPosition, 1.0); }
)";

// Writes no colour: the pass is there for the depth that the rasteriser stores.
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

namespace {
const char* const kSkyFragmentBody = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
#if HAS_SUN
uniform vec3 uToSun;
uniform vec3 uSunColor;
#endif
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDirection);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.0, 0.08, -d.y));
#if HAS_SUN
    float toward = max(dot(d, uToSun), 0.0);
    c += uSunColor * (pow(toward, 600.0) * 0.9 + pow(toward, 12.0) * 0.18);
#endif
    fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";
}  // namespace

// Without a sun, uToSun and uSunColor are not declared at all, so their locations cannot be found
// in that variant.
std::string skyFragment(bool sun) {
    std::string s = "#version 330 core\nprecision highp float;\n";
    s += sun ? "#define HAS_SUN 1\n" : "#define HAS_SUN 0\n";
    s += kSkyFragmentBody;
    return s;
}

}  // namespace rp::render::shaders
