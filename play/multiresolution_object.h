#pragma once
#include "platform/engine.h"

// Fits a sprite laid out for an 800 × 480 screen to the device's aspect ratio, once; also
// offers the sideways move alone for other objects.
class MultiresolutionObject : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<MultiresolutionObject>& c);

    float x = 800.0f;
    float y = 480.0f;

    void Start() override;
    void MultiScaleX(rp::GameObject& obj);
};
