#pragma once
#include "engine/engine.h"

// Spins the showroom bike slowly about its vertical axis, so the player sees it from all
// sides while choosing. The showroom resets the spin when the player browses to a bike.
class Turntable : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<Turntable>& c);
    float degreesPerSecond = 20.0f;
    void Update() override;
};
