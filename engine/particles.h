#pragma once
// The ride's small effects: dust thrown up behind a wheel on sand, sparks off steel dragged
// on the road, spray from a splash, debris from a smashed crate or bottle, and the dark strips
// a locked tyre leaves on the road.
//
// Particles fly on paths fixed when they are emitted (a start, a velocity slowed by the air,
// gravity, a floor they do not sink below), so nothing steps them every frame: the renderer
// works out where each one is at the game clock when it draws them, and a run that draws
// nothing pays only for the emitting. Both kinds live in fixed budgets; when one is full the
// oldest entries give way to new ones.
#include <cstddef>
#include <vector>

#include "engine/math.h"

namespace rp {

enum class ParticleKind { Dust, Spark, Spray, Debris };

struct ParticleBurst {
    ParticleKind kind = ParticleKind::Dust;
    Vec3 position{0.0f};
    Vec3 velocity{0.0f};     // of the burst as a whole
    float spread = 1.0f;     // m/s of random velocity added to each particle
    int count = 8;
    Vec4 color{1.0f};
    float size = 0.3f;       // metres across when it starts
    float floor = -1e9f;     // the height below which no particle goes (the ground it flies over)
};

struct Particle {
    ParticleKind kind = ParticleKind::Dust;
    Vec3 start{0.0f}, velocity{0.0f};
    float born = 0.0f, life = 1.0f;
    float size0 = 0.3f, size1 = 0.6f;
    Vec4 color{1.0f};
    float drag = 1.0f;      // 1/s
    float gravity = 0.0f;   // m/s² downward
    float floor = -1e9f;
};

namespace Particles {
inline constexpr size_t kBudget = 1200;
// Emits a burst at the game clock's time now.
void emit(const ParticleBurst& burst);
// Where a particle is and how far through its life (0 to 1, past 1: gone) at game time `t`.
Vec3 positionAt(const Particle& p, float t);
float ageAt(const Particle& p, float t);
// Every particle slot (dead ones included: ageAt tells); at most kBudget.
const std::vector<Particle>& all();
size_t aliveAt(float t);
void clear();
}  // namespace Particles

// A dark strip a skidding tyre lays on the road, quad by quad.
struct SkidQuad {
    Vec3 corners[4];  // left then right at the start, right then left at the end
    float born = 0.0f;
    float strength = 1.0f;  // how dark, 0 to 1
};

namespace SkidMarks {
inline constexpr size_t kBudget = 600;
inline constexpr float kFadeSeconds = 25.0f;
// Extends strip `strip` (one per tyre; a new number starts a new strip) to the tyre's contact
// at `at`, `width` wide across `across` (a unit vector on the road): nothing is laid until
// the strip has a start, and stretches shorter than 0.3 m wait for the next point.
void extend(int strip, Vec3 at, Vec3 across, float width, float strength);
// The tyre has stopped skidding: the next extend starts afresh.
void lift(int strip);
const std::vector<SkidQuad>& all();
// How many have not yet faded away at game time `t`.
size_t aliveAt(float t);
void clear();
}  // namespace SkidMarks

}  // namespace rp
