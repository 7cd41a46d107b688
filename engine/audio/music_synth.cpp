/*
 * Turns a Song's list of notes into looping stereo sound, one sample at a time. The constructor
 * converts each note's beat to a sample index; render() compares these with its place in the loop,
 * start() claims a voice for each note that is due, and voiceSample() makes it either a drum or an
 * oscillator shaped by envelope and low-pass. The sum goes through the echo and a soft limit. One
 * cursor walks the notes forward, so they must be in order of beat: a later note listed first
 * holds back those behind it.
 */
#include "engine/audio/music_synth.h"

#include <algorithm>
#include <cmath>

namespace rp::audio {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr size_t kVoices = 40;

float midiToHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

// Smooths the jump of a saw or square edge over one sample (polyBLEP): far less aliasing
// hiss on high notes for the price of two comparisons.
float blep(double t, double dt) {
    // Just after the wrap the correction climbs from -1 to 0, just before it from 0 to 1. A saw at
    // phase 0 is thus -1 - (-1) = 0, halfway down its jump.
    if (t < dt) {
        double x = t / dt;
        return static_cast<float>(x + x - x * x - 1.0);
    }
    if (t > 1.0 - dt) {
        double x = (t - 1.0) / dt;
        return static_cast<float>(x * x + x + x + 1.0);
    }
    return 0.0f;
}

bool isDrum(Wave w) { return w == Wave::Kick || w == Wave::Snare || w == Wave::Hat || w == Wave::Clap || w == Wave::Tom; }

}  // namespace

MusicSynth::MusicSynth(std::shared_ptr<const Song> song, int sampleRate)
    : song_(std::move(song)), rate_(static_cast<float>(std::max(sampleRate, 8000))) {
    // At 48000 Hz and a tempo of 120 a beat is 24000 samples. The song must not be null; the floor
    // of 1 keeps a zero tempo from dividing by zero.
    samplesPerBeat_ = rate_ * 60.0 / std::max(song_->tempo, 1.0f);
    loopSamples_ = std::max(1L, static_cast<long>(std::llround(song_->lengthBeats * samplesPerBeat_)));
    // Positions run from 0 to loopSamples_ - 1, so a note that starts at or past the loop's end is
    // never played.
    for (const SongNote& n : song_->notes) noteStart_.push_back(static_cast<long>(std::llround(n.beat * samplesPerBeat_)));
    voices_.resize(kVoices);
    if (song_->echoBeats > 0.0f && song_->echoMix > 0.0f) {
        echoLength_ = static_cast<size_t>(std::max(1.0, song_->echoBeats * samplesPerBeat_));
        // Two floats per frame. An echo_ left empty is what tells render() to skip the echo.
        echo_.assign(echoLength_ * 2, 0.0f);
    }
}

double MusicSynth::beatsPlayed() const {
    return (static_cast<double>(loops_) * loopSamples_ + position_) / samplesPerBeat_;
}

void MusicSynth::start(const SongNote& n) {
    if (n.instrument < 0 || static_cast<size_t>(n.instrument) >= song_->instruments.size()) return;
    // A free voice, else the quietest one gives way.
    Voice* v = &voices_[0];
    for (Voice& c : voices_) {
        if (!c.on) {
            v = &c;
            break;
        }
        if (c.level * c.velocity < v->level * v->velocity) v = &c;
    }
    const Instrument& ins = song_->instruments[static_cast<size_t>(n.instrument)];
    *v = Voice{};
    v->on = true;
    v->ins = &ins;
    v->freq = midiToHz(n.pitch);
    v->velocity = n.velocity;
    // At least one sample, so that a note of no length still gets a step of attack before its
    // release.
    v->holdFor = std::max(1L, static_cast<long>(n.length * samplesPerBeat_));
    // Each note draws its own noise seed, so drums struck together do not hiss in step.
    v->rng = (seed_ = seed_ * 747796405u + 2891336453u) | 1u;
    // Pan -1 gives 0 (left only), 0 gives π/4 (about 0.707 on both sides), 1 gives π/2 (right
    // only).
    float p = (ins.pan + 1.0f) * 0.25f * kTwoPi * 0.5f;  // equal power, 0 to π/2
    v->panL = std::cos(p);
    v->panR = std::sin(p);
    if (ins.wave == Wave::Kick) v->drumPitch = 160.0f;
    if (ins.wave == Wave::Tom) v->drumPitch = v->freq * 1.6f;
}

namespace {

// The voice's own noise, -1 to 1.
float whiteNoise(std::uint32_t& rng) {
    // The upper 24 bits become -1 to just under 1; the low bits of such a generator are its least
    // random.
    rng = rng * 1664525u + 1013904223u;
    return static_cast<float>(rng >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

}  // namespace

// Drums are one-shot envelopes of their own; the note's length does not matter.
float MusicSynth::drumSample(Voice& v, float t) {
    const Instrument& ins = *v.ins;
    auto white = [&v] { return whiteNoise(v.rng); };
    float s = 0.0f;
    switch (ins.wave) {
        case Wave::Kick: {
            // Closes 0.07 % of the gap to 45 Hz per sample: about half of it is left after 1000
            // samples.
            v.drumPitch = 45.0f + (v.drumPitch - 45.0f) * 0.9993f;
            v.phase += v.drumPitch / rate_;
            s = std::sin(kTwoPi * static_cast<float>(v.phase)) * std::exp(-t * 9.0f) +
                white() * std::exp(-t * 300.0f) * 0.3f;
            // By now the sine's envelope is down to exp(-4.5), about 1 %, so the cut is hardly
            // heard and the voice is free again.
            if (t > 0.5f) v.on = false;
            break;
        }
        case Wave::Tom: {
            v.drumPitch = v.freq + (v.drumPitch - v.freq) * 0.9995f;
            v.phase += v.drumPitch / rate_;
            s = std::sin(kTwoPi * static_cast<float>(v.phase)) * std::exp(-t * 10.0f);
            if (t > 0.45f) v.on = false;
            break;
        }
        case Wave::Snare: {
            v.phase += 185.0f / rate_;
            s = std::sin(kTwoPi * static_cast<float>(v.phase)) * std::exp(-t * 30.0f) * 0.6f +
                white() * std::exp(-t * 18.0f) * 0.8f;
            if (t > 0.3f) v.on = false;
            break;
        }
        case Wave::Clap: {
            // Three quick slaps then a tail.
            float burst = std::fmod(t, 0.011f) < 0.004f && t < 0.033f ? 1.0f : 0.0f;
            // Slaps of 4 ms begin at 0, 11 and 22 ms over a tail held to 0.3 of its level; from 33
            // ms it has its full level.
            s = white() * (burst * 0.9f + std::exp(-t * 22.0f) * 0.6f * (t >= 0.033f ? 1.0f : 0.3f));
            if (t > 0.3f) v.on = false;
            break;
        }
        default: {  // hat: high noise, open when the note is long
            float x = white();
            v.lowpass += (x - v.lowpass) * 0.6f;
            // Here the length does count: at a tempo of 120, a note held for more than 0.2 s rings
            // open.
            float decay = v.holdFor > samplesPerBeat_ * 0.4 ? 9.0f : 45.0f;
            s = (x - v.lowpass) * std::exp(-t * decay);
            if (t > 0.5f) v.on = false;
            break;
        }
    }
    // voiceSample() returns before its own count for drums, so their age moves on here.
    ++v.age;
    return s * ins.volume * v.velocity;
}

// Attack, decay, sustain while the note is held, release after: false once the voice has
// fallen silent (it is then off).
bool MusicSynth::advanceEnvelope(Voice& v) {
    const Instrument& ins = *v.ins;
    // Checked before the stages, so a short note is released from whatever level it has reached,
    // without a jump.
    if (v.stage < 3 && v.age >= v.holdFor) v.stage = 3;
    switch (v.stage) {
        case 0:
            // The floor of 1 makes an attack of zero seconds reach full level in one sample
            // instead of dividing by zero.
            v.level += 1.0f / std::max(ins.attack * rate_, 1.0f);
            if (v.level >= 1.0f) {
                v.level = 1.0f;
                v.stage = 1;
            }
            break;
        case 1:
            v.level -= (1.0f - ins.sustain) / std::max(ins.decay * rate_, 1.0f);
            if (v.level <= ins.sustain) {
                v.level = ins.sustain;
                v.stage = 2;
            }
            break;
        case 2: break;
        default:
            v.level -= 1.0f / std::max(ins.release * rate_, 1.0f);
            if (v.level <= 0.0f) {
                v.on = false;
                return false;
            }
    }
    // With no sustain the note is over once it has decayed; its voice is freed without waiting for
    // holdFor.
    if (v.stage == 2 && ins.sustain <= 0.0f) {
        v.on = false;
        return false;
    }
    return true;
}

// One step of the voice's oscillator at phase `ph`, which moves on by `step` (a cycle is 1).
float MusicSynth::oscillator(Voice& v, double& ph, double step) {
    const Instrument& ins = *v.ins;
    float out = 0.0f;
    float p = static_cast<float>(ph);
    switch (ins.wave) {
        case Wave::Sine: out = std::sin(kTwoPi * p); break;
        case Wave::Triangle: out = 4.0f * std::abs(p - 0.5f) - 1.0f; break;
        case Wave::Saw: out = 2.0f * p - 1.0f - blep(ph, step); break;
        case Wave::Square:
        case Wave::Pulse: {
            double duty = ins.wave == Wave::Square ? 0.5 : 0.25;
            // Two edges, two corrections: the second shifts the phase so that the fall at `duty`
            // lands on 0, as 0.25 + 1 - 0.25 wraps to 0.
            out = (ph < duty ? 1.0f : -1.0f) + blep(ph, step) - blep(std::fmod(ph + 1.0 - duty, 1.0), step);
            break;
        }
        default: out = whiteNoise(v.rng); break;
    }
    ph += step;
    if (ph >= 1.0) ph -= 1.0;
    return out;
}

float MusicSynth::voiceSample(Voice& v) {
    const Instrument& ins = *v.ins;
    const float t = static_cast<float>(v.age) / rate_;
    if (isDrum(ins.wave)) return drumSample(v, t);
    if (!advanceEnvelope(v)) return 0.0f;

    float f = v.freq;
    // Depth is in cents, 1200 to the octave, and grows over the first half second: 20 cents swing
    // only 10 at 0.25 s.
    if (ins.vibrato > 0.0f) f *= std::exp2(ins.vibrato / 1200.0f * std::sin(kTwoPi * 5.5f * t) * std::min(t * 2.0f, 1.0f));
    const double dt = f / rate_;
    float s = oscillator(v, v.phase, dt);
    // The second oscillator needs its own phase to drift against the first; halving the sum keeps
    // the level.
    if (ins.detune != 0.0f) s = 0.5f * (s + oscillator(v, v.phase2, dt * std::exp2(ins.detune / 1200.0f)));
    float a = 1.0f - std::exp(-kTwoPi * std::min(ins.cutoff, rate_ * 0.45f) / rate_);
    v.lowpass += (s - v.lowpass) * a;
    ++v.age;
    return v.lowpass * v.level * ins.volume * v.velocity;
}

void MusicSynth::render(float* out, int frames, float gain) {
    const auto& notes = song_->notes;
    for (int i = 0; i < frames; ++i) {
        while (next_ < notes.size() && noteStart_[next_] <= position_) start(notes[next_++]);
        float l = 0.0f, r = 0.0f;
        for (Voice& v : voices_) {
            if (!v.on) continue;
            float s = voiceSample(v);
            l += s * v.panL;
            r += s * v.panR;
        }
        if (!echo_.empty()) {
            // Ping-pong: each side's echo comes back on the other side.
            float el = echo_[echoAt_ * 2], er = echo_[echoAt_ * 2 + 1];
            // The slot is read before it is overwritten, so it holds the frame from echoLength_
            // frames ago. The dry sound is stored before the echo is mixed in, which leaves
            // echoFeedback alone to set how repeats die away.
            echo_[echoAt_ * 2] = r + er * song_->echoFeedback;
            echo_[echoAt_ * 2 + 1] = l + el * song_->echoFeedback;
            echoAt_ = (echoAt_ + 1) % echoLength_;
            l += el * song_->echoMix;
            r += er * song_->echoMix;
        }
        // Soft limit: a chord that stacks up never wraps round.
        out[i * 2] += std::tanh(l) * gain;
        out[i * 2 + 1] += std::tanh(r) * gain;
        // Only the note cursor rewinds: sounding voices and the echo carry on, so tails ring
        // across the join.
        if (++position_ >= loopSamples_) {
            position_ = 0;
            next_ = 0;
            ++loops_;
        }
    }
}

}  // namespace rp::audio
