/*
 * Builds the GLSL text for the lit, shadow, sky and full-screen passes as plain strings; no GL
 * call is made here. The lit and sky shaders are put together on request from a version line, a
 * run of 0 or 1 defines and a shared body, so one body serves many variants and the preprocessor
 * strips what a draw does not need. Both lit stages must be asked for with the same feature bits,
 * because the defines decide which values pass between them. The lit stages read the camera's
 * shared values from the Frame block, while the sky and shadow shaders have uniforms of their own,
 * which must be set separately.
 */
#include "backends/render/shaders.h"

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
    vec4 uSkyTop;         // rgb, linear
    vec4 uSkyHorizon;     // rgb, linear
    vec4 uHaze;           // rgb, linear: the air toward the sun; w how strongly
    vec4 uTime;           // x seconds of game time
    vec4 uToRim;          // xyz toward a second light, no shadows
    vec4 uRimColor;       // rgb, linear
};
)";

// The outputs here sit under the same conditions as the fragment body's inputs, so a change to one
// needs the same change in the other. A positive uWorldTexture replaces the mesh's own UVs, and
// uUVScale then has no effect: on a floor with uWorldTexture 2, a point at x = 5 gets u = 2.5, so
// the pattern runs on across neighbouring meshes. The shadow position is pushed along the normal
// in world units before the light's matrix is applied, while gl_Position keeps the unshifted
// point.
const char* const kLitVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec2 uUVScale;
uniform float uWorldTexture;  // metres a repeat when laid by the world; 0 the mesh's own
out vec3 vNormal;
#if NEEDS_WORLD
out vec3 vWorld;
#endif
#if HAS_TEXTURE
out vec2 vUV;
#endif
#if HAS_SHADOWS
out vec4 vLight;
#endif
#if HAS_FOG && VERTEX_FOG
out vec2 vFog;  // x how far into the fog, y how much of it glows with the sun's haze
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
    vNormal = n;
#if NEEDS_WORLD
    vWorld = world.xyz;
#endif
#if HAS_TEXTURE
    vUV = aUV * uUVScale;
    if (uWorldTexture > 0.0) {
        // By the axis the face looks along: floors take x and z, walls their run and height.
        vec3 a = abs(n);
        vec2 w = (a.y >= a.x && a.y >= a.z) ? world.xz : (a.x >= a.z ? world.zy : world.xy);
        vUV = w / uWorldTexture;
    }
#endif
#if HAS_SHADOWS
    // Looked up a little off the surface: keeps a face from shadowing itself (acne).
    vLight = uLightViewProj * vec4(world.xyz + n * uShadowParams.z, 1.0);
#endif
#if HAS_FOG && VERTEX_FOG
    // Over a draw that is small for its distance both change too little across a triangle to
    // tell from the per-pixel sums, which they save.
    vec3 toEye = uCameraPos.xyz - world.xyz;
    float dist = length(toEye);
    vFog.x = clamp((dist - uFogRange.x) * uFogRange.y, 0.0, 1.0);
    vFog.y = pow(max(dot(-toEye / max(dist, 1e-4), uToSun.xyz), 0.0), 8.0) * uHaze.w;
#endif
    gl_Position = uViewProj * world;
}
)";

// Lighting is done in linear space: scene colours are authored as seen on screen (sRGB) and
// converted on the way in and out, so a half-lit face looks half as bright, not muddy. The
// colours that are the same over a draw (its colour, the fog's) arrive converted already.
const char* const kLitFragmentBody = R"(
in vec3 vNormal;
#if NEEDS_WORLD
in vec3 vWorld;
#endif
#if HAS_TEXTURE
in vec2 vUV;
uniform sampler2D uTexture;
#endif
#if HAS_NORMALMAP || HAS_WATER
uniform sampler2D uNormalMap;
#endif
#if HAS_SHADOWS
in vec4 vLight;
uniform sampler2D uShadowMap;
#endif
#if HAS_FOG && VERTEX_FOG
in vec2 vFog;
#endif
uniform vec4 uColor;  // rgb linear, a as authored
uniform float uEmissive;  // 0 to 1
uniform float uShine;     // 0 to 1
#if MIRRORED
uniform vec4 uMirror;      // xz the mirror's centre, y its top, w how much of the image shows
uniform vec2 uMirrorSize;  // the half extents of its top face, x and z
#endif
out vec4 fragColor;

#if HAS_SHADOWS
float sunVisibility() {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
#if HARD_SHADOW
    // One texel, hard-edged: a quarter of the fetches for the lower presets.
    ivec2 at1 = clamp(ivec2(p.xy * uShadowParams.w), ivec2(0), ivec2(int(uShadowParams.w) - 1));
    return step(p.z - 0.0008, texelFetch(uShadowMap, at1, 0).r);
#else
    // The four texels round the point, compared by hand and blended by where the point lies
    // between them: a shadow's edge shades off smoothly instead of in texel-sized steps, for
    // the four fetches it always took. Software renderers run a depth-compare sampler far
    // slower than a plain fetch, and a fetch by texel number faster than a filtered one.
    float z = p.z - 0.0008;
    float size = uShadowParams.w;
    vec2 at = p.xy * size - 0.5;
    vec2 f = fract(at);
    ivec2 hi = ivec2(int(size) - 1);
    ivec2 a = clamp(ivec2(floor(at)), ivec2(0), hi);
    ivec2 b = min(a + ivec2(1), hi);
    float s00 = step(z, texelFetch(uShadowMap, a, 0).r), s10 = step(z, texelFetch(uShadowMap, ivec2(b.x, a.y), 0).r);
    float s01 = step(z, texelFetch(uShadowMap, ivec2(a.x, b.y), 0).r), s11 = step(z, texelFetch(uShadowMap, b, 0).r);
    return mix(mix(s00, s10, f.x), mix(s01, s11, f.x), f.y);
#endif
}
#endif

#if HAS_NORMALMAP
// The texture's relief on the surface, in a frame taken from how the texture runs across the
// screen: meshes carry no tangents, and this costs no vertex data.
vec3 reliefNormal(vec3 n, vec3 world, vec2 uv) {
    vec3 dp1 = dFdx(world), dp2 = dFdy(world);
    vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    vec3 m = texture(uNormalMap, uv).xyz * 2.0 - 1.0;
    return normalize(mat3(t * scale, b * scale, n) * m);
}
#endif

void main() {
#if MIRRORED
    // Where the look toward this point crosses the mirror's top: outside the mirror, nothing
    // of the image shows; inside, the image stands at the mirror's depth (a hair before it),
    // so that what stands in front of the mirror hides it and what is under the glaze does not.
    // A face on the mirror's top (a tyre's tread) is within a rounding of it, either side.
    float below = max(uMirror.y - vWorld.y, 0.0);
    float above = uCameraPos.y - uMirror.y;
    if (vWorld.y > uMirror.y + 0.01 || above <= 0.0) discard;
    vec3 crossing = mix(uCameraPos.xyz, vWorld, above / (above + below) * 0.998);
    vec2 off = (crossing.xz - uMirror.xz) / max(uMirrorSize, vec2(1e-4));
    if (dot(off, off) > 1.0) discard;
    vec4 at = uViewProj * vec4(crossing, 1.0);
    gl_FragDepth = at.z / at.w * 0.5 + 0.5;
#endif
    vec3 n = normalize(vNormal);
    vec3 albedo = uColor.rgb;
    float alpha = uColor.a;
#if HAS_TEXTURE
    vec4 tex = texture(uTexture, vUV);
    albedo *= pow(tex.rgb, vec3(2.2));
    alpha *= tex.a;
#endif
#if HAS_NORMALMAP
    n = reliefNormal(n, vWorld, vUV);
#endif
#if NEEDS_WORLD
    vec3 toEye = uCameraPos.xyz - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
#endif
#if HAS_WATER
    // Two trains of waves crossing, their relief from the water's normal map, sliding.
    vec2 wuv = vWorld.xz * 0.045;
    float t = uTime.x;
    vec3 w1 = texture(uNormalMap, wuv + vec2(0.018, 0.011) * t).xzy * 2.0 - 1.0;
    vec3 w2 = texture(uNormalMap, wuv * 2.3 - vec2(0.013, -0.021) * t).xzy * 2.0 - 1.0;
    n = normalize(vec3(0.0, 1.0, 0.0) * 1.6 + vec3(w1.x + w2.x, 0.0, w1.z + w2.z) * 0.7);
#endif
    float facing = max(dot(n, uToSun.xyz), 0.0);
    float shadow = 1.0;
#if HAS_SHADOWS
    if (facing > 0.0) shadow = mix(1.0, sunVisibility(), uShadowParams.y);
#endif
    vec3 ambient = mix(uAmbientGround.rgb, uAmbientSky.rgb, n.y * 0.5 + 0.5);
    vec3 lit = albedo * (ambient + uSunColor.rgb * facing * shadow);
#if HAS_RIM
    // A second light from behind: it lights the faces turned to it and, most of all, the
    // edges the eye sees at a glancing angle, which outlines a shape against the dark. A floor,
    // which the eye sees at a glancing angle everywhere, is no edge.
    float upright = 1.0 - max(n.y, 0.0);
    float edge = pow(1.0 - max(dot(n, v), 0.0), 3.0) * upright * upright;
    lit += albedo * uRimColor.rgb * max(dot(n, uToRim.xyz), 0.0) + uRimColor.rgb * edge * max(dot(n, uToRim.xyz) + 0.4, 0.0) * 0.6;
#endif
#if HAS_SHINE
    // The sun's highlight: tighter and brighter the glossier the surface.
    vec3 h = normalize(uToSun.xyz + v);
    float power = mix(12.0, 160.0, uShine);
    lit += uSunColor.rgb * shadow * uShine * pow(max(dot(n, h), 0.0), power) * (facing > 0.0 ? 1.0 : 0.0);
#endif
#if HAS_WATER
    // The sky mirrored, more of it at a glancing look, and the sun's glitter on the waves.
    vec3 r = reflect(-v, n);
#if PLAIN_WATER
    // The sky's tint for its mirror image: what the lower presets keep of the reflection.
    lit = mix(lit, mix(uSkyHorizon.rgb, uSkyTop.rgb, 0.35), 0.45);
#else
    vec3 sky = mix(uSkyHorizon.rgb, uSkyTop.rgb, pow(clamp(r.y, 0.0, 1.0), 0.6));
    float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
    lit = mix(lit, sky, clamp(fresnel, 0.0, 0.85));
#endif
    lit += uSunColor.rgb * shadow * pow(max(dot(r, uToSun.xyz), 0.0), 220.0) * 2.5;
#endif
    lit = mix(lit, albedo, uEmissive);
#if HAS_FOG
    // Haze: toward the sun the air glows with its light, so distance fades into the sky's glow.
#if VERTEX_FOG
    float fog = vFog.x;
    float sunward = vFog.y;
#else
    float fog = clamp((dist - uFogRange.x) * uFogRange.y, 0.0, 1.0);
    float sunward = pow(max(dot(-v, uToSun.xyz), 0.0), 8.0) * uHaze.w;
#endif
    lit = mix(lit, mix(uFogColor.rgb, uHaze.rgb, sunward), fog);
#endif
#if MIRRORED
    alpha *= uMirror.w * clamp(1.0 - below * 2.0, 0.0, 1.0);
#endif
    fragColor = vec4(pow(max(lit, vec3(0.0)), vec3(1.0 / 2.2)), alpha);
}
)";

// Puts one stage's source together: version, precision, defines, Frame block, body. The order
// matters, since the body tests the defines and reads the block's members. Each define is written
// out as 0 when its bit is off, because GLSL does not treat an unknown name in #if as 0. The
// modifier bits (hard shadow, plain water, vertex fog) change nothing without the feature they
// refine, as their tests sit inside that feature's block.
std::string withFeatures(const char* stagePrecision, const char* body, unsigned features) {
    // GLSL allows only blanks and comments ahead of #version, so nothing may be added before this
    // line.
    std::string s = "#version 330 core\n";
    // GLSL ES gives fragment shaders no default float precision, so the statement has to precede
    // the first float declared in the block or the body.
    s += stagePrecision;
    // Texture colours are raised to 2.2 before lighting, so a stored 0.5 counts as about 0.22; the
    // texture's alpha is multiplied in as it is.
    s += (features & kLitTexture) ? "#define HAS_TEXTURE 1\n" : "#define HAS_TEXTURE 0\n";
    // Points outside the shadow map count as lit. With four taps and a 1024 map, p.x = 0.5 gives
    // 511.5, so texels 511 and 512 are blended half and half. The strength then scales the result:
    // at 0.6, a fully shadowed face keeps 0.4 of the sun. Faces turned away from the sun skip the
    // lookup.
    s += (features & kLitShadows) ? "#define HAS_SHADOWS 1\n" : "#define HAS_SHADOWS 0\n";
    // The fog's share is linear in distance: with a start of 50 and an end of 150, uFogRange.y is
    // 0.01 and a point 100 away is half fogged. It is mixed in after the emissive step, so glowing
    // surfaces fade too.
    s += (features & kLitFog) ? "#define HAS_FOG 1\n" : "#define HAS_FOG 0\n";
    // Needs kLitTexture as well: the relief is looked up with vUV, which is declared only when
    // HAS_TEXTURE is 1.
    s += (features & kLitNormalMap) ? "#define HAS_NORMALMAP 1\n" : "#define HAS_NORMALMAP 0\n";
    // The exponent runs from 12 to 160 with uShine, so 0.5 gives 86. The highlight is scaled by
    // the shadow term and dropped where the face is turned from the sun.
    s += (features & kLitShine) ? "#define HAS_SHINE 1\n" : "#define HAS_SHINE 0\n";
    // Water replaces the normal computed so far with one built around straight up, so it suits
    // level surfaces only. Its waves are laid by world x and z and need no UVs.
    s += (features & kLitWater) ? "#define HAS_WATER 1\n" : "#define HAS_WATER 0\n";
    // The edge glow is scaled by the square of 1 - n.y, so a level floor, with n.y = 1, gets none
    // of it, while a wall gets it in full.
    s += (features & kLitRim) ? "#define HAS_RIM 1\n" : "#define HAS_RIM 0\n";
    s += (features & kLitHardShadow) ? "#define HARD_SHADOW 1\n" : "#define HARD_SHADOW 0\n";
    // The plain form mixes in a fixed 45 percent of one sky tint. The full form goes from 4
    // percent looking straight down to at most 85 percent at a glancing angle.
    s += (features & kLitPlainWater) ? "#define PLAIN_WATER 1\n" : "#define PLAIN_WATER 0\n";
    s += (features & kLitVertexFog) ? "#define VERTEX_FOG 1\n" : "#define VERTEX_FOG 0\n";
    // With the eye 2 above the mirror's top and the point 1 below it, the crossing lies at 2/3 ×
    // 0.998, about 0.665 of the way to the point, and its depth is written in place of the point's
    // own. The image fades with depth: at 0.25 below, half its alpha is left, and from 0.5 down
    // none. The visible area is the ellipse that fits inside uMirrorSize.
    s += (features & kLitMirrored) ? "#define MIRRORED 1\n" : "#define MIRRORED 0\n";
    // The world position is carried for the fog (unless per vertex), the relief, the
    // highlight, water, rim and a mirror's image.
    const bool pixelFog = (features & kLitFog) && !(features & kLitVertexFog);
    // A feature whose fragment code reads vWorld, v or dist has to be listed here, or its variants
    // will not compile.
    const unsigned worldFeatures = kLitNormalMap | kLitShine | kLitWater | kLitRim | kLitMirrored;
    // Fog with vertex fog alone gives 0, since vFog carries the result; add shine to that and it
    // is 1 again.
    s += (pixelFog || (features & worldFeatures)) ? "#define NEEDS_WORLD 1\n" : "#define NEEDS_WORLD 0\n";
    // Both stages get the identical block text, as GL requires of a block shared within one
    // program.
    s += kFrameBlockSource;
    s += body;
    return s;
}

}  // namespace

// Pass the same features as to litFragment: an input such as vLight in the fragment stage with no
// matching output here fails to link.
std::string litVertex(unsigned features) { return withFeatures("precision highp float;\n", kLitVertexBody, features); }
// Light is summed in linear space and raised to 1/2.2 only at the end, after fog, so a new term
// belongs before that last line and must be linear.
std::string litFragment(unsigned features) {
    return withFeatures("precision highp float;\n", kLitFragmentBody, features);
}

// uLightMVP has to be the Frame block's uLightViewProj times the model matrix, because the lit
// shader compares its own light-space depth with what this pass stores. Positions are read from
// location 0, as in the lit shader, so the same vertex layout serves both.
const char* const kShadowVertex = R"(#version 330 core
precision highp float;
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightMVP;
void main() { gl_Position = uLightMVP * vec4(aPosition, 1.0); }
)";

// The main is empty because only depth is wanted, and the rasterizer writes that without any
// colour output.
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

// Needs no vertex buffer: a draw of three vertices numbered 0, 1 and 2 gives corners (-1,-1),
// (3,-1) and (-1,3). Clipping cuts this to the view, leaving vUV from 0 to 1 across it. It lies at
// middle depth, not at the far plane as the sky does, so the depth test affects it differently.
const char* const kScreenTriangleVertex = R"(#version 330 core
precision highp float;
out vec2 vUV;
void main() {
    vec2 ndc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vUV = ndc * 0.5 + 0.5;
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

namespace {
// The layers go on in order: gradient, haze, clouds, then the sun, which is added on top and so
// shines through cloud. Colours are written without the lit shader's 1/2.2 step, so these uniforms
// take values as seen on screen. The 0.12 added to d.y keeps the cloud coordinates finite at the
// horizon. With a cover of 0.5, noise below 0.5 is clear sky, 0.64 is half covered and 0.78 or
// more is full cover, before the fade near the horizon.
const char* const kSkyFragmentBody = R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
#if HAS_SUN
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunGlow;
uniform vec4 uHaze;  // rgb the air toward the sun, a how strongly (as the fog's haze)
#endif
#if HAS_CLOUDS
uniform sampler2D uClouds;
uniform vec4 uCloud;       // x cover, y scale, zw drift
uniform vec3 uCloudColor;
#endif
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDirection);
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.0, 0.08, -d.y));
#if HAS_SUN
    float toward = max(dot(d, uToSun), 0.0);
    // The haze near the horizon glows toward the sun as distant things do (the lit shader's fog).
    float low = 1.0 - smoothstep(0.0, 0.35, abs(d.y));
    c = mix(c, uHaze.rgb, uHaze.a * pow(toward, 8.0) * low);
#endif
#if HAS_CLOUDS
    if (d.y > 0.0) {
        // The cloud layer as a plane overhead: far clouds crowd toward the horizon.
        vec2 uv = d.xz / (d.y + 0.12) * (0.08 * uCloud.y) + uCloud.zw;
        float n = texture(uClouds, uv).r * 0.65 + texture(uClouds, uv * 2.7 + vec2(0.31, 0.17)).r * 0.35;
        float cover = smoothstep(1.0 - uCloud.x, 1.0 - uCloud.x + 0.28, n);
        float shade = 0.82 + 0.18 * n;
#if HAS_SUN
        shade += 0.25 * pow(toward, 4.0);
#endif
        c = mix(c, uCloudColor * shade, cover * smoothstep(0.0, 0.12, d.y) * 0.92);
    }
#endif
#if HAS_SUN
    c += uSunColor * (pow(toward, 600.0) * 0.9 + pow(toward, 12.0) * 0.18 * uSunGlow);
#endif
    fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";
}  // namespace

// Goes with kSkyVertex, which supplies vDirection. The two flags are independent, giving four
// variants; with both on, the clouds also brighten toward the sun.
std::string skyFragment(bool sun, bool clouds) {
    std::string s = "#version 330 core\nprecision highp float;\n";
    s += sun ? "#define HAS_SUN 1\n" : "#define HAS_SUN 0\n";
    s += clouds ? "#define HAS_CLOUDS 1\n" : "#define HAS_CLOUDS 0\n";
    s += kSkyFragmentBody;
    return s;
}

}  // namespace rp::render::shaders
