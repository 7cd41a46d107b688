#pragma once
// The sound of a ridden bike, on the bike's object beside its BikeController: the engine
// (revs from the speed and the throttle, with a rev-up standing still and free revs in the
// air), the wind at speed, tyres skidding under hard braking or sliding sideways, a thump
// on landing from a jump and the scrape of a bike sliding on its side. Only an active bike
// makes sound, so the hidden bikes of a level stay quiet.
#include "engine/audio.h"
#include "engine/engine.h"

namespace rp {

class BikeController;
class Rigidbody;

class BikeSound : public Component {
public:
    static void Reflect(ClassBuilder<BikeSound>& c);

    // The engine's build, from the scene: a scooter's single or a sports bike's four.
    int cylinders = 1;
    float idleRpm = 1400.0f;
    float redlineRpm = 9500.0f;
    float tone = 0.5f;
    float engineVolume = 0.65f;
    float windVolume = 0.5f;
    float skidVolume = 0.7f;
    float thumpVolume = 1.0f;

    // State, for tools and tests.
    float rpm = 0.0f;
    float load = 0.0f;
    float skid = 0.0f;  // 0 to 1
    float wind = 0.0f;  // 0 to 1
    int landings = 0;

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The revs the engine heads for at `speedShare` of top speed (0 to 1), with `throttle`
    // (-1 to 1), on the ground or in the air.
    float targetRpm(float speedShare, float throttle, bool inAir) const;

private:
    void startVoices();
    void stopVoices();
    BikeController* bike_ = nullptr;
    Rigidbody* body_ = nullptr;
    bool looked_ = false;
    SynthSound engine_, wind_, skid_;
    float airTime_ = 0.0f;
    float fallSpeed_ = 0.0f;  // fastest downward speed of this jump
    float nextScrape_ = 0.0f;
};

}  // namespace rp
