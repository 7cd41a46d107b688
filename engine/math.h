#pragma once
// The game's space: +y up, +z forward, +x right; yaw 0 faces +z and yaw 90 faces +x.
// glm's maths is used as is; the renderer maps +z forward onto OpenGL's -z.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace rp {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees, applied as roll (z), then pitch (x), then yaw (y).
Quat eulerDegrees(Vec3 degrees);
// The inverse: pitch, yaw and roll in degrees, each in [0, 360).
Vec3 toEulerDegrees(Quat q);
// Rotation whose forward (+z) axis points along `dir`, with `up` as the up hint.
Quat lookRotation(Vec3 dir, Vec3 up = kUp);
// Yaw in degrees of a rotation's forward axis, in [0, 360).
float yawDegrees(Quat q);

}  // namespace rp
