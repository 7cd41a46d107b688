#pragma once
// The sounds of the ride, made once at start-up as mono clips in [-1, 1]: a landing thump,
// smashes by what was hit (wood, cardboard, metal, glass, rubber, stone, egg, plastic),
// a scrape of metal on the road and a splash into the sea.
#include <string>
#include <vector>

namespace rp::audio {

// The clip names this file makes.
const std::vector<std::string>& effectClipNames();
// Empty for a name not in effectClipNames().
std::vector<float> synthesizeEffectClip(const std::string& name, int sampleRate);

}  // namespace rp::audio
