#pragma once
// The game's one source of random choices. Every pick goes through here so that a headless
// run started with the same --seed makes the same choices, on any machine and standard
// library (std::uniform_int_distribution is not the same everywhere, so we do our own).
//
// Game thread only, like the rest of the game code.
#include <cstdint>

namespace rp::Random {

// Restarts the sequence. Before any call the generator is seeded with kDefaultSeed.
void seed(std::uint32_t s);
inline constexpr std::uint32_t kDefaultSeed = 1;

// A whole number from minInclusive up to but not including maxExclusive; minInclusive when
// the range is empty (max <= min).
int Range(int minInclusive, int maxExclusive);
// A number from min to max, both included (min when max <= min).
float Range(float minInclusive, float maxInclusive);
// A number in [0, 1).
float value();

}  // namespace rp::Random
