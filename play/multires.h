#pragma once
#include "engine/engine.h"

// Fits a sprite laid out for an 800 × 480 screen to the device's aspect ratio, once.
class Multires : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<Multires>& c);
    void Start() override;

private:
    float x = 800.0f;
    float y = 480.0f;
};
