#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

// Sizes the buttons of a horizontal row by their distance from a centre marker, so that the
// one nearest the centre shows at full size.
class ScrollRectSnap : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<ScrollRectSnap>& c);

    std::vector<rp::Ref<rp::Button>> btn;
    rp::Ref<rp::GameObject> center;
    float width = 1.0f;
    float Height = 1.0f;
    float speed = 1.0f;

    void Start() override;
    void FixedUpdate() override;
    void scaleUp(int index);

private:
    rp::Vec2 oldSize{0.0f};
    rp::Vec2 userSize{0.0f};
    std::vector<float> distance;
};
