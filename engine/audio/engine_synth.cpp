#include "engine/audio/engine_synth.h"

#include <algorithm>
#include <cmath>

namespace rp::audio {
namespace {
constexpr float kTwoPi = 6.28318530718f;
}

EngineSynth::EngineSynth(const EngineProfile& profile, int sampleRate, std::uint32_t seed)
    : profile_(profile), rate_(static_cast<float>(std::max(sampleRate, 8000))), rng_(seed * 2654435761u + 1u) {
    profile_.cylinders = std::clamp(profile_.cylinders, 1, 6);
    profile_.idleRpm = std::clamp(profile_.idleRpm, 300.0f, 4000.0f);
    profile_.redlineRpm = std::clamp(profile_.redlineRpm, profile_.idleRpm + 500.0f, 20000.0f);
    profile_.tone = std::clamp(profile_.tone, 0.0f, 1.0f);
    targetRpm_ = rpm_ = profile_.idleRpm;
    for (int i = 0; i < profile_.cylinders; ++i) cylinderGain_.push_back(0.82f + 0.18f * (0.5f + 0.5f * noise()));
}

float EngineSynth::firingRate(const EngineProfile& p, float rpm) {
    return std::max(rpm, 0.0f) / 60.0f * static_cast<float>(std::clamp(p.cylinders, 1, 6)) * 0.5f;
}

void EngineSynth::setTarget(float rpm, float load) {
    if (std::isfinite(rpm)) targetRpm_ = std::clamp(rpm, profile_.idleRpm * 0.5f, profile_.redlineRpm * 1.1f);
    if (std::isfinite(load)) targetLoad_ = std::clamp(load, 0.0f, 1.0f);
}

float EngineSynth::noise() {
    rng_ = rng_ * 1664525u + 1013904223u;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

void EngineSynth::render(float* out, int frames) {
    const float glide = 1.0f - std::exp(-1.0f / (0.008f * rate_));
    const float tone = profile_.tone;
    // Rates that change with the revs are worked out once per short run of samples: the
    // revs glide slowly next to it, and sin/exp per sample would cost the most.
    constexpr int kRun = 32;
    for (int start = 0; start < frames; start += kRun) {
        const int end = std::min(frames, start + kRun);
        const float rev = std::clamp((rpm_ - profile_.idleRpm) / (profile_.redlineRpm - profile_.idleRpm), 0.0f, 1.2f);
        const float f0now = firingRate(profile_, rpm_);
        // The exhaust's ring: higher with the revs, a raspy pipe rings higher still.
        const float ring = (110.0f + 260.0f * tone) * (1.0f + 1.6f * rev);
        const float w = kTwoPi * ring / rate_;
        const float c = std::cos(w), s = std::sin(w);
        // Each pop dies away well before the next one at idle, runs into it at the top.
        const float popDecay = std::exp(-(40.0f + 2.2f * f0now) / rate_);
        const float hissDecay = std::exp(-(90.0f + 3.0f * f0now) / rate_);
        const float crackleDecay = std::exp(-260.0f / rate_);
        // Muffled by the silencer: brighter with load and revs.
        const float cutoff = 500.0f + 1800.0f * tone * (0.3f + load_) + 1500.0f * std::min(rev, 1.0f);
        const float a = 1.0f - std::exp(-kTwoPi * cutoff / rate_);
        // A little drive gives the growl; tanh keeps it inside the range.
        const float drive = 1.4f + 1.6f * load_ * tone;
        for (int i = start; i < end; ++i) {
            rpm_ += (targetRpm_ - rpm_) * glide;
            load_ += (targetLoad_ - load_) * glide;
            const float f0 = firingRate(profile_, rpm_);
            phase_ += f0 / rate_;
            if (phase_ >= 1.0f) {
                phase_ -= std::floor(phase_);
                firing_ = (firing_ + 1) % profile_.cylinders;
                // A firing: the pop rings again, as loud as the load pushes it.
                float strength = cylinderGain_[static_cast<size_t>(firing_)] * (0.45f + 0.55f * load_) *
                                 (1.0f + 0.12f * noise() * (1.0f - load_));
                pop_ = strength;
                ringRe_ = 0.0f;
                ringIm_ = 1.0f;
                hiss_ = strength;
                // Off the throttle at high revs a few firings spit in the pipe.
                if (load_ < 0.15f && rev > 0.35f && noise() > 0.82f) crackle_ = 0.6f + 0.4f * noise();
            }
            float re = ringRe_ * c - ringIm_ * s;
            float im = ringRe_ * s + ringIm_ * c;
            ringRe_ = re;
            ringIm_ = im;
            pop_ *= popDecay;
            hiss_ *= hissDecay;
            crackle_ *= crackleDecay;
            humPhase_ += f0 / rate_;
            humPhase_ -= std::floor(humPhase_);
            float hum = std::sin(kTwoPi * humPhase_) * (0.35f + 0.15f * load_);
            float x = pop_ * ringIm_ + hum * 0.6f + hiss_ * noise() * (0.18f + 0.35f * tone * load_) + crackle_ * noise();
            lowpass_ += (x - lowpass_) * a;
            out[i] = std::tanh(lowpass_ * drive) * 0.75f;
        }
    }
}

}  // namespace rp::audio
