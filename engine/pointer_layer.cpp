/*
 * Keeps plain pointers to the registered layers, oldest first, and reports removals to one
 * replaceable listener.
 */
#include "engine/pointer_layer.h"

#include <algorithm>
#include <cassert>

namespace rp::ui {
namespace {

std::vector<PointerLayer*>& layers() {
    static std::vector<PointerLayer*> l;
    return l;
}

std::function<void(PointerLayer*)>& removed() {
    static std::function<void(PointerLayer*)> fn;
    return fn;
}

}  // namespace

void addPointerLayer(PointerLayer* layer) {
    assert(layer && "a pointer layer to add");
    // Adding a layer again moves it to the end instead of listing it twice.
    removePointerLayer(layer);
    layers().push_back(layer);
}

void removePointerLayer(PointerLayer* layer) {
    std::erase(layers(), layer);
    // Runs even for a layer that was not listed, as on a first add.
    if (removed()) removed()(layer);
}

const std::vector<PointerLayer*>& pointerLayers() { return layers(); }

void setPointerLayerRemoved(std::function<void(PointerLayer*)> fn) { removed() = std::move(fn); }

}  // namespace rp::ui
