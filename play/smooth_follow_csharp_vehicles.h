#pragma once
#include <vector>

#include "engine/engine.h"
#include "play/follow_step.h"

// A chase camera whose target is picked straight from a list by a 1-based id.
class SmoothFollowCSharpVehicles : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<SmoothFollowCSharpVehicles>& c);

    rp::Ref<rp::GameObject> target;
    float distance = 6.0f;
    float height = 1.5f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    std::vector<rp::Ref<rp::GameObject>> cameraTaget;

    void Start() override;
    void LateUpdate() override;
    void SwitchCameraTarget(int id);
};
