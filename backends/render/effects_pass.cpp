#include "backends/render/effects_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/particles.h"

namespace rp::render {
namespace {

// One program for all three kinds of quad: `vUV` runs -1 to 1 across a quad; z of the
// mode says how its alpha falls off (0 flat: skid marks; 1 a soft round puff; 2 a hard
// chunk; 3 a streak that glows).
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogOn;
out vec2 vUV;
out vec4 vColor;
out float vFog;
void main() {
    vUV = aUV;
    vColor = aColor;
    float d = distance(aPosition, uEye);
    vFog = uFogOn * clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kFragment = R"(#version 330 core
precision mediump float;
in vec2 vUV;
in vec4 vColor;
in float vFog;
uniform float uMode;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    float r = length(vUV);
    float a = 1.0;
    if (uMode > 0.5 && uMode < 1.5) a = 1.0 - smoothstep(0.25, 1.0, r);             // puff
    else if (uMode > 2.5) a = (1.0 - smoothstep(0.0, 1.0, abs(vUV.y))) * (1.0 - smoothstep(0.6, 1.0, abs(vUV.x)));
    else if (uMode < 0.5) a = 1.0 - smoothstep(0.7, 1.0, abs(vUV.x));              // a tyre's edge
    if (a * vColor.a < 0.01) discard;
    // Colours arrive as seen on screen; fog mixes in toward the horizon's colour.
    vec3 c = mix(vColor.rgb, pow(uFogColor, vec3(1.0 / 2.2)), vFog);
    fragColor = vec4(c, a * vColor.a);
}
)";

Vec3 toScreen(Vec3 linear) { return glm::pow(glm::max(linear, Vec3(0.0f)), Vec3(1.0f / 2.2f)); }

}  // namespace

EffectsPass::EffectsPass() {
    std::string why;
    std::string v = gl::glslForContext(kVertex), f = gl::glslForContext(kFragment);
    if (!program_.build(v.c_str(), f.c_str(), &why)) {
        error_ = why;
        return;
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ok_ = true;
}

EffectsPass::~EffectsPass() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void EffectsPass::draw(const EffectsView& view) {
    particles_ = skids_ = 0;
    if (!ok_) return;
    if (SkidMarks::all().empty() && Particles::all().empty()) return;
    // Drawn in this order, each run one draw: skid marks, soft sprites, hard chunks, then
    // glowing streaks.
    verts_.clear();
    addSkidMarks(view);
    const size_t skidEnd = verts_.size();
    const size_t stride = particleStride(view.particleBudget);
    addSprites(view, ParticleKind::Dust, stride);
    addSprites(view, ParticleKind::Spray, stride);
    const size_t softEnd = verts_.size();
    addSprites(view, ParticleKind::Debris, stride);
    const size_t chunkEnd = verts_.size();
    addSparks(view, stride);
    if (verts_.empty()) return;
    upload();
    drawRuns(view, skidEnd, softEnd, chunkEnd);
}

// Six vertices (two triangles) a quad.
void EffectsPass::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 col) {
    const Vec2 uv[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const Vec3 p[4] = {a, b, c, d};
    for (int i : {0, 1, 2, 0, 2, 3})
        verts_.push_back({{p[i].x, p[i].y, p[i].z}, {uv[i].x, uv[i].y}, {col.r, col.g, col.b, col.a}});
}

void EffectsPass::addSkidMarks(const EffectsView& view) {
    for (const SkidQuad& q : SkidMarks::all()) {
        float age = (view.time - q.born) / SkidMarks::kFadeSeconds;
        if (age < 0.0f || age >= 1.0f) continue;
        // Across the strip is u: its corners go left, right at the start, right, left at the end.
        addQuad(q.corners[0], q.corners[1], q.corners[2], q.corners[3],
                Vec4(0.04f, 0.04f, 0.045f, 0.6f * q.strength * (1.0f - age)));
        ++skids_;
    }
}

// Past the budget every second (third...) particle is drawn: 1 when all of them are.
size_t EffectsPass::particleStride(int budget) {
    const size_t n = Particles::all().size();
    return budget > 0 && n > static_cast<size_t>(budget) ? (n + static_cast<size_t>(budget) - 1) / static_cast<size_t>(budget)
                                                         : 1;
}

namespace {
bool keptAt(const Particle& p, size_t stride) {
    return stride == 1 || static_cast<size_t>(&p - Particles::all().data()) % stride == 0;
}
}  // namespace

void EffectsPass::addSprites(const EffectsView& view, ParticleKind kind, size_t stride) {
    for (const Particle& p : Particles::all()) {
        if (p.kind != kind || !keptAt(p, stride)) continue;
        float age = Particles::ageAt(p, view.time);
        if (age < 0.0f || age >= 1.0f) continue;
        Vec3 at = Particles::positionAt(p, view.time);
        float size = glm::mix(p.size0, p.size1, age) * 0.5f;
        Vec4 col = p.color;
        if (kind != ParticleKind::Debris) col.a *= 1.0f - age * age;
        // Dust and spray catch the light; debris keeps its own colour, lit the same way.
        col = Vec4(toScreen(glm::pow(Vec3(col), Vec3(2.2f)) * view.light), col.a);
        Vec3 r = view.right * size, u = view.up * size;
        if (kind == ParticleKind::Debris) {
            // Tumbling chunks: turned a little each, a different way.
            float spin = (p.born * 37.0f + age * 9.0f);
            Vec3 r2 = r * std::cos(spin) + u * std::sin(spin), u2 = u * std::cos(spin) - r * std::sin(spin);
            r = r2;
            u = u2 * 0.7f;
        }
        addQuad(at - r - u, at + r - u, at + r + u, at - r + u, col);
        ++particles_;
    }
}

// Sparks: streaks along the way they fly, as long as a few hundredths of a second of it.
void EffectsPass::addSparks(const EffectsView& view, size_t stride) {
    for (const Particle& p : Particles::all()) {
        if (p.kind != ParticleKind::Spark || !keptAt(p, stride)) continue;
        float age = Particles::ageAt(p, view.time);
        if (age < 0.0f || age >= 1.0f) continue;
        Vec3 at = Particles::positionAt(p, view.time);
        Vec3 back = Particles::positionAt(p, view.time - 0.035f);
        Vec3 along = at - back;
        if (glm::length(along) < 1e-4f) along = view.up * 0.02f;
        Vec3 side = glm::cross(along, at - view.eye);
        float len = glm::length(side);
        side = len > 1e-6f ? side / len * glm::mix(p.size0, p.size1, age) * 0.5f : view.right * 0.02f;
        Vec4 col(Vec3(p.color) * (1.4f - age), 1.0f - age);
        addQuad(back - side, at - side, at + side, back + side, col);
        ++particles_;
    }
}

// The frame's quads into the one buffer, grown (never shrunk) as needed.
void EffectsPass::upload() {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = verts_.size() * sizeof(Vertex);
    if (bytes > capacity_) {
        capacity_ = std::max(bytes, capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts_.data());
}

void EffectsPass::drawRuns(const EffectsView& view, size_t skidEnd, size_t softEnd, size_t chunkEnd) {
    program_.use();
    program_.set("uViewProj", view.viewProj);
    program_.set("uEye", view.eye);
    program_.set("uFogColor", view.fogColor);
    program_.set("uFogRange", view.fogRange);
    program_.set("uFogOn", view.fog ? 1.0f : 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    auto run = [&](size_t from, size_t to, float mode) {
        if (to <= from) return;
        program_.set("uMode", mode);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(from), static_cast<GLsizei>(to - from));
    };
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Skid marks lie on the road: pulled toward the eye a little so they never fight it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    run(0, skidEnd, 0.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);
    run(skidEnd, softEnd, 1.0f);
    run(softEnd, chunkEnd, 2.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // sparks add light
    run(chunkEnd, verts_.size(), 3.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace rp::render
