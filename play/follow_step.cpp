/*
 * Moves a chase camera one frame closer to its place behind a target. The yaw and height go part
 * of the way from the camera's current values, and position and aim are then worked out from them.
 */
#include "play/follow_step.h"

#include <algorithm>
#include <cmath>

namespace follow {

float lerpAngle(float from, float to, float t) {
    // From 350 to 10 the difference is -340, lifted to 20, so the turn goes through 0. The result
    // is not wrapped: at t = 1 it is 370.
    float diff = std::fmod(to - from, 360.0f);
    if (diff < 0.0f) diff += 360.0f;
    if (diff > 180.0f) diff -= 360.0f;
    return from + diff * std::clamp(t, 0.0f, 1.0f);
}

void step(rp::GameObject& camera, const rp::GameObject* target, const Tuning& tuning, float dt) {
    if (!target) return;
    rp::Vec3 targetPos = target->position();
    float wantedAngle = rp::yawDegrees(target->rotation());
    float wantedHeight = targetPos.y + tuning.height;
    float currentAngle = rp::yawDegrees(camera.rotation());
    float currentHeight = camera.position().y;

    currentAngle = lerpAngle(currentAngle, wantedAngle, tuning.rotationDamping * dt);
    currentHeight += (wantedHeight - currentHeight) * std::clamp(tuning.heightDamping * dt, 0.0f, 1.0f);

    float rad = glm::radians(currentAngle);
    // Only angle and height lag; the horizontal distance is exactly tuning.distance every frame.
    rp::Vec3 pos = targetPos - rp::Vec3(std::sin(rad), 0.0f, std::cos(rad)) * tuning.distance;
    pos.y = currentHeight;
    camera.setPosition(pos);
    camera.lookAt(targetPos, rp::kUp);
}

}  // namespace follow
