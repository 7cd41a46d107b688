#pragma once
// The damped chase placement shared by the follow cameras: behind the target along its
// heading, at a damped height, looking at it.
#include "engine/game_object.h"

namespace follow {

struct Tuning {
    float distance = 6.0f;
    float height = 1.5f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
};

// Moves from `from` toward `to` (degrees) the short way round, by `t` clamped to 0..1.
float lerpAngle(float from, float to, float t);

// One step of the chase for a frame of `dt` seconds. A missing target leaves the camera
// where it is. The damping is plain rate × dt per frame, so a long frame lands at once.
void step(rp::GameObject& camera, const rp::GameObject* target, const Tuning& tuning, float dt);

}  // namespace follow
