#pragma once
// What a thing sounds like when something runs into it: a crate of wood cracks, a cardboard
// box caves in, a barrel clangs, a bottle bursts. On any object with a collider; plays once
// per knock that is fast enough, softer the further it is from the main camera. A hard
// knock also throws debris in the object's colour (and sparks off steel and stone).
#include <string>

#include "engine/engine.h"

namespace rp {

class ImpactSound : public Component {
public:
    static void Reflect(ClassBuilder<ImpactSound>& c);

    // "wood", "cardboard", "metal", "glass", "rubber", "stone", "egg" or "plastic".
    std::string material = "wood";
    float minSpeed = 1.5f;  // m/s of closing speed below which a touch is silent
    float volume = 1.0f;
    float debrisSpeed = 4.0f;  // m/s of closing speed from which bits fly off
    int plays = 0;          // state, for tests

    void OnCollisionEnter(const Collision& c) override;
    // The clip for a material ("smashWood"); "" for one with no sound.
    static std::string clipFor(const std::string& material);

private:
    void throwDebris(const Collision& c, float speed);
    float quietUntil_ = -1.0f;
};

}  // namespace rp
