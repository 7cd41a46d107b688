#pragma once
// The physics module's insides, for platform .cpp files only (the vehicle package): it
// includes Bullet, which game code must never see.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "engine/physics.h"

namespace rp::physics {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toRp(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toRp(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// The world of the current module, or nullptr.
btDiscreteDynamicsWorld* world();
// The body of a live Rigidbody in the current world (pending changes taken in first), or
// nullptr. The pointer stays the same while the component stays enabled; `serial`, when
// given, names this life of the body so that a holder can tell a new one from the old.
btRigidBody* rigidBodyOf(Rigidbody& rb, std::uint64_t* serial = nullptr);

}  // namespace rp::physics
