#include "engine/math.h"

#include <cmath>

namespace rp {

Quat eulerDegrees(Vec3 d) {
    Vec3 r = glm::radians(d);
    Quat yaw = glm::angleAxis(r.y, kUp);
    Quat pitch = glm::angleAxis(r.x, kRight);
    Quat roll = glm::angleAxis(r.z, kForward);
    return yaw * pitch * roll;
}

static float wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0.0f) w += 360.0f;
    return w;
}

Vec3 toEulerDegrees(Quat q) {
    // Inverse of yaw * pitch * roll: read the rotated axes back.
    Vec3 f = q * kForward;
    Vec3 u = q * kUp;
    float pitch = std::asin(glm::clamp(-f.y, -1.0f, 1.0f));
    float yaw = std::atan2(f.x, f.z);
    // Roll from the up vector once yaw and pitch are undone.
    Quat yp = glm::angleAxis(yaw, kUp) * glm::angleAxis(pitch, kRight);
    Vec3 localUp = glm::inverse(yp) * u;
    float roll = std::atan2(-localUp.x, localUp.y);
    return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

Quat lookRotation(Vec3 dir, Vec3 up) {
    float len = glm::length(dir);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    dir /= len;
    Vec3 right = glm::cross(up, dir);
    if (glm::length(right) < 1e-6f) {
        // Looking straight along the up hint: any right axis will do.
        right = glm::cross(Vec3(0, 0, 1), dir);
        if (glm::length(right) < 1e-6f) right = glm::cross(Vec3(1, 0, 0), dir);
    }
    right = glm::normalize(right);
    Vec3 realUp = glm::cross(dir, right);
    glm::mat3 m(right, realUp, dir);
    return glm::normalize(glm::quat_cast(m));
}

float yawDegrees(Quat q) {
    Vec3 f = q * kForward;
    return wrap360(glm::degrees(std::atan2(f.x, f.z)));
}

}  // namespace rp
