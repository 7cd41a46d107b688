#pragma once
#include <vector>

#include "engine/engine.h"
#include "play/follow_step.h"

// A chase camera over a list of selectable targets, run after the frame's updates so that it
// sees where everything moved this frame.
class SmoothFollowArrow : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<SmoothFollowArrow>& c);

    rp::Ref<rp::GameObject> target;
    float distance = 6.0f;
    float height = 1.5f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    std::vector<rp::Ref<rp::GameObject>> cameraTargets;  // addressed by a 1-based id
    rp::Ref<rp::GameObject> CameraTarget;

    void Start() override;
    void LateUpdate() override;
    void SwitchTarget(int id);
};
