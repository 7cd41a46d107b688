#pragma once
#include "engine/engine.h"

// Keeps its object turned toward the level's end point (the guide arrow's pointer).
class FollowTarget : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<FollowTarget>& c);

    rp::Ref<rp::GameObject> target;

    void Start() override;
    void Update() override;
};
