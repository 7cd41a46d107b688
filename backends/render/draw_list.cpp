#include "backends/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/mesh.h"

namespace rp::render {

bool sameMaterial(const DrawItem& a, const DrawItem& b) {
    if (a.look == b.look) return true;
    const MeshRenderer& x = *a.look;
    const MeshRenderer& y = *b.look;
    return x.color == y.color && x.emissive == y.emissive && x.textureScale == y.textureScale &&
           x.texture.name == y.texture.name && x.shine == y.shine && x.water == y.water &&
           x.worldTexture == y.worldTexture;
}

int depthBand(float depth) {
    // Half an octave a band: 1-1.4 m, 1.4-2 m, 2-2.8 m, ... (all nearer than 1 m is one band).
    int e = 0;
    float m = std::frexp(std::max(depth, 1.0f), &e);  // depth = m * 2^e, m in [0.5, 1)
    return 2 * e + (m >= 0.70710678f ? 1 : 0);
}

void sortOpaque(std::vector<const DrawItem*>& list) {
    // Near to far by bands of distance; within a band program first (a switch costs the
    // most), then texture, then front to back. Ordered by program alone, a cheap variant's far
    // ground went first and a costly variant's near rocks and trees were shaded over it: on a
    // software rasterizer the pixels shaded twice cost more than the switches saved. Colours
    // are two uniforms and do not count. The mesh breaks ties so that the order never flickers.
    std::sort(list.begin(), list.end(), [](const DrawItem* a, const DrawItem* b) {
        if (a->sortBand != b->sortBand) return a->sortBand < b->sortBand;
        if (a->variant != b->variant) return a->variant < b->variant;
        if (a->look->texture.name != b->look->texture.name) return a->look->texture.name < b->look->texture.name;
        if (a->sortDepth != b->sortDepth) return a->sortDepth < b->sortDepth;
        return a < b;
    });
}

void sortBackToFront(std::vector<const DrawItem*>& list) {
    std::sort(list.begin(), list.end(), [](const DrawItem* a, const DrawItem* b) {
        if (a->sortDepth != b->sortDepth) return a->sortDepth > b->sortDepth;
        return a < b;
    });
}

}  // namespace rp::render
