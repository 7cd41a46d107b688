#pragma once
// The renderer's shader sources. Written in the OpenGL ES 3.0 subset of GLSL 3.30: explicit
// attribute locations, precision statements, no geometry stages, texture() only.
namespace rp::render::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace rp::render::shaders
