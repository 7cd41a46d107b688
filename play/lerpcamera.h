#pragma once
#include "engine/engine.h"

// Turns its object from one rotation to another as the game clock runs.
class lerpcamera : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<lerpcamera>& c);

    rp::Ref<rp::GameObject> from;
    rp::Ref<rp::GameObject> to;
    float speed = 0.1f;

    void Update() override;
};
