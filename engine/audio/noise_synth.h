#pragma once
// Sounds of air and rubber, made as they play: the wind a rider hears at speed (a broad
// rush that rises in pitch and gusts) and a tyre skidding (a narrow hiss with a wavering
// squeal). One control, `amount` from 0 to 1, sets how hard it blows or slides; at 0 it is
// silent. render() runs on the sound device's thread.
#include <cstdint>

namespace rp::audio {

class NoiseSynth {
public:
    enum class Kind { Wind, Skid };
    NoiseSynth(Kind kind, int sampleRate, std::uint32_t seed = 1);

    void setAmount(float amount);
    // Writes `frames` mono samples in about [-0.8, 0.8].
    void render(float* out, int frames);
    Kind kind() const { return kind_; }

private:
    float noise();

    Kind kind_;
    float rate_;
    float target_ = 0.0f, amount_ = 0.0f;
    // A state-variable band-pass filter over white noise.
    float low_ = 0.0f, band_ = 0.0f;
    float gust_ = 0.0f, gustTarget_ = 0.0f;
    int gustCountdown_ = 0;
    float squealPhase_ = 0.0f, wobblePhase_ = 0.0f;
    std::uint32_t rng_;
};

}  // namespace rp::audio
