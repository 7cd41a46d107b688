/*
 * Shapes white noise with a resonant band-pass into wind or a tyre's skid. setAmount() only stores
 * a target; render() glides amount_ toward it at every sample, while centre, gain and filter
 * tuning are worked out once per run of up to 32 samples. Filter, gust and phase state lives on
 * between calls, so blocks join without a seam.
 */
#include "engine/audio/noise_synth.h"

#include <algorithm>
#include <cmath>

namespace rp::audio {
namespace {
constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;
}

NoiseSynth::NoiseSynth(Kind kind, int sampleRate, std::uint32_t seed)
    : kind_(kind), rate_(static_cast<float>(std::max(sampleRate, 8000))), rng_(seed * 2246822519u + 7u) {}

void NoiseSynth::setAmount(float amount) {
    // A NaN would pass through clamp and then stay in amount_ for good, so such values leave the
    // old target in place.
    if (std::isfinite(amount)) target_ = std::clamp(amount, 0.0f, 1.0f);
}

float NoiseSynth::noise() {
    rng_ = rng_ * 1664525u + 1013904223u;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

void NoiseSynth::render(float* out, int frames) {
    const float glide = 1.0f - std::exp(-1.0f / (0.03f * rate_));
    constexpr int kRun = 32;
    for (int start = 0; start < frames; start += kRun) {
        const int end = std::min(frames, start + kRun);
        float centre, q, gain;
        if (kind_ == Kind::Wind) {
            // Gusts: the level wanders toward a new random target every fifth of a second.
            if (--gustCountdown_ <= 0) {
                gustTarget_ = 0.55f + 0.45f * (0.5f + 0.5f * noise());
                // Counted in runs, not samples: 0.2 * 48000 / 32 = 300 of them at 48000 Hz.
                gustCountdown_ = static_cast<int>(0.2f * rate_ / kRun);
            }
            gust_ += (gustTarget_ - gust_) * 0.02f;
            centre = 250.0f + 1400.0f * amount_ + 300.0f * gust_;
            q = 0.8f;
            gain = 1.6f * amount_ * gust_;
        } else {
            centre = 1700.0f + 500.0f * amount_;
            q = 4.0f;
            gain = 2.2f * amount_;
        }
        // Chamberlin's filter; its tuning holds while the centre is well below a sixth of the rate.
        const float f = 2.0f * std::sin(kPi * std::min(centre, rate_ / 6.0f) / rate_);
        const float damp = 1.0f / q;
        const float squealRate = (820.0f + 260.0f * amount_) / rate_;
        for (int i = start; i < end; ++i) {
            amount_ += (target_ - amount_) * glide;
            float x = noise();
            // The order matters: high needs the fresh low_, and band_ the fresh high.
            low_ += f * band_;
            float high = x - low_ - damp * band_;
            band_ += f * high;
            float y = band_ * gain;
            if (kind_ == Kind::Skid) {
                wobblePhase_ += 7.0f / rate_;
                wobblePhase_ -= std::floor(wobblePhase_);
                // The wobble bends the pitch by 4 % seven times a second: at amount 0.5, 950 Hz
                // sways between 912 and 988.
                squealPhase_ += squealRate * (1.0f + 0.04f * std::sin(kTwoPi * wobblePhase_));
                squealPhase_ -= std::floor(squealPhase_);
                y += 0.28f * amount_ * std::sin(kTwoPi * squealPhase_);
            }
            out[i] = std::clamp(y, -0.8f, 0.8f);
        }
    }
}

}  // namespace rp::audio
