#pragma once
// Draws the ride's effects (engine/particles.h) for one camera, after the opaque
// scene and the sky: skid marks flat on the road, then dust, spray and debris as soft
// camera-facing sprites, then sparks as glowing streaks. Every particle and skid quad goes into
// one buffer, so the whole pass is three draw calls at most, whatever the count.
#include "backends/gl.h"

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/particles.h"
#include "backends/render/gl_program.h"

namespace rp::render {

struct EffectsView {
    Mat4 viewProj{1.0f};
    Vec3 eye{0.0f};
    Vec3 right{1.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};  // the camera's axes in the world
    float time = 0.0f;                                   // the game clock
    Vec3 light{1.0f};        // what lights a sprite (sun and sky), linear
    Vec3 fogColor{0.8f};     // linear
    Vec2 fogRange{60.0f, 300.0f};
    bool fog = true;
    // The graphics preset's particle budget: past it, every second (third...) particle is
    // drawn, so a big splash thins out evenly rather than losing its newest part.
    int particleBudget = 1 << 30;
};

class EffectsPass {
public:
    EffectsPass();
    ~EffectsPass();
    EffectsPass(const EffectsPass&) = delete;
    EffectsPass& operator=(const EffectsPass&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Draws into the bound framebuffer with its depth; leaves blending, depth writes and the
    // program as the renderer expects them afterwards (off, on, none).
    void draw(const EffectsView& view);
    // What the last draw put on screen (tests, benchmarks).
    int particlesDrawn() const { return particles_; }
    int skidQuadsDrawn() const { return skids_; }

private:
    void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 col);
    void addSkidMarks(const EffectsView& view);
    static size_t particleStride(int budget);
    void addSprites(const EffectsView& view, ParticleKind kind, size_t stride);
    void addSparks(const EffectsView& view, size_t stride);
    void upload();
    void drawRuns(const EffectsView& view, size_t skidEnd, size_t softEnd, size_t chunkEnd);
    struct Vertex {
        float pos[3];
        float uv[2];
        float color[4];
    };
    GlProgram program_;
    GLuint vao_ = 0, vbo_ = 0;
    size_t capacity_ = 0;
    std::vector<Vertex> verts_;
    bool ok_ = false;
    std::string error_;
    int particles_ = 0, skids_ = 0;
};

}  // namespace rp::render
