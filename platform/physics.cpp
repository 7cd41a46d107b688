/*
 * Connects the Rigidbody and Collider components and the Physics queries to one Bullet world,
 * owned by the PhysicsModule and reached by the other functions through a file-level pointer.
 * Enabling a component registers it with that world and disabling it takes it out. Registration
 * and shape changes may be queued, so code that needs a real body or an up-to-date world calls
 * flush() first. Without a module the component calls do nothing or fall back to stored values,
 * and the queries return empty results or defaults.
 */
#include "platform/physics.h"

#include <cassert>
#include <cmath>

#include "platform/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace rp {

using physics::ColliderState;
using physics::ObjRec;
using physics::PhysicsWorld;
using physics::toBt;
using physics::toRp;

namespace {

PhysicsModule* gModule = nullptr;
PhysicsWorld* gWorld = nullptr;  // the module's, while it lives
PhysicsWorld* theWorld() { return gWorld; }
// The body's record, built first if it is still queued (so that what is set on it now
// lands on the body as it will be stepped).
ObjRec* recOf(const Rigidbody& rb) {
    // The pointer is read before the flush and returned after it, which relies on flush() building
    // the record in place. It is null for a body with no record, so callers test it.
    ObjRec* r = PhysicsWorld::recordOf(rb);
    if (r && !r->built)
        if (auto* w = theWorld()) w->flush();
    return r;
}

}  // namespace

// ---- the module --------------------------------------------------------------------------------

PhysicsModule::PhysicsModule() : world_(std::make_unique<PhysicsWorld>()) {
    assert(!gModule && "only one physics module at a time");
    gModule = this;
    gWorld = world_.get();
    // Components enabled before the module existed ran their OnEnable while gWorld was null and
    // registered nothing, so they are picked up here. Inactive, destroyed and disabled ones are
    // skipped; their own OnEnable registers them later.
    if (Engine* e = Engine::tryCurrent())
        e->forEachObject([this](GameObject& g) {
            if (!g.activeInHierarchy() || g.destroyed()) return;
            for (auto& c : g.components()) {
                if (!c->enabled()) continue;
                if (auto* rb = componentAs<Rigidbody>(c.get())) world_->registerBody(*rb);
                if (auto* col = componentAs<Collider>(c.get())) world_->registerCollider(*col);
            }
        });
}

PhysicsModule::~PhysicsModule() {
    // Leaving the engine comes before the reset because physicsStep uses world_ without a null
    // check.
    if (Engine* e = Engine::tryCurrent()) e->removeModule(this);
    world_.reset();
    gWorld = nullptr;
    gModule = nullptr;
}

PhysicsModule* PhysicsModule::current() { return gModule; }

void PhysicsModule::physicsStep(float dt) { world_->step(dt); }

// ---- Rigidbody ----------------------------------------------------------------------------------

void Rigidbody::Reflect(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .field("useGravity", &Rigidbody::useGravity)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("centerOfMass", &Rigidbody::centerOfMass)
        .method("setKinematic", &Rigidbody::setKinematic);
}
RP_COMPONENT(Rigidbody)

void Rigidbody::Awake() {}

void Rigidbody::OnEnable() {
    if (auto* w = theWorld()) w->registerBody(*this);
}

void Rigidbody::OnDisable() {
    if (auto* w = theWorld()) w->unregisterBody(*this);
}

void Rigidbody::OnDestroy() {
    if (auto* w = theWorld()) w->unregisterBody(*this);
}

// Until a body is built this returns the value setVelocity stored, so a set followed by a get
// agrees even with no physics module.
Vec3 Rigidbody::velocity() const {
    ObjRec* r = recOf(*this);
    return r && r->built ? toRp(r->body()->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    ObjRec* r = recOf(*this);
    if (!r || !r->built) {
        pendingVelocity_ = v;
        return;
    }
    r->body()->setLinearVelocity(toBt(v));
    // Bullet puts resting bodies to sleep and a new velocity alone does not wake them; true forces
    // this for a kinematic body too.
    r->body()->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    ObjRec* r = recOf(*this);
    return r && r->built ? toRp(r->body()->getAngularVelocity()) : pendingAngular_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    ObjRec* r = recOf(*this);
    if (!r || !r->built) {
        pendingAngular_ = w;
        return;
    }
    r->body()->setAngularVelocity(toBt(w));
    r->body()->activate(true);
}

// Bullet accumulates the force until its forces are cleared. Unlike a velocity, a force has no
// pending copy: with no record it is dropped.
void Rigidbody::AddForce(Vec3 f) {
    ObjRec* r = recOf(*this);
    if (!r || isKinematic) return;
    r->body()->applyCentralForce(toBt(f));
    r->body()->activate(true);
}

void Rigidbody::AddTorque(Vec3 t) {
    ObjRec* r = recOf(*this);
    if (!r || isKinematic) return;
    r->body()->applyTorque(toBt(t));
    r->body()->activate(true);
}

// Changes the field at once but only marks the body dirty for the world to update. Assigning
// isKinematic directly skips that mark and needs a Refresh().
void Rigidbody::setKinematic(bool k) {
    if (isKinematic == k) return;
    isKinematic = k;
    if (ObjRec* r = recOf(*this))
        if (auto* w = theWorld()) w->dirtyBodies.insert(r->id);
}

void Rigidbody::Refresh() {
    if (ObjRec* r = body_)
        if (auto* w = theWorld()) w->dirtyBodies.insert(r->id);
}

void Rigidbody::MovePosition(Vec3 p) { Teleport(p, go().rotation()); }

void Rigidbody::Teleport(Vec3 p, Quat q) {
    // The object moves first: bodyTransform() below is given only the component, so it can learn
    // the new pose only through the object.
    go().setRotation(q);
    go().setPosition(p);
    ObjRec* r = recOf(*this);
    if (!r || !r->built) {
        // A velocity set before the jump must not reappear when the body is built.
        pendingVelocity_ = pendingAngular_ = Vec3(0.0f);
        return;
    }
    btRigidBody* b = r->body();
    btTransform t = physics::bodyTransform(*this);
    b->setCenterOfMassTransform(t);
    b->setInterpolationWorldTransform(t);  // a jump, not a motion, for a kinematic body too
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // Drops forces added earlier and not yet stepped, which would otherwise push the body away
    // from its new place.
    b->clearForces();
    b->activate(true);
    // Read after both setters, so the record holds the version of the new placement. lastPos takes
    // the origin of the body's transform rather than p.
    r->lastVersion = go().placementVersion();
    r->lastPos = toRp(t.getOrigin());
    // Ray tests look bodies up by their bounding boxes, so a stale box would let a Raycast before
    // the next step miss the body here. Only a body in the world has a box to update.
    if (r->inWorld)
        if (auto* w = theWorld()) w->world.updateSingleAabb(b);
}

// ---- colliders ----------------------------------------------------------------------------------

void Collider::OnEnable() {
    if (auto* w = theWorld()) w->registerCollider(*this);
}

void Collider::OnDisable() {
    if (auto* w = theWorld()) w->unregisterCollider(*this);
}

void Collider::OnDestroy() {
    if (auto* w = theWorld()) w->unregisterCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    auto* w = theWorld();
    if (!w || !state_) return nullptr;
    // A collider still in the queue may have no record yet, so the flush comes before rec is read.
    // A Body record names its Rigidbody directly, another kind goes through its owner, and a
    // collider with neither gives null.
    w->flush();
    ColliderState* cs = state_;
    if (!cs->rec) return nullptr;
    if (cs->rec->kind == ObjRec::Body) return cs->rec->rb;
    return cs->rec->owner ? cs->rec->owner->rb : nullptr;
}

void Collider::Refresh() {
    if (auto* w = theWorld())
        if (ColliderState* cs = state_) w->requeue(*cs);
}

void BoxCollider::Reflect(ClassBuilder<BoxCollider>& c) {
    reflectCommon(c);
    c.field("size", &BoxCollider::size);
}
RP_COMPONENT(BoxCollider)

void SphereCollider::Reflect(ClassBuilder<SphereCollider>& c) {
    reflectCommon(c);
    c.field("radius", &SphereCollider::radius);
}
RP_COMPONENT(SphereCollider)

void CapsuleCollider::Reflect(ClassBuilder<CapsuleCollider>& c) {
    reflectCommon(c);
    c.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
}
RP_COMPONENT(CapsuleCollider)

void MeshCollider::Reflect(ClassBuilder<MeshCollider>& c) {
    reflectCommon(c);
    c.method("Rebuild", &MeshCollider::Rebuild);
}
RP_COMPONENT(MeshCollider)

void MeshCollider::Rebuild() { Refresh(); }

// ---- queries ------------------------------------------------------------------------------------

namespace Physics {

namespace {
struct ClosestHit : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int part = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // A compound reports its child's index here; other shapes their triangle, unused.
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // Bullet passes on only hits no farther than the closest so far, so the last part stored
        // belongs to the final closest hit.
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance) {
    auto* w = theWorld();
    float len = glm::length(direction);
    // The negated comparison also rejects NaN, and an infinite distance is refused because the ray
    // needs a finite end point.
    if (!w || len < 1e-6f || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return std::nullopt;
    w->flush();
    Vec3 dir = direction / len;
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    ClosestHit cb(from, to);
    // The default convex ray test loses precision on large boxes (a ground slab).
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    w->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    auto* rec = static_cast<const ObjRec*>(cb.m_collisionObject->getUserPointer());
    if (!rec) return std::nullopt;
    RaycastHit hit;
    hit.gameObject = w->colliderObject(*rec, cb.part);
    hit.point = toRp(cb.m_hitPointWorld);
    Vec3 n = toRp(cb.m_hitNormalWorld);
    hit.normal = glm::length(n) > 0.0f ? glm::normalize(n) : n;
    // The direction's length does not matter: with (0, -2, 0) and maxDistance 10 the ray ends 10
    // units below, and a hit at fraction 0.25 gives distance 2.5.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

Vec3 gravity() {
    auto* w = theWorld();
    return w ? toRp(w->world.getGravity()) : Vec3(0.0f, -9.81f, 0.0f);
}

// With no world the value is dropped, and gravity() goes on returning its default.
void setGravity(Vec3 g) {
    if (auto* w = theWorld()) w->world.setGravity(toBt(g));
}

// Disables the colliders but leaves them on the object, where AddMeshCollider finds the first one
// and enables it again.
void RemoveMeshCollider(GameObject& obj) {
    for (auto& c : obj.components())
        if (auto* m = componentAs<MeshCollider>(c.get())) m->setEnabled(false);
}

MeshCollider* AddMeshCollider(GameObject& obj) {
    for (auto& c : obj.components())
        if (auto* m = componentAs<MeshCollider>(c.get())) {
            // An enabled collider would ignore being enabled again, so it is rebuilt to take in
            // the current mesh.
            if (m->enabled())
                m->Rebuild();
            else
                m->setEnabled(true);
            return m;
        }
    return obj.AddComponent<MeshCollider>();
}

}  // namespace Physics

// ---- the vehicle package's way in ---------------------------------------------------------------

namespace physics {

btDiscreteDynamicsWorld* world() {
    auto* w = theWorld();
    return w ? &w->world : nullptr;
}

// Flushes first so that queued changes are applied before the body is handed out. When null is
// returned, serial is left untouched.
btRigidBody* rigidBodyOf(Rigidbody& rb, std::uint64_t* serial) {
    auto* w = theWorld();
    if (!w) return nullptr;
    w->flush();
    ObjRec* r = recOf(rb);
    if (!r) return nullptr;
    if (serial) *serial = r->id;
    return r->body();
}

}  // namespace physics

}  // namespace rp
