#pragma once
// What every lit draw of one camera shares, as one std140 uniform block ("Frame" in
// shaders.cpp, which must list the same members in the same order). It is filled and sent
// once per camera; a draw then sets only its own matrices and its material.
//
// A new per-camera value (a second light, the water's time) goes at the end of both, as
// whole vec4s, so that no member's std140 offset moves.
#include "backends/gl.h"

#include "engine/math.h"

namespace rp::render {

struct FrameUniforms {
    Mat4 viewProj{1.0f};
    Mat4 lightViewProj{1.0f};
    Vec4 cameraPos{0.0f};
    Vec4 toSun{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 sunColor{0.0f};
    Vec4 ambientSky{0.0f};
    Vec4 ambientGround{0.0f};
    Vec4 fogColor{0.0f};
    Vec4 fogRange{0.0f};      // x start, y 1 / (end - start)
    Vec4 shadowParams{0.0f};  // x texel size, y strength, z normal offset, w map size in texels
    Vec4 skyTop{0.0f};        // rgb, linear: what water mirrors looking up
    Vec4 skyHorizon{0.0f};    // rgb, linear: and looking along the surface
    Vec4 haze{0.0f};          // rgb, linear: the air's colour toward the sun; w how strongly
    Vec4 time{0.0f};          // x seconds of game time (the water's waves)
    Vec4 toRim{0.0f};         // xyz: toward a second light (a showroom's rim light), no shadows
    Vec4 rimColor{0.0f};      // rgb, linear; 0 without one
};
static_assert(sizeof(FrameUniforms) == 2 * 64 + 14 * 16, "std140: mat4s then vec4s, no padding");

// The buffer behind the block, bound to its binding point for the renderer's life.
class FrameUniformBuffer {
public:
    FrameUniformBuffer() = default;
    ~FrameUniformBuffer() {
        if (id_) glDeleteBuffers(1, &id_);
    }
    FrameUniformBuffer(const FrameUniformBuffer&) = delete;
    FrameUniformBuffer& operator=(const FrameUniformBuffer&) = delete;

    void create(GLuint binding) {
        glGenBuffers(1, &id_);
        glBindBuffer(GL_UNIFORM_BUFFER, id_);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameUniforms), nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, binding, id_);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    void upload(const FrameUniforms& u) {
        glBindBuffer(GL_UNIFORM_BUFFER, id_);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof u, &u);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }

private:
    GLuint id_ = 0;
};

}  // namespace rp::render
