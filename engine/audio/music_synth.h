#pragma once
// Plays a Song in a loop as stereo samples: a small polyphonic synthesiser (oscillators with
// an envelope and a low-pass each, drums from noise and falling sines) and a ping-pong echo.
// render() runs on the sound device's thread; the song is fixed for the synth's life.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/song.h"

namespace rp::audio {

class MusicSynth {
public:
    MusicSynth(std::shared_ptr<const Song> song, int sampleRate);

    // Adds `frames` stereo frames (left, right interleaved) to `out`, times `gain`.
    void render(float* out, int frames, float gain = 1.0f);
    // Beats played since the start, loops included (tests).
    double beatsPlayed() const;
    const Song& song() const { return *song_; }

private:
    struct Voice {
        bool on = false;
        const Instrument* ins = nullptr;
        float freq = 440.0f;
        double phase = 0.0, phase2 = 0.0;
        float level = 0.0f;     // envelope
        int stage = 0;          // 0 attack, 1 decay, 2 sustain, 3 release
        long age = 0;           // samples since the note began
        long holdFor = 0;       // samples until the release
        float velocity = 1.0f;
        float lowpass = 0.0f;
        float drumPitch = 0.0f;  // a drum's falling sine
        std::uint32_t rng = 1;
        float panL = 0.7f, panR = 0.7f;
    };
    void start(const SongNote& n);
    // The voice's next sample; a voice whose sound has ended turns itself off.
    float voiceSample(Voice& v);
    float drumSample(Voice& v, float t);
    bool advanceEnvelope(Voice& v);
    float oscillator(Voice& v, double& ph, double step);

    std::shared_ptr<const Song> song_;
    float rate_;
    double samplesPerBeat_;
    long loopSamples_;
    long position_ = 0;  // within the loop
    long loops_ = 0;
    size_t next_ = 0;    // the next note to start
    std::vector<long> noteStart_;
    std::vector<Voice> voices_;
    std::vector<float> echo_;  // stereo ring buffer
    size_t echoAt_ = 0, echoLength_ = 0;
    std::uint32_t seed_ = 1;
};

}  // namespace rp::audio
