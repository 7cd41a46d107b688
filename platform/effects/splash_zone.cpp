#include "platform/effects/splash_zone.h"

#include "platform/audio.h"
#include "platform/physics.h"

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
    quietUntil_ = Time::time() + kQuietAfterSplash;
}

}  // namespace rp
