#pragma once
#include <vector>

#include "engine/engine.h"
#include "play/follow_step.h"

// The outside camera of the level scenes: chases the chosen vehicle among the frame's updates.
// The checkpoint manager writes `distance` and `height` when it switches camera views.
class SmoothFollowCSharp : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<SmoothFollowCSharp>& c);

    rp::Ref<rp::GameObject> target;
    float distance = 6.0f;
    float height = 1.5f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    std::vector<rp::Ref<rp::GameObject>> vehicles;  // vehicle-number order

    void Start() override;
    void Update() override;
    void ResetCar1();
};
