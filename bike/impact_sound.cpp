/*
 * Turns a collision into one sound and, above a second speed threshold, bursts of particles.
 * OnCollisionEnter tests the closing speed and the quiet period, finds the clip for the material,
 * scales its loudness by speed and camera distance, then passes the same speed to throwDebris. The
 * quiet period starts only after a knock that played, and it holds back both sound and debris.
 */
#include "bike/impact_sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/particles.h"
#include "engine/mesh.h"
#include "engine/log.h"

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
        .field("debrisSpeed", &ImpactSound::debrisSpeed)
        .state("plays", &ImpactSound::plays);
}
RP_COMPONENT(ImpactSound)

std::string ImpactSound::clipFor(const std::string& material) {
    static const char* const known[] = {"wood", "cardboard", "metal", "glass", "rubber", "stone", "egg", "plastic"};
    for (const char* k : known)
        if (material == k) {
            std::string clip = std::string("smash") + k;
            // Index 5 is the first letter after "smash", so "wood" gives "smashWood".
            clip[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(clip[5])));
            return clip;
        }
    return {};
}

// A hard knock breaks bits off in the object's colour; steel struck hard sparks as well.
void ImpactSound::throwDebris(const Collision& c, float speed) {
    if (speed < debrisSpeed) return;
    const MeshRenderer* look = go().GetComponent<MeshRenderer>();
    // Without a renderer of its own the object takes its colour from the first direct child that
    // has one; deeper descendants are not searched.
    if (!look)
        for (const auto& child : go().children())
            if ((look = child->GetComponent<MeshRenderer>())) break;
    const MeshFilter* shape = go().GetComponent<MeshFilter>();
    float across = shape && shape->current() ? glm::length(shape->current()->bounds.size()) : 1.0f;
    ParticleBurst b;
    b.kind = ParticleKind::Debris;
    b.position = c.contacts.empty() ? go().position() : c.contacts.front().point;
    b.velocity = -c.relativeVelocity * 0.35f;
    b.spread = 1.5f + 0.15f * speed;
    // 4 m/s gives 6 pieces and 10 m/s gives 15; from 16 m/s on it stays at 24.
    b.count = std::clamp(static_cast<int>(speed * 1.5f), 4, 24);
    b.color = look ? look->color : Vec4(0.7f, 0.6f, 0.5f, 1.0f);
    b.size = std::clamp(across * 0.12f, 0.05f, 0.25f);
    b.floor = go().position().y - (shape && shape->current() ? shape->current()->bounds.size().y * 0.5f : 0.5f);
    Particles::emit(b);
    // The same burst is sent again with a few values changed, so the sparks keep the debris's
    // position, velocity, spread and floor.
    if (material == "metal" || material == "stone") {
        b.kind = ParticleKind::Spark;
        b.count = std::clamp(static_cast<int>(speed), 4, 16);
        b.color = Vec4(1.0f, 0.8f, 0.35f, 1.0f);
        b.size = 0.05f;
        Particles::emit(b);
    }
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
    // A knock at exactly minSpeed gets 0.3; with the default 1.5 m/s, full loudness is reached at
    // 7.1 m/s (0.3 + 5.6 / 8).
    float loud = std::clamp(0.3f + (speed - minSpeed) / 8.0f, 0.0f, 1.0f);
    if (Camera* cam = Camera::main()) {
        // 25 units away halves the loudness, 75 units leaves a quarter (25 / 100).
        float d = glm::length(cam->go().position() - go().position());
        loud *= kHalfVolumeAt / (kHalfVolumeAt + d);
    }
    playClip(clip, volume * loud);
    ++plays;
    throwDebris(c, speed);
    quietUntil_ = Time::time() + kQuietAfterHit;
}

}  // namespace rp
