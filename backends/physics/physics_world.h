#pragma once
// The physics module's world on Bullet, for the physics .cpp files only: it includes Bullet,
// which game code must never see. Its parts:
//   physics_world.cpp   the records: which Bullet object stands for which body and collider
//   physics_shapes.cpp  the collision shapes built from the colliders' fields and meshes
//   physics_step.cpp    one step: placements in, the world stepped, placements and contacts out
//   physics.cpp         the components, the module and the queries game code calls
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics.h"
#include "backends/physics/physics_internal.h"

namespace rp::physics {

// A manifold point this close (or overlapping) counts as touching.
inline constexpr float kTouching = 0.005f;
inline constexpr float kMinExtent = 0.001f;

struct ColliderState;

// One Bullet collision object: a static collider, a body (the compound of its colliders) or
// a trigger (kept out of the world and tested against it after each step).
struct ObjRec {
    enum Kind { Static, Body, Trigger };
    Kind kind = Static;
    std::uint64_t id = 0;
    GameObject* go = nullptr;             // whose placement it follows
    Rigidbody* rb = nullptr;              // Body
    ColliderState* collider = nullptr;    // Static, Trigger
    ObjRec* owner = nullptr;              // Trigger: the body it rides on, if any
    std::unique_ptr<btCollisionObject> co;
    std::unique_ptr<btCollisionShape> ownShape;  // Body: compound or empty shape
    std::vector<ColliderState*> parts;           // Body: compound children, in id order
    bool compound = false;
    bool inWorld = false;
    bool built = false;
    bool builtKinematic = false;  // as the body was last built
    unsigned lastVersion = ~0u;
    Vec3 lastPos{0.0f};
    Vec3 preVelocity{0.0f};
    // Body with `interpolate`: its pose before and after the last step, and whether its
    // object now shows a pose blended between them (placement `shownVersion`).
    btTransform prevPose = btTransform::getIdentity();
    btTransform curPose = btTransform::getIdentity();
    Vec3 prevVelocity{0.0f}, curVelocity{0.0f}, shownVelocity{0.0f};  // the same for its velocity
    bool posesKnown = false;
    bool shown = false;
    unsigned shownVersion = 0;
    btRigidBody* body() const { return static_cast<btRigidBody*>(co.get()); }
    bool blends() const { return kind == Body && built && rb && rb->interpolate && !rb->isKinematic; }
};

struct ColliderState {
    std::uint64_t id = 0;
    Collider* c = nullptr;
    ObjRec* rec = nullptr;  // its own rec (static, trigger) or the body it is part of
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    // A static mesh's edges between its triangles, so that a body sliding over a seam of the
    // road (a deck joint, the edge between two strips) meets one smooth surface, not the seam.
    std::unique_ptr<btTriangleInfoMap> edges;
    bool warned = false;
};

// ---- placements ----------------------------------------------------------------------------

inline btTransform makeTransform(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

inline btTransform colliderTransform(const Collider& c) {
    GameObject& g = c.go();
    return makeTransform(g.position() + g.rotation() * (c.center * g.lossyScale()), g.rotation());
}

inline Vec3 comOffset(const Rigidbody& rb) { return rb.centerOfMass * rb.go().lossyScale(); }

inline btTransform bodyTransform(const Rigidbody& rb) {
    GameObject& g = rb.go();
    return makeTransform(g.position() + g.rotation() * comOffset(rb), g.rotation());
}

// ---- shapes (physics_shapes.cpp) -------------------------------------------------------------

// Builds the collider's shape from its fields and its object's scale into cs.shape and returns
// it; a mesh collider on a moving body (`convexMesh`) becomes the convex hull of its mesh.
btCollisionShape* buildShape(ColliderState& cs, bool convexMesh);

// ---- the world -------------------------------------------------------------------------------

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld() { detachAll(); }
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::uint64_t nextId = 1;
    // Ordered by id, i.e. by the order things joined: every walk below is repeatable.
    std::map<std::uint64_t, std::unique_ptr<ObjRec>> recs;
    std::map<std::uint64_t, std::unique_ptr<ColliderState>> colliders;
    std::set<std::uint64_t> pending;      // colliders waiting to be placed
    std::set<std::uint64_t> dirtyBodies;  // bodies whose shape or mass is to be rebuilt
    // Pairs touching or overlapping after the last step, sorted; the step reuses their storage.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> touching, overlapping, scratchPairs;

    // -- bodies and colliders (physics_world.cpp)
    void registerBody(Rigidbody& rb);
    void unregisterBody(Rigidbody& rb);
    void rebuildBody(ObjRec& rec);
    void registerCollider(Collider& c);
    void unregisterCollider(Collider& c);
    // Takes a collider out of whatever holds it and queues it to be placed again.
    void requeue(ColliderState& cs);
    void detach(ColliderState& cs);
    ObjRec* ownerOf(GameObject& g);
    void place(ColliderState& cs);
    void destroyRec(ObjRec& rec);
    void detachAll();
    // Everything queued since the last step goes into the world now.
    void flush();
    ColliderState* partAt(const ObjRec& rec, int index) const;
    GameObject* colliderObject(const ObjRec& rec, int index) const;
    GameObject* bodyObject(const ObjRec& rec) const;

    // -- the step (physics_step.cpp)
    void step(float dt);
    // Objects of interpolated bodies shown `fraction` of the way from their pose before the
    // last step to the one after it; not counted as moves by game code. An object that game
    // code has placed since the step is left where it was put.
    void showBetweenSteps(float fraction);
    // Objects shown between steps back where their bodies are (unless game code has placed
    // them since); the step and everything outside the drawing see the bodies' own poses.
    void showPhysicsPoses();
    void showPhysicsPose(ObjRec& rec);

    // The record of a body and the state of a collider, as the components hold them.
    static ObjRec* recordOf(const Rigidbody& rb) { return rb.body_; }
    static ColliderState* stateOf(const Collider& c) { return c.state_; }

private:
    struct Side {
        Ref<GameObject> collider;
        Ref<GameObject> body;  // empty when the same as collider or none
        Vec3 velocity{0.0f};
    };
    struct Event {
        Side a, b;
        std::vector<ContactPoint> contactsA;  // normals into a
    };
    using EventMap = std::map<std::pair<std::uint64_t, std::uint64_t>, Event>;
    struct OverlapCallback;

    void syncPlacements(float dt);
    void writeBack();
    // The object placed where its body is; not a move by game code.
    static void placeObject(ObjRec& rec, const btTransform& t);
    bool anyShown = false;
    Side sideOf(const ObjRec& rec, int index) const;
    EventMap gatherCollisions();
    EventMap gatherOverlaps();
    static void tellTrigger(const Side& self, const Side& other);
    static void tellCollision(const Side& self, const Side& other, Collision& col);
};

}  // namespace rp::physics
