#include "platform/render/draw_list.h"

#include <algorithm>

#include "platform/mesh.h"

namespace rp::render {

bool sameMaterial(const DrawItem& a, const DrawItem& b) {
    if (a.look == b.look) return true;
    const MeshRenderer& x = *a.look;
    const MeshRenderer& y = *b.look;
    return x.color == y.color && x.emissive == y.emissive && x.textureScale == y.textureScale &&
           x.texture.name == y.texture.name && x.shine == y.shine && x.water == y.water &&
           x.worldTexture == y.worldTexture;
}

void sortOpaque(std::vector<const DrawItem*>& list) {
    // Program first (a switch costs the most), then texture; within those, front to back.
    // Colours are two uniforms and do not outweigh the pixels that front to back saves on a
    // software rasterizer. The mesh breaks ties so that the order never flickers.
    std::sort(list.begin(), list.end(), [](const DrawItem* a, const DrawItem* b) {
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
