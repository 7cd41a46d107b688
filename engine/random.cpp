#include "engine/random.h"

namespace rp::Random {
namespace {

// PCG32 (O'Neill): small state, good statistics, and its output is fully defined here.
struct Pcg32 {
    std::uint64_t state = 0;
    std::uint64_t inc = 0;

    void seed(std::uint32_t s) {
        state = 0;
        inc = (std::uint64_t{s} << 1u) | 1u;
        next();
        state += 0x853c49e6748fea9bULL + s;
        next();
    }
    std::uint32_t next() {
        std::uint64_t old = state;
        state = old * 6364136223846793005ULL + inc;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

Pcg32& gen() {
    static Pcg32 g = [] {
        Pcg32 p;
        p.seed(kDefaultSeed);
        return p;
    }();
    return g;
}

// Uniform in [0, bound) without modulo bias: draws that fall in the uneven tail are redrawn.
std::uint32_t below(std::uint32_t bound) {
    std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        std::uint32_t r = gen().next();
        if (r >= threshold) return r % bound;
    }
}

}  // namespace

void seed(std::uint32_t s) { gen().seed(s); }

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The span is taken in unsigned arithmetic: INT_MIN..INT_MAX does not fit in an int.
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + below(span));
}

float value() {
    // 24 bits: every result is exactly representable and strictly below 1.
    return static_cast<float>(gen().next() >> 8) * (1.0f / 16777216.0f);
}

float Range(float minInclusive, float maxInclusive) {
    if (!(maxInclusive > minInclusive)) return minInclusive;
    // 24 bits over [0, 1] inclusive so that the top of the range can come up.
    float t = static_cast<float>(gen().next() >> 8) * (1.0f / 16777215.0f);
    float v = minInclusive + t * (maxInclusive - minInclusive);
    // Rounding may carry min + (max - min) just past max.
    return v > maxInclusive ? maxInclusive : v;
}

}  // namespace rp::Random
