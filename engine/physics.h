#pragma once
// 3D physics on a fixed 0.02 s step of game-speed time. Bodies and colliders are components;
// contacts reach OnTriggerEnter / OnCollisionEnter of the components on the collider's object
// and on the body's object (a bike's colliders may sit on its children).
//
// Who belongs to whom: a collider belongs to the nearest active Rigidbody on its own object
// or up the hierarchy (the body's shape is the compound of all its colliders, placed as they
// were when the shape was built); a collider with no body above it is static and follows
// its object's placement. A trigger collider never pushes anything; it follows its object.
//
// Contacts are gathered while the world steps and handed out after it, in pair order:
//   - trigger entry: once when a collider starts to overlap a trigger (again only after it
//     has left). Both sides hear of it: the trigger's object and the other collider's
//     object, and each side's body object where it differs. Triggers do not sense other
//     triggers, and two static colliders never report anything.
//   - collision: once when two bodies start touching, to the same objects as above.
//     Collision::gameObject is the other side's collider object. relativeVelocity is the
//     other side's velocity minus this side's, both taken before the step in which they
//     met (so a ball falling at 10 m/s onto the ground hears (0, +10, 0), the ground
//     (0, -10, 0)). Every contact normal points INTO the object hearing the report, away
//     from the other side: the ball hears an upward normal, the ground a downward one; on
//     impact relativeVelocity · normal > 0.
// Bodies with `interpolate` set are drawn between steps where their last two steps say they
// are by then (see Rigidbody::interpolate); the world keeps its own poses throughout.
//
// Nothing of this runs inside the physics library's callbacks: handlers may move, switch,
// add or remove bodies and colliders freely; the world takes the changes on its next step.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/engine.h"
#include "engine/mesh.h"

namespace rp {

namespace physics {
struct ObjRec;
struct ColliderState;
class PhysicsWorld;
}  // namespace physics

class Rigidbody : public Component {
public:
    static void Reflect(ClassBuilder<Rigidbody>& c);
    float mass = 1.0f;
    bool isKinematic = false;  // switchable at run time: a kinematic ball turned dynamic falls
    bool freezeRotation = false;
    bool useGravity = true;
    float drag = 0.0f;          // share of the speed lost per second, 0 to 1
    float angularDrag = 0.05f;  // the same for spinning
    Vec3 centerOfMass{0.0f};    // in the object's own space
    // Shown smoothly between steps: from the end of the frame's updates until it is drawn,
    // the object stands where the body was blended between its last two steps by the time
    // since the last one; at every other moment (FixedUpdate, Update, scripts, contacts) it
    // stands where the body is. Without it a frame rate that is no multiple of the step
    // shows the body stand still one frame and jump the next. It never changes the motion.
    bool interpolate = false;
    Vec3 velocity() const;
    // The velocity that goes with the pose now shown: while the object is drawn between steps
    // (see `interpolate`) it is blended like the pose, so that what follows the drawn body
    // (a camera looking ahead of it) moves as smoothly; otherwise velocity().
    Vec3 shownVelocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);
    // Both act on the next step and are then used up.
    void AddForce(Vec3 f);
    void AddTorque(Vec3 t);
    void setKinematic(bool k);
    // Takes changed fields (mass, gravity, drag, frozen rotation) into the world.
    void Refresh();
    // Moves the body with its object (a teleport: velocities are cleared).
    void MovePosition(Vec3 p);
    void Teleport(Vec3 p, Quat q);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics::PhysicsWorld;
    physics::ObjRec* body_ = nullptr;  // the world's record of this body, while it has one
    // Held until the body is in a world (no physics module yet, or not yet stepped).
    Vec3 pendingVelocity_{0.0f};
    Vec3 pendingAngular_{0.0f};
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0.0f};
    float friction = 0.6f;
    float bounciness = 0.0f;
    // The body this collider is part of, or nullptr for a static or unregistered one.
    Rigidbody* attachedRigidbody() const;
    // Takes changed fields (size, radius, trigger flag, mesh) into the world.
    void Refresh();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    template <class T>
    static void reflectCommon(ClassBuilder<T>& c) {
        c.field("isTrigger", &Collider::isTrigger)
            .field("center", &Collider::center)
            .field("friction", &Collider::friction)
            .field("bounciness", &Collider::bounciness);
    }

private:
    friend class physics::PhysicsWorld;
    physics::ColliderState* state_ = nullptr;  // the world's state of this collider, while it has one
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
    float height = 2.0f;  // along y, end to end
};

// A triangle-mesh shape built from the MeshFilter on the same object (its current vertices).
// On a moving (non-kinematic) body it becomes the convex hull of those vertices.
class MeshCollider : public Collider {
public:
    static void Reflect(ClassBuilder<MeshCollider>& c);
    // Rebuilds the shape from the mesh as it is now (after a dent).
    void Rebuild();
};

struct RaycastHit {
    GameObject* gameObject = nullptr;  // the collider's object
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// The physics world as an engine module: one at a time, like the engine. Made by the app
// (or a test) and added to the engine; on construction it takes in every live collider and
// body of the loaded scenes. Without one, bodies and colliders are plain data.
class PhysicsModule : public EngineModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    void physicsStep(float dt) override;
    void beforeLateUpdate() override;
    void endFrame() override;

private:
    std::unique_ptr<physics::PhysicsWorld> world_;
};

// ---- a wheeled vehicle ---------------------------------------------------------------------

// The springs and tyres of a WheelVehicle's wheels.
struct WheelTuning {
    float suspensionStiffness = 5.88f;
    float suspensionCompression = 0.83f;
    float suspensionDamping = 0.88f;
    float maxSuspensionTravelCm = 500.0f;
    float frictionSlip = 10.5f;
    float maxSuspensionForce = 6000.0f;
    // Bodies of this mass or less (a loose box, a ball) are no ground for a wheel: it would
    // squeeze them away from under the tyre. 0: every body is.
    float looseMass = 0.0f;
};

// One wheel as the last update left it.
struct WheelState {
    float rotation = 0.0f;          // radians rolled, about its axle
    float steering = 0.0f;          // radians, about the chassis' up
    float suspensionLength = 0.0f;  // from where the wheel hangs to its centre, m
    float radius = 0.0f;
    bool inContact = false;
    Vec3 contactNormal{0.0f};  // the ground's, where it touches
};

// A body that moves (not static, not kinematic), as a WheelVehicle's chassis meets it.
class MovingBody {
public:
    virtual float mass() const = 0;
    virtual Vec3 position() const = 0;  // of its centre of mass
    virtual Vec3 linearVelocity() const = 0;
    // Sets it moving so, waking it if it slept.
    virtual void fling(Vec3 velocity, Vec3 angularVelocity) = 0;

protected:
    ~MovingBody() = default;
};

// A vehicle on a body of the world whose wheels are rays cast down from the body (its chassis)
// to the ground, each with a spring, a tyre, drive, brakes and steering; the wheels act only
// when `update` runs, once a physics step. Made by Physics::MakeWheelVehicle for one life of
// its body (Physics::BodyLife): the holder drops it when that life ends. Wheels and the
// chassis are in the chassis' own space about its centre of mass; x across (wheel axles
// along −x), y up, z forward.
class WheelVehicle {
public:
    virtual ~WheelVehicle() = default;
    // Adds a wheel hanging from `connection`, its spring `suspensionRest` long; its number.
    // `rollInfluence` (0 to 1) is how far its side force acts at the chassis' height rather than
    // where the tyre meets the ground (1: all of it at the chassis, none to roll it over).
    virtual int addWheel(Vec3 connection, float suspensionRest, float radius, bool front, float rollInfluence) = 0;
    virtual int wheelCount() const = 0;
    virtual WheelState wheel(int i) const = 0;
    // The wheel's roll in the next update, radians (a wheel spun up to a speed it is given).
    virtual void setWheelTurn(int i, float radians) = 0;
    virtual void applyEngineForce(float newtons, int wheel) = 0;
    virtual void setBrake(float brake, int wheel) = 0;
    virtual void setSteering(float radians, int wheel) = 0;
    // Casts the wheels and applies their forces to the chassis for a step of dt.
    virtual void update(float dt) = 0;

    // ---- the chassis, as the world holds it between steps (no pending changes, no waking)
    virtual Quat rotation() const = 0;
    virtual Vec3 position() const = 0;  // of its centre of mass
    virtual Vec3 forward() const = 0;   // its own z in the world
    // A point of the chassis' own space (about its centre of mass) in the world.
    virtual Vec3 pointToWorld(Vec3 local) const = 0;
    virtual Vec3 linearVelocity() const = 0;
    virtual void setLinearVelocity(Vec3 v) = 0;
    virtual Vec3 angularVelocity() const = 0;
    virtual void setAngularVelocity(Vec3 w) = 0;
    // Turns the chassis about the world's up by `radians` where it stands.
    virtual void turnAboutUp(float radians) = 0;
    // Every contact point of the chassis with something fixed and solid (no body that moves,
    // no trigger): its normal, from that toward the chassis, and its distance (negative:
    // overlapping), as of the last step.
    virtual void fixedContacts(const std::function<void(Vec3 normal, float distance)>& each) const = 0;
    // Every body that moves in contact with the chassis, with the distance of its nearest
    // contact point (negative: overlapping), as of the last step.
    virtual void movingContacts(const std::function<void(MovingBody& body, float nearest)>& each) const = 0;
    // The normal where the segment from→to first meets something fixed and solid, the chassis
    // aside; none when it meets nothing.
    virtual std::optional<Vec3> fixedRay(Vec3 from, Vec3 to) const = 0;
};

namespace Physics {
// The first collider hit along the ray (triggers ignored); nothing without a physics module.
std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance);
// How far from `from` toward `to` (0 to 1) a sphere of `radius` swept along first meets
// something that stands still and is solid (static or kinematic, no trigger), in the world as
// the last step left it; none when it meets nothing, or without a physics module.
std::optional<float> SphereCastFixed(Vec3 from, Vec3 to, float radius);
// Whether rb's body is in the world now (changes waiting for the next step taken in first),
// and which life of it: a body switched off and on again is a new one.
bool BodyLife(Rigidbody& rb, std::uint64_t& life);
// A vehicle on rb's body in its present life (the body kept awake from now on); nullptr when
// the body is not in the world.
std::unique_ptr<WheelVehicle> MakeWheelVehicle(Rigidbody& rb, const WheelTuning& tuning);
Vec3 gravity();
void setGravity(Vec3 g);
// Mesh damage swaps an object's mesh shape: removing disables the object's mesh colliders;
// adding re-enables one (or adds one) built from the mesh as it is now.
void RemoveMeshCollider(GameObject& obj);
MeshCollider* AddMeshCollider(GameObject& obj);
}  // namespace Physics

}  // namespace rp
