#pragma once
#include "engine/engine.h"

// A once-per-second countdown kept in "RemaningTime": each step stores the new value, and
// once it has run out the counting stops for the rest of the scene.
class Timer : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<Timer>& c);

    float remaningTime = 10.0f;
    bool triger = false;
    float trigerTimer = 0.0f;
    float delay = 0.0f;
    float nextUsage = 0.0f;

    void Start() override;
    void Update() override;
    void showCounter();
};
