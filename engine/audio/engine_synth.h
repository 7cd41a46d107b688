#pragma once
// A motorbike engine made as it plays: every firing of a cylinder is a short ringing pop
// (the exhaust's resonance struck once), over a low hum at the firing rate and a breath of
// exhaust noise. The firing rate follows the revs, so the pitch rises with them; load
// (throttle) makes the pops louder, brighter and rougher. A single coughs at idle and
// buzzes at the top; four cylinders hum and scream.
//
// render() runs on the sound device's thread; setTarget() may be called from any thread
// between renders (the voice that owns the synth passes values over atomics).
#include <cstdint>
#include <vector>

namespace rp::audio {

struct EngineProfile {
    int cylinders = 1;          // 1 to 6, four-stroke: each fires once every two revolutions
    float idleRpm = 1400.0f;
    float redlineRpm = 9500.0f;
    float tone = 0.5f;          // 0 mellow and muffled, 1 raspy (a loud pipe)
};

class EngineSynth {
public:
    EngineSynth(const EngineProfile& profile, int sampleRate, std::uint32_t seed = 1);

    // Where the engine is heading; the synth glides there over a few milliseconds so that a
    // change between two blocks does not click.
    void setTarget(float rpm, float load);
    // Adds nothing: writes `frames` mono samples in about [-0.8, 0.8].
    void render(float* out, int frames);

    // Firings per second at `rpm`: the pitch a listener hears as the engine's note.
    static float firingRate(const EngineProfile& p, float rpm);
    const EngineProfile& profile() const { return profile_; }

private:
    float noise();

    EngineProfile profile_;
    float rate_;
    float targetRpm_, targetLoad_ = 0.0f;
    float rpm_, load_ = 0.0f;
    float phase_ = 0.0f;     // of the firing cycle, 0 to 1
    int firing_ = 0;         // which cylinder fired last
    float pop_ = 0.0f;       // the ringing pop's envelope
    float ringRe_ = 0.0f, ringIm_ = 0.0f;  // its oscillator, a rotating phasor
    float hiss_ = 0.0f;      // the exhaust noise's envelope
    float humPhase_ = 0.0f;
    float lowpass_ = 0.0f;
    float crackle_ = 0.0f;   // a pop in the pipe when the throttle shuts at high revs
    std::uint32_t rng_;
    std::vector<float> cylinderGain_;  // no two cylinders fire quite alike
};

}  // namespace rp::audio
