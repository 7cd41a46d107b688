/*
 * Paints the built-in surface textures procedurally, colour and normal map together, from a name
 * and a seed. Small noise helpers (a lattice hash, gradient noise, its octave sum, a cell pattern)
 * feed one painter function per surface, which maps a point (u, v) and a seed to a colour and a
 * height. A table built on first use ties names to painters, sizes and bump strengths, and the
 * name queries read that same table. generateTexture runs the painter once per texel, keeps the
 * heights as floats, then derives the normals from the differences between neighbouring heights.
 * Apart from tables that stay constant once built there is no shared state, so the result depends
 * on name and seed alone.
 */
#include "backends/render/texture_generator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/glm.hpp>

namespace rp::render {
namespace {

using glm::vec3;
constexpr float kTwoPi = 6.28318530718f;

// Mixes a lattice point and a seed into 32 bits. All arithmetic is unsigned, so overflow and
// negative coordinates simply wrap. Callers pass coordinates already wrapped to the lattice, which
// is what makes opposite edges of a texture agree.
std::uint32_t hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    return h;
}
// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1. Dividing all 32 bits could round up to 1.
float unitHash(int x, int y, std::uint32_t seed) { return static_cast<float>(hash(x, y, seed) >> 8) / 16777216.0f; }
// Remainder that stays in 0 to n - 1 for negative i too: wrap(-1, 256) is 255, where plain % gives
// -1. n must be positive.
int wrap(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}
// Blend weight whose slope and curvature are both zero at 0 and 1, so neighbouring noise cells
// join without a crease that the normal map would show. fade(0.5) is 0.5.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Gradient noise over `cells` lattice cells across the texture, wrapping at its edges so
// the texture tiles; about -0.7 to 0.7.
float gradient(float u, float v, int cells, std::uint32_t seed) {
    float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    // The fractions come from the unwrapped cell; only the corner indices used for hashing are
    // wrapped below.
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // Directions from a table: a sine and cosine per corner would cost most of the time.
    static const auto directions = [] {
        std::array<glm::vec2, 64> d{};
        for (size_t i = 0; i < d.size(); ++i) {
            float a = kTwoPi * static_cast<float>(i) / static_cast<float>(d.size());
            d[i] = {std::cos(a), std::sin(a)};
        }
        return d;
    }();
    auto dot = [&](int cx, int cy, float dx, float dy) {
        // The top 6 bits of the hash give 0 to 63, one index for each of the 64 directions.
        // Changing the table's size means changing this shift.
        const glm::vec2& g = directions[hash(cx, cy, seed) >> 26];
        return g.x * dx + g.y * dy;
    };
    int x0 = wrap(ix, cells), y0 = wrap(iy, cells);
    // The far corner of the last cell is the first one again: with 4 cells, x0 = 3 gives x1 = 0.
    // That shared corner closes the tile.
    int x1 = x0 + 1 == cells ? 0 : x0 + 1, y1 = y0 + 1 == cells ? 0 : y0 + 1;
    float n00 = dot(x0, y0, fx, fy), n10 = dot(x1, y0, fx - 1, fy);
    float n01 = dot(x0, y1, fx, fy - 1), n11 = dot(x1, y1, fx - 1, fy - 1);
    float sx = fade(fx), sy = fade(fy);
    return glm::mix(glm::mix(n00, n10, sx), glm::mix(n01, n11, sx), sy);
}

// Octaves of gradient noise, each twice as fine, in about 0 to 1.
float fbm(float u, float v, int cells, int octaves, std::uint32_t seed, float gain = 0.5f) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Doubling a whole number of cells keeps it whole, so each octave still tiles: 4 cells and
        // 4 octaves give 4, 8, 16 and 32. The seed step keeps the octaves from repeating one
        // another's pattern.
        sum += amp * gradient(u, v, cells << o, seed + static_cast<std::uint32_t>(o) * 101u);
        norm += amp;
        amp *= gain;
    }
    // Dividing by the summed amplitudes (1.75 for three octaves at gain 0.5) keeps the range the
    // same for any octave count, so thresholds in the painters need not change with it. At least
    // one octave is needed, or this divides zero by zero.
    return std::clamp(0.5f + sum / norm, 0.0f, 1.0f);
}

// Distances to the nearest and second-nearest of one random point per cell (cells across
// the texture, wrapping), in cell widths.
glm::vec2 cellular(float u, float v, int cells, std::uint32_t seed) {
    float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    // Start values larger than any distance within the three by three block of cells, which stays
    // below 3.
    float f1 = 9.0f, f2 = 9.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int cx = ix + dx, cy = iy + dy;
            // The point is placed by the unwrapped cell but drawn by the wrapped one: with 6
            // cells, cell -1 lies left of cell 0 yet holds the same point as cell 5, so the
            // pattern continues over the edge.
            float px = static_cast<float>(cx) + unitHash(wrap(cx, cells), wrap(cy, cells), seed);
            float py = static_cast<float>(cy) + unitHash(wrap(cx, cells), wrap(cy, cells), seed ^ 0x5bd1e995u);
            float d = std::hypot(px - x, py - y);
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    // The two distances are equal on the border between two cells, so painters take y - x near 0
    // as a crack line.
    return {f1, f2};
}

// 1 between `from` and `to`, 0 outside, with each edge blended over `soft` to either side and
// passing 0.5 exactly at the limit. `soft` must be above 0, since smoothstep is undefined when its
// two edges meet.
float band(float x, float from, float to, float soft) {
    return glm::smoothstep(from - soft, from + soft, x) * (1.0f - glm::smoothstep(to - soft, to + soft, x));
}

// One texel: its colour (0 to 1, as seen on screen) and the height of its relief (0 to 1).
struct Texel {
    vec3 color{1.0f};
    // Only differences between neighbouring heights reach the normal map, so a constant offset
    // changes nothing and a painter may stray a little outside 0 to 1.
    float height = 0.5f;
};
using Painter = Texel (*)(float u, float v, std::uint32_t seed);

struct Recipe {
    // Texels along each side. The table uses powers of two, which lets TextureCache::make build
    // the mipmaps itself instead of calling glGenerateMipmap.
    int size = 256;
    float bump = 2.0f;  // how steep the relief looks
    Painter paint;
};

vec3 rgb(float r, float g, float b) { return {r, g, b}; }

// Each noise layer takes its own offset from the seed; two layers of the same scale with the same
// offset would line up. A crack is where the two nearest cell points are almost equally far: a
// difference of 0.0175, half of 0.035, gives a crack of 0.5.
Texel asphalt(float u, float v, std::uint32_t s) {
    float grit = fbm(u, v, 64, 2, s);
    float stain = fbm(u, v, 4, 4, s + 7);
    glm::vec2 c = cellular(u, v, 6, s + 3);
    float crack = 1.0f - glm::smoothstep(0.0f, 0.035f, c.y - c.x);
    crack *= glm::smoothstep(0.45f, 0.65f, fbm(u, v, 3, 2, s + 9));  // cracks in some places only
    float speck = grit > 0.72f ? 0.12f : (grit < 0.3f ? -0.06f : 0.0f);
    float g = 0.25f + 0.06f * (stain - 0.5f) + speck - 0.1f * crack;
    Texel t;
    t.color = rgb(g, g, g * 1.04f);
    t.height = 0.5f + 0.35f * (grit - 0.5f) - 0.35f * crack;
    return t;
}

Texel road(float u, float v, std::uint32_t s) {
    Texel t = asphalt(u, v, s);
    // Darker and smoother where the wheels run.
    float track = band(u, 0.22f, 0.36f, 0.06f) + band(u, 0.64f, 0.78f, 0.06f);
    // The two wheel bands never overlap, even with their soft edges, so their sum stays within 1
    // and the darkening within 12 percent.
    t.color *= 1.0f - 0.12f * track;
    float wear = fbm(u, v, 16, 3, s + 21);
    // The edge lines and the centre dash lie apart in u, so the sum stays within 1 and the mix
    // below cannot overshoot the paint colour. The dash fills v from 0 to 0.55 and the rest of v
    // is its gap.
    float paint = band(u, 0.035f, 0.065f, 0.004f) + band(u, 0.935f, 0.965f, 0.004f) +
                  band(u, 0.49f, 0.51f, 0.004f) * band(v, 0.0f, 0.55f, 0.01f);
    paint *= glm::smoothstep(0.25f, 0.4f, wear);  // worn through here and there
    t.color = glm::mix(t.color, rgb(0.92f, 0.92f, 0.88f), paint);
    t.height += 0.15f * paint;
    return t;
}

Texel kerb(float u, float v, std::uint32_t s) {
    // Red and white as a two by two checker: laid by the world, a kerb's top and its sides
    // each see one column (or row) of it, alternating along the kerb.
    bool red = (u < 0.5f) != (v < 0.5f);
    // Position within one block, 0 to 1 each way, since there are two blocks across and two along.
    float along = std::fmod(v * 2.0f, 1.0f), across = std::fmod(u * 2.0f, 1.0f);
    float dirt = fbm(u, v, 8, 4, s);
    vec3 base = red ? rgb(0.78f, 0.12f, 0.1f) : rgb(0.93f, 0.93f, 0.9f);
    Texel t;
    t.color = base * (0.85f + 0.2f * dirt);
    // A groove between the blocks, either way.
    float groove = std::max(1.0f - band(along, 0.02f, 0.98f, 0.01f), 1.0f - band(across, 0.02f, 0.98f, 0.01f));
    t.color *= 1.0f - 0.4f * groove;
    t.height = 0.6f - 0.3f * groove + 0.05f * (dirt - 0.5f);
    return t;
}

Texel sand(float u, float v, std::uint32_t s) {
    float warp = fbm(u, v, 4, 3, s + 5);
    // 18 whole waves over v, so the ripples meet at the edge; a fraction would leave a step there.
    // The warp shifts the phase by up to three waves, which bends the crests.
    float ripple = 0.5f + 0.5f * std::sin((v * 18.0f + warp * 3.0f) * kTwoPi);
    float grain = fbm(u, v, 128, 1, s);
    float patch = fbm(u, v, 3, 4, s + 11);
    Texel t;
    t.color = rgb(0.86f, 0.74f, 0.52f) * (0.9f + 0.12f * patch + 0.08f * (grain - 0.5f)) * (0.96f + 0.06f * ripple);
    t.height = 0.35f * ripple + 0.3f * grain + 0.35f * warp;
    return t;
}

Texel grass(float u, float v, std::uint32_t s) {
    float blades = fbm(u, v, 96, 2, s);
    float patch = fbm(u, v, 4, 4, s + 3);
    // Patches below 0.55 stay green and those above 0.75 are fully dry, but even then only 70
    // percent of the straw colour is mixed in.
    float dry = glm::smoothstep(0.55f, 0.75f, patch);
    Texel t;
    vec3 green = rgb(0.27f, 0.5f, 0.2f) * (0.75f + 0.5f * blades);
    vec3 straw = rgb(0.62f, 0.58f, 0.3f) * (0.8f + 0.35f * blades);
    t.color = glm::mix(green, straw, dry * 0.7f);
    t.height = blades;
    return t;
}

Texel rock(float u, float v, std::uint32_t s) {
    float strata = 0.5f + 0.5f * std::sin((v * 7.0f + 0.6f * fbm(u, v, 3, 3, s)) * kTwoPi);
    float rough = fbm(u, v, 8, 5, s + 1);
    // Cracks wander: the cells are looked up through a warp, and some edges stay closed.
    float wu = u + 0.06f * (fbm(u, v, 4, 3, s + 6) - 0.5f), wv = v + 0.06f * (fbm(u, v, 4, 3, s + 7) - 0.5f);
    // The warp moves the lookup by up to 0.03 either way, so it can leave 0 to 1; taking off the
    // floor brings it back, for example 1.01 to 0.01.
    glm::vec2 c = cellular(wu - std::floor(wu), wv - std::floor(wv), 4, s + 2);
    float crack = (1.0f - glm::smoothstep(0.0f, 0.03f, c.y - c.x)) * glm::smoothstep(0.4f, 0.55f, fbm(u, v, 6, 2, s + 8));
    float lichen = glm::smoothstep(0.68f, 0.75f, fbm(u, v, 10, 3, s + 4));
    Texel t;
    vec3 base = glm::mix(rgb(0.5f, 0.47f, 0.43f), rgb(0.62f, 0.55f, 0.46f), strata);
    t.color = base * (0.7f + 0.5f * rough) * (1.0f - 0.45f * crack);
    // Mixed in after the cracks have darkened the colour, so lichen grows over them, covering at
    // most half.
    t.color = glm::mix(t.color, rgb(0.55f, 0.6f, 0.35f), lichen * 0.5f);
    t.height = 0.6f * rough + 0.2f * strata - 0.4f * crack + 0.2f;
    return t;
}

// Layered sandstone for cliffs and mesas: light bands of uneven thickness up v that wander a
// little, weathered, with the odd darker seam; light, so the rock's own colour paints it.
Texel sandstone(float u, float v, std::uint32_t s) {
    float warp = 0.05f * (fbm(u, v, 3, 3, s) - 0.5f);
    // Holding u at 0 makes the noise a function of height alone, which gives level bands; the
    // small warp, which does vary with u, is what makes them wander.
    float layer = fbm(0.0f, v + warp, 9, 3, s + 1);  // bands: noise along v alone
    // Five seams per texture, without warp at v = 0.1, 0.3, 0.5, 0.7 and 0.9. The warp can make v
    // slightly negative and fmod would then return a negative fraction; adding 10 keeps the
    // argument positive without moving the seams.
    float seam = 1.0f - glm::smoothstep(0.0f, 0.06f, std::abs(std::fmod((v + warp) * 5.0f + 10.0f, 1.0f) - 0.5f));
    float weather = fbm(u, v, 12, 4, s + 2);
    Texel t;
    float g = (0.78f + 0.2f * layer) * (0.86f + 0.14f * weather) * (1.0f - 0.22f * seam);
    t.color = rgb(g, g * 0.97f, g * 0.93f);
    t.height = 0.45f * layer + 0.35f * weather - 0.3f * seam + 0.25f;
    return t;
}

// Wood grain along v: long streaks with the odd knot.
float grain(float u, float v, std::uint32_t s) {
    float warp = fbm(u, v, 6, 3, s);
    float streak = 0.5f + 0.5f * std::sin((u * 40.0f + warp * 4.0f) * kTwoPi);
    // Sampling u eight times faster than v stretches the noise into fibres along v. Callers turn
    // the grain by swapping the arguments.
    return 0.6f * streak + 0.4f * fbm(u * 8.0f, v, 8, 2, s + 3);
}

Texel planks(float u, float v, std::uint32_t s) {
    const int boards = 4;
    float x = u * boards;
    // Gives 0 to 3, because generateTexture samples texel centres and u stays below 1.
    int board = static_cast<int>(x);
    float across = x - static_cast<float>(board);
    float shade = 0.85f + 0.25f * unitHash(board, 0, s);
    // Each board has its own end joint somewhere along v.
    float joint = std::fmod(v + unitHash(board, 1, s), 1.0f);
    // Wood is where both bands are 1; leaving either one opens a gap, along the board's side or at
    // its end.
    float gap = 1.0f - band(across, 0.03f, 0.97f, 0.015f) * band(joint, 0.01f, 0.99f, 0.005f);
    // The board number shifts the seed, so the grain breaks off at each gap instead of running
    // across neighbouring boards.
    float g = grain(u, v, s + static_cast<std::uint32_t>(board));
    Texel t;
    t.color = rgb(0.56f, 0.39f, 0.22f) * shade * (0.8f + 0.3f * g) * (1.0f - 0.75f * gap);
    t.height = 0.7f + 0.1f * g - 0.6f * gap;
    return t;
}

Texel crate(float u, float v, std::uint32_t s) {
    const float frame = 0.13f;
    bool border = u < frame || u > 1.0f - frame || v < frame || v > 1.0f - frame;
    // The brace runs corner to corner inside the frame.
    float brace = std::abs(u - v) < 0.085f && !border ? 1.0f : 0.0f;
    // The frame swaps u and v to turn its grain. Inside, each quarter of v starts at its own
    // offset, so the four boards differ: v = 0.6 is in board 2 and samples at 0.15 + 0.62 = 0.77.
    float g = border ? grain(v, u, s + 5) : grain(u, v * 0.25f + std::floor(v * 4.0f) * 0.31f, s);
    // Inside: four boards across v, with gaps.
    float inner = std::fmod(v * 4.0f, 1.0f);
    // Frame and brace lie on top of the boards, so no gap shows through them.
    float gap = border || brace > 0.0f ? 0.0f : 1.0f - band(inner, 0.04f, 0.96f, 0.02f);
    float edge = 0.0f;  // the frame's and brace's own edges
    for (float e : {frame, 1.0f - frame})
        edge = std::max({edge, 1.0f - glm::smoothstep(0.0f, 0.012f, std::abs(u - e)),
                         1.0f - glm::smoothstep(0.0f, 0.012f, std::abs(v - e))});
    if (!border) edge = std::max(edge, 1.0f - glm::smoothstep(0.07f, 0.085f, std::abs(u - v)));
    // One nail in the middle of each corner of the frame, 0.065 in from both sides.
    float nail = 0.0f;
    for (float nx : {frame * 0.5f, 1.0f - frame * 0.5f})
        for (float ny : {frame * 0.5f, 1.0f - frame * 0.5f})
            nail = std::max(nail, 1.0f - glm::smoothstep(0.008f, 0.014f, std::hypot(u - nx, v - ny)));
    Texel t;
    vec3 wood = rgb(0.62f, 0.45f, 0.26f) * (0.78f + 0.3f * g);
    if (border) wood *= 0.88f;
    t.color = wood * (1.0f - 0.7f * gap) * (1.0f - 0.35f * edge);
    t.color = glm::mix(t.color, rgb(0.35f, 0.35f, 0.37f), nail);
    t.height = (border || brace > 0.0f ? 0.85f : 0.6f) + 0.08f * g - 0.5f * gap - 0.2f * edge;
    return t;
}

Texel cardboard(float u, float v, std::uint32_t s) {
    // The flutes appear in the height alone, not in the colour, and the tape flattens them.
    float flute = 0.5f + 0.5f * std::sin(u * 90.0f * kTwoPi);
    float blotch = fbm(u, v, 6, 4, s);
    float tape = band(v, 0.43f, 0.57f, 0.004f);
    float tapeWrinkle = fbm(u, v, 24, 2, s + 3);
    float edge = std::max(1.0f - glm::smoothstep(0.0f, 0.05f, std::min(u, 1.0f - u)),
                          1.0f - glm::smoothstep(0.0f, 0.05f, std::min(v, 1.0f - v)));
    // A printed "this way up" pair of arrows in a corner.
    auto arrow = [](float x, float y) {
        float shaft = band(x, -0.012f, 0.012f, 0.002f) * band(y, 0.0f, 0.08f, 0.002f);
        float head = (y > 0.07f && y < 0.12f && std::abs(x) < (0.12f - y) * 0.9f) ? 1.0f : 0.0f;
        return std::max(shaft, head);
    };
    // The same arrow twice, 0.08 apart; taking the larger value keeps the ink even where they
    // touch.
    float print = std::max(arrow(u - 0.78f, v - 0.72f), arrow(u - 0.86f, v - 0.72f));
    Texel t;
    t.color = rgb(0.72f, 0.54f, 0.34f) * (0.88f + 0.2f * blotch) * (1.0f - 0.25f * edge);
    t.color = glm::mix(t.color, rgb(0.25f, 0.18f, 0.12f), print * 0.85f);
    t.color = glm::mix(t.color, rgb(0.82f, 0.7f, 0.5f) * (0.95f + 0.1f * tapeWrinkle), tape);
    t.height = 0.5f + 0.12f * flute * (1.0f - tape) + 0.1f * tape + 0.05f * tapeWrinkle - 0.2f * edge;
    return t;
}

Texel barrel(float u, float v, std::uint32_t s) {
    float rib = band(v, 0.3f, 0.36f, 0.01f) + band(v, 0.64f, 0.7f, 0.01f);
    float lip = 1.0f - band(v, 0.03f, 0.97f, 0.01f);
    float scratch = glm::smoothstep(0.93f, 0.97f, fbm(u * 0.2f, v * 3.0f, 32, 2, s + 2));
    // The flat wall gets a fifth of the rust that the ribs and lips get, as if it gathered where
    // the steel stands out.
    float rust = glm::smoothstep(0.66f, 0.76f, fbm(u, v, 8, 4, s + 5)) * (0.2f + 0.8f * std::max(rib, lip));
    float wear = fbm(u, v, 16, 3, s);
    Texel t;
    t.color = vec3(0.92f + 0.08f * wear) * (1.0f - 0.15f * rib);
    t.color = glm::mix(t.color, vec3(1.0f), scratch * 0.6f);
    t.color = glm::mix(t.color, rgb(0.45f, 0.24f, 0.12f), rust * 0.8f);
    t.height = 0.5f + 0.45f * rib + 0.3f * lip - 0.1f * rust;
    return t;
}

Texel metal(float u, float v, std::uint32_t s) {
    const int plates = 2;
    // Position within one plate, 0 to 1, so rivet distances below are in plate widths, each half a
    // texture.
    float pu = std::fmod(u * plates, 1.0f), pv = std::fmod(v * plates, 1.0f);
    float seam = 1.0f - band(pu, 0.01f, 0.99f, 0.006f) * band(pv, 0.01f, 0.99f, 0.006f);
    float rivet = 0.0f;
    // Eight rivets along each of a plate's four sides, at 0.0625, 0.1875 and so on, 0.04 in from
    // the edge. They show only in the relief, not in the colour.
    for (int k = 0; k < 8; ++k) {
        float t = (static_cast<float>(k) + 0.5f) / 8.0f;
        for (auto [x, y] : {std::pair{0.04f, t}, {0.96f, t}, {t, 0.04f}, {t, 0.96f}})
            rivet = std::max(rivet, 1.0f - glm::smoothstep(0.008f, 0.016f, std::hypot(pu - x, pv - y)));
    }
    float brushed = fbm(u * 0.1f, v, 64, 2, s);
    float grime = fbm(u, v, 4, 4, s + 1);
    Texel t;
    t.color = vec3(0.78f + 0.12f * brushed) * (0.85f + 0.2f * grime) * (1.0f - 0.4f * seam);
    t.height = 0.5f - 0.3f * seam + 0.4f * rivet + 0.03f * brushed;
    return t;
}

Texel concrete(float u, float v, std::uint32_t s) {
    float joint = 1.0f - band(std::fmod(u * 2.0f, 1.0f), 0.006f, 0.994f, 0.003f) *
                             band(std::fmod(v * 2.0f, 1.0f), 0.006f, 0.994f, 0.003f);
    float pores = fbm(u, v, 96, 1, s);
    float cloud = fbm(u, v, 4, 5, s + 3);
    Texel t;
    // The pore threshold of 0.22 appears again in the height below; the two must match for the
    // dark spots to sit in the pits.
    float g = (0.66f + 0.14f * cloud) * (pores < 0.22f ? 0.8f : 1.0f) * (1.0f - 0.35f * joint);
    t.color = rgb(g, g * 0.99f, g * 0.96f);
    t.height = 0.6f - 0.4f * joint - (pores < 0.22f ? 0.15f : 0.0f) + 0.1f * cloud;
    return t;
}

Texel container(float u, float v, std::uint32_t s) {
    // 24 whole ribs across u, so the side repeats without a broken rib.
    float rib = 0.5f + 0.5f * std::cos(u * 24.0f * kTwoPi);
    float frame = 1.0f - band(v, 0.05f, 0.95f, 0.01f);
    float rust = glm::smoothstep(0.7f, 0.78f, fbm(u, v, 6, 4, s)) * 0.5f;
    float wear = fbm(u, v, 12, 3, s + 2);
    Texel t;
    t.color = vec3(0.85f + 0.1f * wear) * (0.88f + 0.12f * rib) * (1.0f - 0.2f * frame);
    t.color = glm::mix(t.color, rgb(0.42f, 0.25f, 0.15f), rust);
    // The ribs fade out where the frame begins, leaving flat rails at top and bottom.
    t.height = 0.3f + 0.5f * rib * (1.0f - frame) + 0.2f * frame;
    return t;
}

Texel facade(float u, float v, std::uint32_t s) {
    // Four windows across and four storeys up per texture.
    float cu = std::fmod(u * 4.0f, 1.0f), cv = std::fmod(v * 4.0f, 1.0f);
    int wx = static_cast<int>(u * 4.0f), wy = static_cast<int>(v * 4.0f);
    float window = band(cu, 0.22f, 0.78f, 0.006f) * band(cv, 0.3f, 0.82f, 0.006f);
    // The wider opening minus the glass leaves just the ring between them: at the window's centre
    // it is 1 - 1 = 0, and at cu = 0.2, cv = 0.5 it is 1 - 0 = 1.
    float frame = band(cu, 0.19f, 0.81f, 0.006f) * band(cv, 0.27f, 0.85f, 0.006f) - window;
    float sill = band(cu, 0.17f, 0.83f, 0.006f) * band(cv, 0.24f, 0.28f, 0.006f);
    float plaster = fbm(u, v, 16, 4, s);
    // One hash per window, so a whole pane is lit or dark; each has about a one in four chance.
    bool lit = unitHash(wx, wy, s) > 0.75f;
    float reflect = 0.5f + 0.5f * (cv - cu);
    Texel t;
    t.color = vec3(0.95f) * (0.88f + 0.12f * plaster);
    vec3 glass = lit ? rgb(0.95f, 0.85f, 0.55f) : rgb(0.2f, 0.3f, 0.42f) + vec3(0.15f * reflect);
    t.color = glm::mix(t.color, glass, window);
    t.color = glm::mix(t.color, vec3(0.35f), frame * 0.8f);
    // Mixed last so that the sill covers the frame where the two overlap, around cv = 0.27 to
    // 0.28.
    t.color = glm::mix(t.color, vec3(0.8f), sill);
    t.height = 0.6f - 0.4f * window + 0.1f * frame + 0.2f * sill + 0.05f * plaster;
    return t;
}

Texel bark(float u, float v, std::uint32_t s) {
    float ring = std::fmod(v * 10.0f + 0.15f * fbm(u, v, 4, 2, s), 1.0f);
    // Rises over the first quarter of a ring and falls over the last, so it is 0 at both ends and
    // the jump of fmod from 1 to 0 does not show.
    float scale = glm::smoothstep(0.0f, 0.25f, ring) * (1.0f - glm::smoothstep(0.75f, 1.0f, ring));
    float fibre = fbm(u * 0.25f, v * 4.0f, 32, 3, s + 1);
    Texel t;
    t.color = rgb(0.5f, 0.38f, 0.25f) * (0.6f + 0.35f * scale + 0.25f * fibre);
    t.height = 0.3f + 0.5f * scale + 0.2f * fibre;
    return t;
}

Texel leaf(float u, float v, std::uint32_t s) {
    float vein = 1.0f - glm::smoothstep(0.0f, 0.035f, std::abs(u - 0.5f));
    // Leaflets: stripes slanting out from the vein toward the tip.
    float slant = std::abs(u - 0.5f) * 0.8f + v;
    float leaflet = 0.5f + 0.5f * std::cos(slant * 22.0f * kTwoPi);
    float tone = fbm(u, v, 8, 3, s);
    Texel t;
    t.color = glm::mix(rgb(0.16f, 0.42f, 0.14f), rgb(0.38f, 0.62f, 0.2f), 0.4f * leaflet + 0.4f * tone);
    t.color = glm::mix(t.color, rgb(0.72f, 0.7f, 0.38f), vein * 0.8f);
    t.height = 0.4f + 0.35f * leaflet + 0.25f * vein;
    return t;
}

Texel cone(float u, float v, std::uint32_t s) {
    float white = band(v, 0.42f, 0.62f, 0.006f);
    float scuff = fbm(u, v, 12, 3, s);
    Texel t;
    t.color = glm::mix(rgb(1.0f, 0.42f, 0.05f), rgb(0.95f, 0.95f, 0.92f), white) * (0.9f + 0.12f * scuff);
    t.height = 0.5f + 0.05f * scuff;
    return t;
}

Texel clouds(float u, float v, std::uint32_t s) {
    // Billows: broad lumps with finer curls on them, sharpened toward their tops.
    float base = fbm(u, v, 4, 5, s, 0.55f);
    // Shifting the lookup by the broad noise drags the curls along with the lumps. Going past u =
    // 1 is harmless because the noise wraps.
    float curl = fbm(u + 0.3f * base, v, 16, 3, s + 9);
    // The weighted sum can reach from -0.1 to 1.05, hence the clamp.
    float n = glm::clamp(base * 0.8f + curl * 0.35f - 0.1f, 0.0f, 1.0f);
    Texel t;
    t.color = vec3(n);
    t.height = n;
    return t;
}

Texel water(float u, float v, std::uint32_t s) {
    float swell = fbm(u, v, 3, 3, s);
    // The swell displaces the finer chop, so the small waves bunch up instead of lying evenly. The
    // weights in the height add up to 1.
    float chop = fbm(u + 0.37f * swell, v, 12, 3, s + 4);
    Texel t;
    t.color = vec3(0.92f + 0.08f * chop);
    t.height = 0.55f * swell + 0.45f * chop;
    return t;
}

// The single list of what can be generated: a new surface needs a painter and a line here.
// TextureCache::get tests these names before its own "checker" and "grid" and before image files,
// so an entry here takes precedence over both.
const std::vector<std::pair<std::string, Recipe>>& recipes() {
    static const std::vector<std::pair<std::string, Recipe>> r = [] {
        std::vector<std::pair<std::string, Recipe>> out;
        auto add = [&](const char* name, int size, float bump, Texel (*fn)(float, float, std::uint32_t)) {
            out.push_back({name, Recipe{size, bump, fn}});
        };
        add("asphalt", 256, 3.0f, asphalt);
        add("road", 256, 3.0f, road);
        add("kerb", 128, 4.0f, kerb);
        add("sand", 256, 2.5f, sand);
        add("grass", 256, 2.0f, grass);
        add("rock", 256, 4.0f, rock);
        add("sandstone", 256, 4.0f, sandstone);
        add("planks", 256, 4.0f, planks);
        add("crate", 256, 5.0f, crate);
        add("cardboard", 256, 2.0f, cardboard);
        add("barrel", 256, 5.0f, barrel);
        add("metal", 256, 4.0f, metal);
        add("concrete", 256, 3.0f, concrete);
        add("container", 256, 5.0f, container);
        add("facade", 256, 4.0f, facade);
        add("bark", 128, 4.0f, bark);
        add("leaf", 128, 2.0f, leaf);
        add("cone", 64, 1.0f, cone);
        add("water", 256, 6.0f, water);
        add("clouds", 256, 1.0f, clouds);
        return out;
    }();
    return r;
}

}  // namespace

// Built once from the recipe table and in its order, so the names cannot drift apart from what
// generateTexture accepts.
const std::vector<std::string>& generatedTextureNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, r] : recipes()) n.push_back(name);
        return n;
    }();
    return names;
}

bool isGeneratedTexture(const std::string& name) {
    const auto& n = generatedTextureNames();
    return std::find(n.begin(), n.end(), name) != n.end();
}

GeneratedTexture generateTexture(const std::string& name, std::uint32_t seed) {
    const Recipe* recipe = nullptr;
    // The pointer stays valid because the table is not changed after it is built. The search runs
    // to the end, so of two entries with the same name the later would be used.
    for (const auto& [n, r] : recipes())
        if (n == name) recipe = &r;
    if (!recipe) return {};
    const int size = recipe->size;
    GeneratedTexture t;
    t.width = t.height = size;
    t.rgba.resize(static_cast<size_t>(size) * size * 4);
    t.normal.resize(t.rgba.size());
    std::vector<float> height(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampling at the texel's centre keeps u and v strictly between 0 and 1: at size 256
            // they run from about 0.002 to 0.998. Painters rely on this when they turn u * 4 into
            // an index.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // Multiplying spreads neighbouring seeds far apart; otherwise seed 2 would reuse
            // layers of seed 1, since painters add small offsets to it.
            Texel texel = recipe->paint(u, v, seed * 7919u);
            size_t i = static_cast<size_t>(y) * size + x;
            for (int c = 0; c < 3; ++c)
                t.rgba[i * 4 + c] = static_cast<unsigned char>(std::lround(std::clamp(texel.color[c], 0.0f, 1.0f) * 255.0f));
            t.rgba[i * 4 + 3] = 255;
            // Kept as a float, because rounding to 8 bits would turn gentle slopes into steps. The
            // normals need neighbours on all sides, so they wait for a second pass.
            height[i] = texel.height;
        }
    // The relief's slopes, wrapping at the edges like the texture.
    const float k = recipe->bump * static_cast<float>(size) / 256.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            auto h = [&](int dx, int dy) {
                return height[static_cast<size_t>(wrap(y + dy, size)) * size + wrap(x + dx, size)];
            };
            float du = (h(1, 0) - h(-1, 0)) * 0.5f * k, dv = (h(0, 1) - h(0, -1)) * 0.5f * k;
            // The normal leans away from rising ground. Its z is 1 before scaling, so the length
            // is never zero.
            vec3 n = glm::normalize(vec3(-du, -dv, 1.0f));
            size_t i = (static_cast<size_t>(y) * size + x) * 4;
            // Maps -1 to 1 onto 0 to 255: flat ground becomes 128, 128, 255. With k = 4 and a
            // height difference of 0.1 across u, du is 0.2 and the texel is 102, 128, 253.
            for (int c = 0; c < 3; ++c) t.normal[i + c] = static_cast<unsigned char>(std::lround((n[c] * 0.5f + 0.5f) * 255.0f));
            t.normal[i + 3] = 255;
        }
    return t;
}

}  // namespace rp::render
