#pragma once
// Something drawn above every widget and immediate-mode button that takes the pointer where
// it stands (the simulated ads: banners, full-screen ads, the advertiser's page). The UI
// backend routes the pointer and asks the layers before the widgets, even while input is
// blocked, the latest added first; whoever draws such a thing registers it here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace rp::ui {

class PointerLayer {
public:
    virtual ~PointerLayer() = default;
    // What takes a press at the point, named for messages ("the test banner"); empty when
    // the layer lets the pointer through there.
    virtual std::string at(Vec2 px) = 0;
    // A press this layer took at `from` was released at `to` without turning into a drag.
    virtual void click(Vec2 from, Vec2 to) = 0;
    // For the automation's `click`: the layer's TARGET words start with this prefix, and
    // targetPoint says where the thing a word names stands now ("expected …, found …" in
    // `why` when it is not on screen).
    virtual std::string targetPrefix() const { return {}; }
    virtual std::optional<Vec2> targetPoint(const std::string& word, std::string* why) {
        (void)word;
        if (why) *why = "expected nothing, found a layer without targets";
        return std::nullopt;
    }
};
void addPointerLayer(PointerLayer* layer);
void removePointerLayer(PointerLayer* layer);
// The layers in the order they were added (the latest last).
const std::vector<PointerLayer*>& pointerLayers();
// Told of every layer removed, so that the router forgets a press the layer took (the UI
// backend's pointer routing is the one listener).
void setPointerLayerRemoved(std::function<void(PointerLayer*)> fn);

}  // namespace rp::ui
