#pragma once
#include "engine/engine.h"

// Circles its object about the target's starting position at a constant angular speed.
class rotatecamera : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<rotatecamera>& c);

    rp::Ref<rp::GameObject> target;
    float speedMod = 2.0f;

    void Start() override;
    void Update() override;

private:
    rp::Vec3 point{0.0f};
};
