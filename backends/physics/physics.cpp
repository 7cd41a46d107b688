/*
 * Connects the engine's Rigidbody, Collider and Physics calls to a Bullet world owned by the one
 * live PhysicsModule. Components reach that world through a file-level pointer and do without it
 * when there is no module. Bodies and colliders are queued on registration and built by a flush,
 * so calls that need the built object flush first. The module steps the world, shows in-between
 * poses before LateUpdate and puts the physics poses back at the end of the frame. Raycasts walk
 * Bullet's broadphase with a direct test for boxes and hand other shapes to Bullet.
 */
#include "engine/physics.h"

#include <cassert>
#include <cmath>

#include "backends/physics/physics_world.h"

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
    ObjRec* r = PhysicsWorld::recordOf(rb);
    if (r && !r->built)
        if (auto* w = theWorld()) w->flush();
    // Callers still test built: without a world nothing is flushed, and the record can come back
    // unbuilt.
    return r;
}

}  // namespace

// ---- the module --------------------------------------------------------------------------------

PhysicsModule::PhysicsModule() : world_(std::make_unique<PhysicsWorld>()) {
    // The file-level pointers have room for one module: a second would take them over, and the
    // first to go would clear them for both.
    assert(!gModule && "only one physics module at a time");
    gModule = this;
    gWorld = world_.get();
    // Components enabled before the module existed found no world in their OnEnable, so they are
    // registered here. Disabled ones are skipped, as their OnEnable will do it later.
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
    // Off the engine first, so that it does not step a module whose world is gone.
    if (Engine* e = Engine::tryCurrent()) e->removeModule(this);
    world_.reset();
    gWorld = nullptr;
    gModule = nullptr;
}

void PhysicsModule::physicsStep(float dt) { world_->step(dt); }

// Cameras follow in LateUpdate, so the smoothed poses are in place before them and stay
// until the frame is drawn.
void PhysicsModule::beforeLateUpdate() {
    if (Engine* e = Engine::tryCurrent()) world_->showBetweenSteps(e->fixedStepFraction());
}

// The smoothed poses are for drawing only; the physics ones return before the next frame works
// with the objects.
void PhysicsModule::endFrame() { world_->showPhysicsPoses(); }

// ---- Rigidbody ----------------------------------------------------------------------------------

void Rigidbody::Reflect(ClassBuilder<Rigidbody>& c) {
    c.field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .field("useGravity", &Rigidbody::useGravity)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("centerOfMass", &Rigidbody::centerOfMass)
        .field("interpolate", &Rigidbody::interpolate)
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

// A body disabled before it is destroyed is unregistered twice, so unregisterBody has to accept
// one it no longer holds.
void Rigidbody::OnDestroy() {
    if (auto* w = theWorld()) w->unregisterBody(*this);
}

// Until a body is built this gives back what setVelocity stored, so setting and then reading agree
// even without a world.
Vec3 Rigidbody::velocity() const {
    ObjRec* r = recOf(*this);
    return r && r->built ? toRp(r->body()->getLinearVelocity()) : pendingVelocity_;
}

// While a smoothed pose is on show, this is the velocity kept with that pose. Otherwise it falls
// back to the physics velocity.
Vec3 Rigidbody::shownVelocity() const {
    const ObjRec* r = PhysicsWorld::recordOf(*this);
    return r && r->shown ? r->shownVelocity : velocity();
}

void Rigidbody::setVelocity(Vec3 v) {
    ObjRec* r = recOf(*this);
    if (!r || !r->built) {
        pendingVelocity_ = v;
        return;
    }
    r->body()->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, so without the wake-up the new velocity would have no
    // effect.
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

void Rigidbody::AddForce(Vec3 f) {
    ObjRec* r = recOf(*this);
    // Bullet gathers forces for the next step and does not apply them to kinematic bodies, so
    // those are neither pushed nor woken.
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

// The flag is changed before recOf, so a body that its flush builds already sees the new value.
// Writing the isKinematic field directly marks nothing dirty; a Refresh must follow.
void Rigidbody::setKinematic(bool k) {
    if (isKinematic == k) return;
    isKinematic = k;
    if (ObjRec* r = recOf(*this))
        if (auto* w = theWorld()) w->dirtyBodies.insert(r->id);
}

// For use after fields were written directly: the body is marked for the world to take up later.
// Unlike recOf, this does not build a queued body.
void Rigidbody::Refresh() {
    if (ObjRec* r = body_)
        if (auto* w = theWorld()) w->dirtyBodies.insert(r->id);
}

// A jump rather than a swept move: velocity and spin end at zero, and nothing between the two
// places is hit.
void Rigidbody::MovePosition(Vec3 p) { Teleport(p, go().rotation()); }

// The object is moved first, so that a body built by the flush in recOf, and the transform worked
// out below, start from the new placement.
void Rigidbody::Teleport(Vec3 p, Quat q) {
    go().setRotation(q);
    go().setPosition(p);
    ObjRec* r = recOf(*this);
    if (!r || !r->built) {
        pendingVelocity_ = pendingAngular_ = Vec3(0.0f);
        return;
    }
    btRigidBody* b = r->body();
    // Bullet keeps a body's pose at its centre of mass, which need not be the object's origin, so
    // p and q are not handed over as they are.
    btTransform t = physics::bodyTransform(*this);
    b->setCenterOfMassTransform(t);
    b->setInterpolationWorldTransform(t);  // a jump, not a motion, for a kinematic body too
    // Nor is it drawn as one: no frame shows it on its way from where it was.
    r->prevPose = r->curPose = t;
    r->curVelocity = Vec3(0.0f);
    r->posesKnown = true;
    r->shown = false;
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // Forces gathered before the jump would otherwise push the body from its new place at the next
    // step.
    b->clearForces();
    b->activate(true);
    // Read after the two set calls above, so the record matches the placement they left.
    r->lastVersion = go().placementVersion();
    r->lastPos = toRp(t.getOrigin());
    // The broadphase still holds the old bounds; without this a ray cast before the next step
    // could miss the body where it now stands.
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

// Flushes first, because a queued collider has no record yet. The collider sits either in the
// body's own record or in a separate one, whose owner, if it has one, leads to the body. Null
// means no body, or no world.
Rigidbody* Collider::attachedRigidbody() const {
    auto* w = theWorld();
    if (!w || !state_) return nullptr;
    w->flush();
    ColliderState* cs = state_;
    if (!cs->rec) return nullptr;
    if (cs->rec->kind == ObjRec::Body) return cs->rec->rb;
    return cs->rec->owner ? cs->rec->owner->rb : nullptr;
}

// Queues the shape to be built again, so a changed size takes effect at a flush and not at once.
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
// Keeps the part's index along with Bullet's closest hit. Each report overwrites the one before,
// which is right only because hits farther than the closest so far are not reported.
struct ClosestHit : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int part = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // A compound reports its child's index here; other shapes their triangle, unused.
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// A compound's part, tested by Bullet itself, reported with the part's index (as Bullet's own
// compound test does) so that the hit names the part's object.
struct PartHit : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback& outer;
    int index;
    PartHit(btCollisionWorld::RayResultCallback& o, int i) : outer(o), index(i) {
        // Starting from the outer fraction lets Bullet drop hits beyond the closest one known, and
        // the copied flags keep the choice of ray test.
        m_closestHitFraction = o.m_closestHitFraction;
        m_flags = o.m_flags;
    }
    bool needsCollision(btBroadphaseProxy* p) const override { return outer.needsCollision(p); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btCollisionWorld::LocalShapeInfo info{-1, index};
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        btScalar f = outer.addSingleResult(r, normalInWorldSpace);
        // The outer callback may have shortened the ray; taking its fraction keeps the two in step
        // for the next report.
        m_closestHitFraction = outer.m_closestHitFraction;
        return f;
    }
};

enum class BoxRay { Miss, Hit, Inside };

// Where the segment from `a` to `b` (in the box's own space) enters a box of half extents `h`
// about the origin: the fraction of the way and the face's outward normal. A segment that
// starts inside (or on a face) is left to Bullet's general test, which has its own rule there.
BoxRay rayIntoBox(const btVector3& a, const btVector3& b, const btVector3& h, btScalar& t, btVector3& normal) {
    btVector3 d = b - a;
    // The range from enter to leave is the stretch of the segment inside all the slabs seen so
    // far; it starts as the whole segment.
    btScalar enter = 0.0f, leave = 1.0f;
    int face = -1;
    btScalar faceSign = 0.0f;
    // For a = (-3,0,0), b = (1,0,0) and h = (1,1,1), x gives t0 = 0.5 and t1 = 1, while y and z
    // set no limit. The result is a hit at 0.5 with normal (-1,0,0).
    for (int k = 0; k < 3; ++k) {
        // Running parallel to this pair of faces, the segment is either outside them all the way
        // or never limited by them. This also avoids dividing by zero.
        if (std::abs(d[k]) < 1e-9f) {
            if (a[k] < -h[k] || a[k] > h[k]) return BoxRay::Miss;
            continue;
        }
        btScalar inv = 1.0f / d[k];
        btScalar t0 = (-h[k] - a[k]) * inv, t1 = (h[k] - a[k]) * inv;
        btScalar sign = -1.0f;  // moving up the axis, the ray comes in through the lower face
        // Moving down the axis, the upper face is met first, so the two swap and the normal points
        // up.
        if (t0 > t1) std::swap(t0, t1), sign = 1.0f;
        // A start inside or on a face gives no t0 above 0, so face stays -1 and the result is
        // Inside. On a tie at an edge the earlier axis keeps the face.
        if (t0 > enter) enter = t0, face = k, faceSign = sign;
        leave = std::min(leave, t1);
        if (enter > leave) return BoxRay::Miss;
    }
    if (face < 0) return BoxRay::Inside;
    t = enter;
    normal.setZero();
    normal[face] = faceSign;
    return BoxRay::Hit;
}

// The world's ray test, walking the broadphase the way Bullet's own does, with a direct test
// for boxes. Bullet's precise convex test (a GJK cast, needed for large boxes such as a ground
// slab) costs thousands of instructions a box; the rider surveys a level with a hundred
// thousand rays, most of them over boxes.
struct RayWalk : btBroadphaseRayCallback {
    btVector3 from, to;
    btTransform fromT, toT;
    btCollisionWorld::RayResultCallback& cb;

    // Fills in what Bullet's tree walk reads. From (0,5,0) to (0,-5,0) the direction is (0,-1,0),
    // the inverse y is -1 with its sign set, and the length is 10. The two points must differ, as
    // normalized() divides by their distance.
    RayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) : from(f), to(t), cb(c) {
        fromT.setIdentity();
        fromT.setOrigin(f);
        toT.setIdentity();
        toT.setOrigin(t);
        btVector3 dir = (t - f).normalized();
        for (int k = 0; k < 3; ++k) {
            // A large finite number stands for the inverse of zero, so the slab arithmetic stays
            // free of infinities.
            m_rayDirectionInverse[k] = dir[k] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[k];
            m_signs[k] = m_rayDirectionInverse[k] < 0.0f;
        }
        m_lambda_max = dir.dot(t - f);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be closer than a hit at the very start, so the object is not tested.
        if (cb.m_closestHitFraction == 0.0f) return false;
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (cb.needsCollision(obj->getBroadphaseHandle())) test(obj, obj->getCollisionShape(), obj->getWorldTransform(), -1);
        return true;
    }

    // Here part is -1 for an object's whole shape and the child's index for a piece of a compound;
    // at is that shape's own place in the world.
    void test(btCollisionObject* obj, const btCollisionShape* shape, const btTransform& at, int part) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            // Moving both ends into the box's space keeps fractions along the segment unchanged,
            // so t can be compared with hits on other shapes.
            btTransform inv = at.inverse();
            btScalar t = 0.0f;
            btVector3 n;
            switch (rayIntoBox(inv(from), inv(to), static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n)) {
            case BoxRay::Miss: return;
            case BoxRay::Inside: break;
            case BoxRay::Hit:
                // Only nearer hits are passed on, as ClosestHit relies on.
                if (t < cb.m_closestHitFraction) {
                    btCollisionWorld::LocalShapeInfo info{-1, part};
                    // The normal is turned back into world space here, which is why
                    // addSingleResult is told true.
                    btCollisionWorld::LocalRayResult r(obj, part >= 0 ? &info : nullptr, at.getBasis() * n, t);
                    cb.addSingleResult(r, true);
                }
                return;
            }
        } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && part < 0) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                btTransform childAt = at * compound->getChildTransform(i);
                const btCollisionShape* child = compound->getChildShape(i);
                btVector3 lo, hi, normal;
                btScalar param = 1.0f;
                child->getAabb(childAt, lo, hi);
                // The child's bounds are checked first to skip pieces the ray cannot reach;
                // starting inside them counts as reaching them.
                if (!btRayAabb(from, to, lo, hi, param, normal) && !(from.x() >= lo.x() && from.x() <= hi.x() && from.y() >= lo.y() &&
                                                                  from.y() <= hi.y() && from.z() >= lo.z() && from.z() <= hi.z()))
                    continue;
                // With an index of 0 or more, a compound nested in this one is not opened up here
                // but goes to Bullet's test below.
                test(obj, child, childAt, i);
            }
            return;
        }
        // Reached by shapes other than boxes and by rays that start inside a box. A piece goes
        // through PartHit so its index is not lost.
        if (part >= 0) {
            PartHit partHit(cb, part);
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, at, partHit);
        } else {
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, at, cb);
        }
    }
};

}  // namespace

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance) {
    auto* w = theWorld();
    float len = glm::length(direction);
    // Written as a negated comparison so that a NaN distance is turned away along with zero and
    // negative ones.
    if (!w || len < 1e-6f || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return std::nullopt;
    // Colliders enabled or changed since the last flush must be in the world to be hit.
    w->flush();
    // With the length taken out, maxDistance is in world units: direction (0,0,5) and a distance
    // of 10 end 10 units away, not 50.
    Vec3 dir = direction / len;
    btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
    ClosestHit cb(from, to);
    // The default convex ray test loses precision on large boxes (a ground slab).
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    RayWalk walk(from, to, cb);
    w->world.getBroadphase()->rayTest(from, to, walk);
    if (!cb.hasHit()) return std::nullopt;
    auto* rec = static_cast<const ObjRec*>(cb.m_collisionObject->getUserPointer());
    if (!rec) return std::nullopt;
    RaycastHit hit;
    // For a compound, the part picks the child's object instead of the body's.
    hit.gameObject = w->colliderObject(*rec, cb.part);
    hit.point = toRp(cb.m_hitPointWorld);
    Vec3 n = toRp(cb.m_hitNormalWorld);
    // A zero normal is passed on as it is, since normalising it would give NaN.
    hit.normal = glm::length(n) > 0.0f ? glm::normalize(n) : n;
    // The fraction runs along the whole ray: 0.25 of a 40-unit ray is 10 units.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

Vec3 gravity() {
    auto* w = theWorld();
    return w ? toRp(w->world.getGravity()) : Vec3(0.0f, -9.81f, 0.0f);
}

void setGravity(Vec3 g) {
    // Without a world the value is dropped, not kept for a later module.
    if (auto* w = theWorld()) w->world.setGravity(toBt(g));
}

// Disables the colliders but leaves the components in place, so AddMeshCollider can switch one on
// again.
void RemoveMeshCollider(GameObject& obj) {
    for (auto& c : obj.components())
        if (auto* m = componentAs<MeshCollider>(c.get())) m->setEnabled(false);
}

MeshCollider* AddMeshCollider(GameObject& obj) {
    for (auto& c : obj.components())
        if (auto* m = componentAs<MeshCollider>(c.get())) {
            // An enabled collider would not notice setEnabled(true), so its shape is queued for
            // rebuilding instead.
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

// The pointer is good only while the module lives; null means there is none.
btDiscreteDynamicsWorld* world() {
    auto* w = theWorld();
    return w ? &w->world : nullptr;
}

// Flushes everything queued, so the caller meets a complete world. The serial is the record's id
// and is left untouched when null is returned.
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
