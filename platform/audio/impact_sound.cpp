#include "platform/audio/impact_sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/log.h"

namespace rp {
namespace {
// One knock often reports from several colliders at once: one sound for them.
constexpr float kQuietAfterHit = 0.12f;
// Distance from the camera at which an impact sounds at half its volume.
constexpr float kHalfVolumeAt = 25.0f;
}  // namespace

void ImpactSound::Reflect(ClassBuilder<ImpactSound>& c) {
    c.field("material", &ImpactSound::material)
        .field("minSpeed", &ImpactSound::minSpeed)
        .field("volume", &ImpactSound::volume)
        .state("plays", &ImpactSound::plays);
}
RP_COMPONENT(ImpactSound)

std::string ImpactSound::clipFor(const std::string& material) {
    static const char* const known[] = {"wood", "cardboard", "metal", "glass", "rubber", "stone", "egg", "plastic"};
    for (const char* k : known)
        if (material == k) {
            std::string clip = std::string("smash") + k;
            // Index 5 is the first letter after "smash", so the prefix and this index must change
            // together.
            clip[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(clip[5])));
            return clip;
        }
    return {};
}

void ImpactSound::OnCollisionEnter(const Collision& c) {
    float speed = glm::length(c.relativeVelocity);
    if (speed < minSpeed || Time::time() < quietUntil_) return;
    std::string clip = clipFor(material);
    if (clip.empty()) {
        log::line("ImpactSound on " + go().path() + ": unknown material \"" + material + "\"");
        material = "wood";  // said once; it knocks like wood from now on
        clip = clipFor(material);
    }
    float loud = std::clamp(0.3f + (speed - minSpeed) / 8.0f, 0.0f, 1.0f);
    if (Camera* cam = Camera::main()) {
        float d = glm::length(cam->go().position() - go().position());
        loud *= kHalfVolumeAt / (kHalfVolumeAt + d);
    }
    playClip(clip, volume * loud);
    ++plays;
    quietUntil_ = Time::time() + kQuietAfterHit;
}

}  // namespace rp
