#include "bike/splash_zone.h"

#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/physics.h"

namespace rp {
namespace {
// A bike's several colliders cross the surface one after another: one splash for them.
constexpr float kQuietAfterSplash = 0.5f;
}  // namespace

void SplashZone::Reflect(ClassBuilder<SplashZone>& c) {
    c.field("volume", &SplashZone::volume).state("splashes", &SplashZone::splashes);
}
RP_COMPONENT(SplashZone)

void SplashZone::OnTriggerEnter(GameObject& other) {
    const Collider* col = other.GetComponent<Collider>();
    // Only what falls: a static rock standing in the water is not a splash.
    if (!col || !col->attachedRigidbody() || Time::time() < quietUntil_) return;
    playClip("splash", volume);
    ++splashes;
    // A column of spray where it went in, falling back round it.
    const BoxCollider* box = go().GetComponent<BoxCollider>();
    float surface = go().position().y + (box ? box->center.y + box->size.y * 0.5f : 0.0f);
    Vec3 at = other.position();
    ParticleBurst b;
    b.kind = ParticleKind::Spray;
    b.position = Vec3(at.x, surface, at.z);
    b.velocity = Vec3(0.0f, 4.0f, 0.0f);
    b.spread = 2.5f;
    b.count = 60;
    b.color = Vec4(0.9f, 0.95f, 1.0f, 0.75f);
    b.size = 0.4f;
    b.floor = surface - 0.2f;
    Particles::emit(b);
    quietUntil_ = Time::time() + kQuietAfterSplash;
}

}  // namespace rp
