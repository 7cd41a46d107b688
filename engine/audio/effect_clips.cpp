#include "engine/audio/effect_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace rp::audio {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// A clip under construction: everything is added into it at a time offset.
struct Clip {
    explicit Clip(int r) : rate(static_cast<float>(r)) {}
    float rate;
    std::vector<float> s;
    std::uint32_t rng = 0x9e3779b9u;

    float noise() {
        rng = rng * 1664525u + 1013904223u;
        return static_cast<float>(rng >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    float uniform() { return 0.5f + 0.5f * noise(); }
    size_t at(float seconds) const { return static_cast<size_t>(std::max(seconds, 0.0f) * rate); }
    void reach(size_t n) {
        if (s.size() < n) s.resize(n, 0.0f);
    }
    // A damped sine (one mode of a struck body), gliding from `f0` to `f1` Hz.
    void mode(float start, float f0, float f1, float decay, float gain, float seconds = 0.0f) {
        if (seconds <= 0.0f) seconds = std::min(6.0f / decay, 3.0f);
        size_t a = at(start), n = at(seconds);
        reach(a + n);
        float phase = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / rate;
            float f = f0 + (f1 - f0) * std::min(t / seconds * 4.0f, 1.0f);
            phase += kTwoPi * f / rate;
            float attack = std::min(1.0f, t / 0.0008f);
            s[a + i] += std::sin(phase) * std::exp(-t * decay) * attack * gain;
        }
    }
    // Noise through a one-pole low-pass whose cutoff glides from `c0` to `c1` Hz, minus its
    // own lower part below `high` Hz (0 for none), dying away at `decay` per second.
    void burst(float start, float seconds, float c0, float c1, float decay, float gain, float high = 0.0f) {
        size_t a = at(start), n = at(seconds);
        reach(a + n);
        float lp = 0.0f, hp = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            float t = static_cast<float>(i) / rate;
            float c = c0 + (c1 - c0) * (t / seconds);
            lp += (noise() - lp) * (1.0f - std::exp(-kTwoPi * c / rate));
            float y = lp;
            if (high > 0.0f) {
                hp += (lp - hp) * (1.0f - std::exp(-kTwoPi * high / rate));
                y = lp - hp;
            }
            s[a + i] += y * std::exp(-t * decay) * gain;
        }
    }
    std::vector<float> done(float peak) {
        float m = 0.0f;
        for (float v : s) m = std::max(m, std::fabs(v));
        if (m > 0.0f)
            for (float& v : s) v *= peak / m;
        // Ends at silence, so that the clip's end never clicks.
        size_t n = std::min(s.size(), static_cast<size_t>(rate / 200));
        for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
        return std::move(s);
    }
};

// Tyres and springs taking a landing: a deep drop in pitch, a knock of the forks.
std::vector<float> thump(Clip& c) {
    c.mode(0.0f, 95.0f, 42.0f, 11.0f, 1.0f, 0.45f);
    c.burst(0.0f, 0.12f, 900.0f, 200.0f, 35.0f, 0.9f);
    c.mode(0.012f, 310.0f, 290.0f, 45.0f, 0.25f);
    return c.done(0.9f);
}

// A crate giving way: a sharp crack, the boards' hollow knock, then splinters.
std::vector<float> smashWood(Clip& c) {
    c.burst(0.0f, 0.08f, 4000.0f, 1500.0f, 45.0f, 1.0f, 300.0f);
    for (auto [f, d, g] : {std::tuple{190.0f, 28.0f, 0.7f}, {430.0f, 40.0f, 0.5f}, {780.0f, 55.0f, 0.35f},
                           {1210.0f, 70.0f, 0.2f}})
        c.mode(0.0f, f, f * 0.97f, d, g);
    for (int k = 0; k < 5; ++k) c.burst(0.05f + 0.045f * k + 0.02f * c.uniform(), 0.04f, 3000.0f, 1200.0f, 80.0f, 0.45f, 500.0f);
    return c.done(0.85f);
}

// A box caving in: a dull thud and a papery crumple.
std::vector<float> smashCardboard(Clip& c) {
    c.mode(0.0f, 130.0f, 90.0f, 22.0f, 0.8f);
    c.burst(0.0f, 0.25f, 700.0f, 250.0f, 20.0f, 1.0f);
    c.burst(0.03f, 0.22f, 2500.0f, 1500.0f, 14.0f, 0.35f, 900.0f);
    return c.done(0.8f);
}

// A steel drum struck: partials that do not line up, ringing for a second.
std::vector<float> smashMetal(Clip& c) {
    c.burst(0.0f, 0.03f, 6000.0f, 3000.0f, 90.0f, 0.7f);
    for (auto [f, d, g] : {std::tuple{211.0f, 4.5f, 0.8f}, {487.0f, 5.5f, 0.55f}, {823.0f, 7.0f, 0.45f},
                           {1342.0f, 9.0f, 0.3f}, {1987.0f, 12.0f, 0.2f}, {2733.0f, 16.0f, 0.12f}})
        c.mode(0.0f, f, f * 0.995f, d, g);
    return c.done(0.8f);
}

// A bottle bursting: a bright crack and a shower of tinkling shards.
std::vector<float> smashGlass(Clip& c) {
    c.burst(0.0f, 0.06f, 9000.0f, 5000.0f, 60.0f, 1.0f, 2000.0f);
    for (int k = 0; k < 22; ++k) {
        float t = 0.01f + 0.35f * c.uniform() * c.uniform();
        float f = 2200.0f + 4500.0f * c.uniform();
        c.mode(t, f, f, 45.0f + 60.0f * c.uniform(), 0.15f + 0.2f * c.uniform(), 0.12f);
    }
    return c.done(0.75f);
}

// A ball kicked away: a hollow boing.
std::vector<float> smashRubber(Clip& c) {
    c.mode(0.0f, 210.0f, 160.0f, 14.0f, 1.0f, 0.4f);
    c.mode(0.0f, 520.0f, 470.0f, 30.0f, 0.3f);
    c.burst(0.0f, 0.02f, 2500.0f, 800.0f, 120.0f, 0.6f);
    return c.done(0.75f);
}

// A block knocked over: a heavy thud and grit.
std::vector<float> smashStone(Clip& c) {
    c.mode(0.0f, 110.0f, 70.0f, 18.0f, 0.9f);
    c.burst(0.0f, 0.15f, 1200.0f, 400.0f, 25.0f, 1.0f);
    for (int k = 0; k < 12; ++k) c.burst(0.02f + 0.25f * c.uniform(), 0.012f, 5000.0f, 3000.0f, 200.0f, 0.3f, 1500.0f);
    return c.done(0.85f);
}

// A crack of the shell and a wet splat.
std::vector<float> smashEgg(Clip& c) {
    c.burst(0.0f, 0.015f, 8000.0f, 6000.0f, 200.0f, 0.8f, 2500.0f);
    for (int k = 0; k < 8; ++k) c.burst(0.01f + 0.02f * k, 0.05f, 1500.0f, 500.0f, 45.0f, 0.6f * (1.0f - 0.1f * k), 200.0f);
    return c.done(0.7f);
}

// A plastic cone or bottle knocked: a hollow, quickly dying knock.
std::vector<float> smashPlastic(Clip& c) {
    c.mode(0.0f, 620.0f, 560.0f, 35.0f, 0.8f);
    c.mode(0.0f, 1130.0f, 1080.0f, 45.0f, 0.45f);
    c.burst(0.0f, 0.03f, 3000.0f, 1500.0f, 90.0f, 0.5f);
    return c.done(0.7f);
}

// Steel dragged on the road: a harsh hiss that crackles.
std::vector<float> scrape(Clip& c) {
    size_t a = c.s.size();
    c.burst(0.0f, 0.45f, 5000.0f, 3500.0f, 4.0f, 1.0f, 1800.0f);
    for (size_t i = a; i < c.s.size(); ++i) c.s[i] *= 0.6f + 0.4f * std::fabs(c.noise());
    c.mode(0.0f, 2900.0f, 2600.0f, 6.0f, 0.08f, 0.45f);
    return c.done(0.6f);
}

// Into the sea: a boom, a rush of water that dulls as it falls back, then bubbles.
std::vector<float> splash(Clip& c) {
    c.mode(0.0f, 70.0f, 40.0f, 7.0f, 0.8f, 0.6f);
    c.burst(0.0f, 1.1f, 6000.0f, 600.0f, 3.0f, 1.0f, 150.0f);
    for (int k = 0; k < 18; ++k) {
        float t = 0.15f + 0.8f * c.uniform();
        float f = 350.0f + 700.0f * c.uniform();
        c.mode(t, f, f * 1.8f, 40.0f, 0.12f, 0.06f);
    }
    return c.done(0.85f);
}

// By name, as effectClipNames() lists them.
using ClipMaker = std::vector<float> (*)(Clip&);
const std::pair<const char*, ClipMaker> kClipMakers[] = {
    {"thump", thump},           {"smashWood", smashWood},   {"smashCardboard", smashCardboard},
    {"smashMetal", smashMetal}, {"smashGlass", smashGlass}, {"smashRubber", smashRubber},
    {"smashStone", smashStone}, {"smashEgg", smashEgg},     {"smashPlastic", smashPlastic},
    {"scrape", scrape},         {"splash", splash}};

}  // namespace

const std::vector<std::string>& effectClipNames() {
    static const std::vector<std::string> names{"thump",      "smashWood",  "smashCardboard", "smashMetal",
                                                "smashGlass", "smashRubber", "smashStone",    "smashEgg",
                                                "smashPlastic", "scrape",    "splash"};
    return names;
}

std::vector<float> synthesizeEffectClip(const std::string& name, int sampleRate) {
    if (sampleRate <= 0) return {};
    Clip c(sampleRate);
    for (const auto& [clipName, make] : kClipMakers)
        if (name == clipName) return make(c);
    return {};
}

}  // namespace rp::audio
