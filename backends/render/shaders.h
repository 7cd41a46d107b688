#pragma once
// The renderer's shader sources. Written in the OpenGL ES 3.0 subset of GLSL 3.30: explicit
// attribute locations, precision statements, no geometry stages, texture() only.
//
// The lit shader comes in variants, one per set of features a draw needs (a texture, sun
// shadows, fog), so that a pixel pays only for what shows on it: on a software rasterizer
// every texture fetch and pow() is paid per pixel, whether or not its result changes the
// colour. Everything that is the same for a whole camera lives in the "Frame" uniform block
// (see frame_uniforms.h), uploaded once per camera and shared by every variant.
#include <string>

namespace rp::render::shaders {

// What a lit draw needs; combined into a variant number (0 to kLitVariants - 1).
enum LitFeature : unsigned {
    kLitTexture = 1u << 0,    // a texture other than plain white
    kLitShadows = 1u << 1,    // receives the sun's shadows, and some of the shadow map reaches it
    kLitFog = 1u << 2,        // reaches past the fog's start
    kLitNormalMap = 1u << 3,  // its texture has a relief (a generated surface), near enough to see
    kLitShine = 1u << 4,      // glossy: the sun's highlight
    kLitWater = 1u << 5,      // the sea: moving waves from its texture's relief, the sky mirrored
    kLitRim = 1u << 6,        // a second light shines (a showroom's rim light)
    kLitHardShadow = 1u << 7, // with kLitShadows: one tap of the shadow map, not four blended
    kLitPlainWater = 1u << 8, // with kLitWater: the sky's tint instead of its mirror image
    kLitVertexFog = 1u << 9,  // with kLitFog: fog and haze worked out per vertex (small, far draws)
    kLitMirrored = 1u << 10,  // a mirror's image: shown only through the mirror's top, blended
};
inline constexpr unsigned kLitVariants = 2048;

// Complete sources (version line and defines included) of the lit variant with `features`.
std::string litVertex(unsigned features);
std::string litFragment(unsigned features);

// The name of the uniform block every lit variant reads, and its binding point.
inline constexpr const char* kFrameBlock = "Frame";
inline constexpr unsigned kFrameBinding = 0;

extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
// One triangle over the whole view, with vUV from 0 to 1 across it: the passes that read a
// whole picture back (the upscale of a scaled scene, FXAA) draw with it.
extern const char* const kScreenTriangleVertex;
// The sky with or without the sun's disc and glow (a view that cannot see the sun, nor its
// glow, which fades out within 60 degrees of it, leaves out their pow() per pixel), and with
// or without clouds (two fetches of the cloud texture per pixel of sky).
std::string skyFragment(bool sun, bool clouds);

}  // namespace rp::render::shaders
