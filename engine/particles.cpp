/*
 * Turns bursts into particles with fixed start values and lays skid strips as quads, both stamped
 * with the engine's clock. Positions and ages are worked out from those values and a given time,
 * so nothing here is stepped. Each kind lives in a static store that grows to its budget and then
 * overwrites from its oldest entry, so dead entries stay until they are replaced or cleared.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/engine.h"

namespace rp {
namespace {

// Without an engine the clock reads 0, so entries can still be made.
float now() {
    Engine* e = Engine::tryCurrent();
    return e ? static_cast<float>(e->time()) : 0.0f;
}

struct Pool {
    std::vector<Particle> slots;
    size_t next = 0;
    std::uint32_t rng = 0x2545f491u;
    // The top 24 bits over 2^24 give a value from 0 up to but not including 1, exact in a float.
    float uniform() {
        rng = rng * 1664525u + 1013904223u;
        return static_cast<float>(rng >> 8) / 16777216.0f;
    }
    float symmetric() { return uniform() * 2.0f - 1.0f; }
    // `next` stays 0 until the slots are full, so reuse starts at the oldest. A reused slot keeps
    // its old values, so emit must set every field.
    Particle& take() {
        if (slots.size() < Particles::kBudget) return slots.emplace_back();
        Particle& p = slots[next];
        next = (next + 1) % slots.size();
        return p;
    }
};
Pool& pool() {
    static Pool p;
    return p;
}

struct Strips {
    std::vector<SkidQuad> quads;
    size_t next = 0;
    struct End {
        Vec3 left, right;
        bool has = false;
    };
    std::map<int, End> ends;
};
Strips& strips() {
    static Strips s;
    return s;
}

}  // namespace

namespace Particles {

void emit(const ParticleBurst& b) {
    Pool& pl = pool();
    const float t = now();
    const int count = std::clamp(b.count, 0, 200);
    for (int i = 0; i < count; ++i) {
        Particle& p = pl.take();
        p.kind = b.kind;
        p.born = t;
        p.floor = b.floor;
        p.color = b.color;
        // One jitter serves both start and velocity, so a particle that starts off-centre also
        // gets its random push that way.
        Vec3 jitter(pl.symmetric(), pl.symmetric(), pl.symmetric());
        p.start = b.position + jitter * (b.size * 0.3f);
        p.velocity = b.velocity + jitter * b.spread;
        switch (b.kind) {
            case ParticleKind::Dust:
                // Rolls up and out, hangs in the air and spreads as it thins.
                p.velocity.y = std::abs(p.velocity.y) + 0.4f;
                p.life = 1.6f + 0.8f * pl.uniform();
                p.size0 = b.size;
                p.size1 = b.size * 4.0f;
                p.drag = 2.5f;
                // Negative gravity makes dust rise.
                p.gravity = -0.25f;
                break;
            case ParticleKind::Spark:
                p.life = 0.25f + 0.35f * pl.uniform();
                p.size0 = b.size;
                p.size1 = b.size * 0.4f;
                p.drag = 0.6f;
                p.gravity = 9.81f;
                break;
            case ParticleKind::Spray:
                p.velocity.y = std::abs(p.velocity.y) + b.spread;
                p.life = 0.8f + 0.6f * pl.uniform();
                p.size0 = b.size;
                p.size1 = b.size * 2.5f;
                p.drag = 1.2f;
                p.gravity = 9.81f;
                break;
            case ParticleKind::Debris:
                p.velocity.y = std::abs(p.velocity.y) + 0.5f * b.spread;
                p.life = 1.2f + 0.8f * pl.uniform();
                p.size0 = p.size1 = b.size * (0.5f + 0.8f * pl.uniform());
                p.drag = 0.4f;
                p.gravity = 9.81f;
                break;
        }
    }
}

// With drag 2.5, travel nears 1 / 2.5 = 0.4 seconds' worth of the start velocity; near-zero drag
// takes the undamped form, avoiding a division by zero.
Vec3 positionAt(const Particle& p, float t) {
    float a = std::max(t - p.born, 0.0f);
    // Air slows the start velocity exponentially; gravity adds its fall on top.
    float travel = p.drag > 1e-4f ? (1.0f - std::exp(-p.drag * a)) / p.drag : a;
    Vec3 pos = p.start + p.velocity * travel;
    pos.y -= 0.5f * p.gravity * a * a;
    pos.y = std::max(pos.y, p.floor);
    return pos;
}

float ageAt(const Particle& p, float t) { return (t - p.born) / std::max(p.life, 1e-3f); }

const std::vector<Particle>& all() { return pool().slots; }

size_t aliveAt(float t) {
    size_t n = 0;
    for (const Particle& p : pool().slots) {
        float a = ageAt(p, t);
        // A negative age, from a time before the birth, doesn't count as alive.
        n += a >= 0.0f && a < 1.0f;
    }
    return n;
}

void clear() {
    pool().slots.clear();
    // Refilling starts at slot 0, so the oldest is there again.
    pool().next = 0;
}

}  // namespace Particles

namespace SkidMarks {

void extend(int strip, Vec3 at, Vec3 across, float width, float strength) {
    Strips& s = strips();
    Vec3 half = across * (width * 0.5f);
    // A hair above the road, so the strip never flickers into it.
    const Vec3 above(0.0f, 0.015f, 0.0f);
    Vec3 left = at - half + above, right = at + half + above;
    auto& end = s.ends[strip];
    if (!end.has) {
        end = {left, right, true};
        return;
    }
    // The stored end stays put here, so short steps add up: with contacts at 0, 0.2 and 0.4 m, the
    // third lays one 0.4 m quad.
    if (glm::length((left + right) * 0.5f - (end.left + end.right) * 0.5f) < 0.3f) return;
    SkidQuad q{{end.left, end.right, right, left}, now(), std::clamp(strength, 0.0f, 1.0f)};
    if (s.quads.size() < kBudget) {
        s.quads.push_back(q);
    } else {
        s.quads[s.next] = q;
        s.next = (s.next + 1) % s.quads.size();
    }
    end = {left, right, true};
}

void lift(int strip) { strips().ends.erase(strip); }

const std::vector<SkidQuad>& all() { return strips().quads; }

size_t aliveAt(float t) {
    size_t n = 0;
    for (const SkidQuad& q : strips().quads) n += t - q.born < kFadeSeconds;
    return n;
}

void clear() {
    strips().quads.clear();
    strips().next = 0;
    // Without this, the next extend would join onto an end from before the clear.
    strips().ends.clear();
}

}  // namespace SkidMarks

}  // namespace rp
