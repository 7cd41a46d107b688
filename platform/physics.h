#pragma once
// 3D physics on a fixed 0.02 s step of game-speed time. Bodies and colliders are components;
// contacts reach OnTriggerEnter / OnCollisionEnter of the components on the collider's object
// and on the body's object (a bike's colliders may sit on its children).
#include <optional>

#include "platform/engine.h"
#include "platform/mesh.h"

namespace rp {

class Rigidbody : public Component {
public:
    static void Reflect(ClassBuilder<Rigidbody>& c);
    float mass = 1.0f;
    bool isKinematic = false;  // switchable at run time: a kinematic ball turned dynamic falls
    bool freezeRotation = false;
    bool useGravity = true;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);
    void AddForce(Vec3 f);
    void AddTorque(Vec3 t);
    void setKinematic(bool k);
    // Moves the body with its object (a teleport: velocities are cleared).
    void MovePosition(Vec3 p);
    void* backend = nullptr;  // the physics module's body
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0.0f};
    float friction = 0.6f;
    float bounciness = 0.0f;
    void* backend = nullptr;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

class BoxCollider : public Collider {
public:
    static void Reflect(ClassBuilder<BoxCollider>& c);
    Vec3 size{1.0f};
};

class SphereCollider : public Collider {
public:
    static void Reflect(ClassBuilder<SphereCollider>& c);
    float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    static void Reflect(ClassBuilder<CapsuleCollider>& c);
    float radius = 0.5f;
    float height = 2.0f;  // along y
};

// A triangle-mesh shape built from the MeshFilter on the same object (its current vertices).
class MeshCollider : public Collider {
public:
    static void Reflect(ClassBuilder<MeshCollider>& c);
    // Rebuilds the shape from the mesh as it is now (after a dent).
    void Rebuild();
};

struct RaycastHit {
    GameObject* gameObject = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

namespace Physics {
// The first collider hit along the ray (triggers ignored).
std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance);
Vec3 gravity();
}  // namespace Physics

}  // namespace rp
