#pragma once
#include <string>

#include "engine/engine.h"

// Fits a sprite laid out for an 800 × 480 screen to the device's aspect ratio, once; also
// offers the sideways move alone for other objects.
class MultiresolutionObject : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<MultiresolutionObject>& c);

    float x = 800.0f;
    float y = 480.0f;

    void Start() override;
    void MultiScaleX(rp::GameObject& obj);
    // The same for a scene's bindings, which name the object by its path ("Canvas/Hud/Pause");
    // a path that names nothing is logged and changes nothing.
    void MultiScaleXAt(const std::string& path);
};
