#include "bike/bike_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "bike/bike_controller.h"
#include "bike/touch_drive_button.h"

namespace rp {
namespace {
// A jump is a jump once the wheels have been off the ground this long (a bump is not).
constexpr float kAirborne = 0.25f;
// Landings softer than this (m/s downward) make no thump.
constexpr float kSoftLanding = 2.0f;
}  // namespace

void BikeSound::Reflect(ClassBuilder<BikeSound>& c) {
    c.field("cylinders", &BikeSound::cylinders)
        .field("idleRpm", &BikeSound::idleRpm)
        .field("redlineRpm", &BikeSound::redlineRpm)
        .field("tone", &BikeSound::tone)
        .field("engineVolume", &BikeSound::engineVolume)
        .field("windVolume", &BikeSound::windVolume)
        .field("skidVolume", &BikeSound::skidVolume)
        .field("thumpVolume", &BikeSound::thumpVolume)
        .state("rpm", &BikeSound::rpm)
        .state("load", &BikeSound::load)
        .state("skid", &BikeSound::skid)
        .state("wind", &BikeSound::wind)
        .state("landings", &BikeSound::landings);
}
RP_COMPONENT(BikeSound)

float BikeSound::targetRpm(float speedShare, float throttle, bool inAir) const {
    const float span = std::max(redlineRpm - idleRpm, 100.0f);
    const float s = std::clamp(speedShare, 0.0f, 1.0f);
    const float open = std::max(throttle, 0.0f);
    float r;
    if (inAir) {
        // Nothing holds the rear wheel back: the throttle revs it freely.
        r = idleRpm + span * std::max(0.7f * std::pow(s, 0.85f), 0.55f * open + 0.35f * open * open);
    } else {
        // One long gear: the revs climb with the speed; an open throttle pulls them above the
        // road speed, most when the wheel is slipping away from a standstill.
        r = idleRpm + span * std::pow(s, 0.85f) + span * open * (0.1f + 0.2f * (1.0f - s));
    }
    return std::min(r, redlineRpm * 1.02f);  // the limiter
}

void BikeSound::startVoices() {
    SynthSpec e;
    e.kind = SynthSpec::Kind::Engine;
    e.engine = {cylinders, idleRpm, redlineRpm, tone};
    engine_.start(e);
    wind_.start({SynthSpec::Kind::Wind, {}});
    skid_.start({SynthSpec::Kind::Skid, {}});
    rpm = idleRpm;
}

void BikeSound::stopVoices() {
    engine_.stop();
    wind_.stop();
    skid_.stop();
}

void BikeSound::OnDisable() { stopVoices(); }
void BikeSound::OnDestroy() { stopVoices(); }

void BikeSound::Update() {
    if (!looked_) {
        bike_ = go().GetComponent<BikeController>();
        body_ = go().GetComponent<Rigidbody>();
        looked_ = true;
    }
    if (!engine_.playing()) startVoices();
    const float dt = Time::deltaTime();
    const float throttle = std::clamp(TouchDriveButton::combined().throttle, -1.0f, 1.0f);
    const float kmh = bike_ ? bike_->speed : 0.0f;
    const float top = bike_ ? std::max(bike_->topSpeed, 1.0f) : 100.0f;
    const bool grounded = !bike_ || bike_->grounded;
    const Vec3 v = body_ ? body_->velocity() : Vec3(0.0f);

    // The landing from a jump: as loud as it came down hard.
    if (grounded && airTime_ > kAirborne && fallSpeed_ > kSoftLanding) {
        playClip("thump", thumpVolume * std::clamp(fallSpeed_ / 9.0f, 0.25f, 1.0f));
        ++landings;
    }
    if (grounded) fallSpeed_ = 0.0f;
    else fallSpeed_ = std::max(fallSpeed_, -v.y);
    airTime_ = grounded ? 0.0f : airTime_ + dt;
    const bool inAir = airTime_ > kAirborne;

    // Revs rise quicker than they fall, as a flywheel's would.
    if (dt > 0.0f) {
        float target = targetRpm(std::abs(kmh) / top, throttle, inAir);
        float rate = target > rpm ? 9.0f : 5.0f;
        rpm += (target - rpm) * (1.0f - std::exp(-rate * dt));
        float wantLoad = throttle > 0.0f ? 0.25f + 0.75f * throttle : (throttle < 0.0f ? 0.05f : 0.12f);
        load += (wantLoad - load) * (1.0f - std::exp(-12.0f * dt));
    }

    // Hard braking at speed locks the wheels; a bike sliding sideways scrubs its tyres.
    float want = 0.0f;
    if (grounded && body_) {
        if (throttle < -0.3f && kmh > 18.0f) want = std::min(1.0f, (kmh - 18.0f) / 50.0f) * -throttle;
        float sideways = std::abs(glm::dot(v, go().right()));
        if (sideways > 1.5f) want = std::max(want, std::min(1.0f, (sideways - 1.5f) / 6.0f));
    }
    skid += (want - skid) * (dt > 0.0f ? 1.0f - std::exp(-15.0f * dt) : 0.0f);
    wind = std::clamp((glm::length(v) - 6.0f) / 35.0f, 0.0f, 1.0f);

    engine_.steer(rpm, load, engineVolume * (0.55f + 0.45f * load));
    wind_.steer(0.0f, wind, windVolume * std::pow(wind, 1.3f));
    skid_.steer(0.0f, skid, skidVolume * skid);

    // On its side and still sliding: steel on the road.
    if (bike_ && bike_->lyingTime > 0.0f && glm::length(v) > 3.0f && Time::time() >= nextScrape_) {
        playClip("scrape", std::clamp(glm::length(v) / 12.0f, 0.3f, 1.0f));
        nextScrape_ = Time::time() + 0.4f;
    }
}

}  // namespace rp
