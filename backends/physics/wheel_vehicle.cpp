// The wheeled vehicle on Bullet's raycast vehicle, and the sweep of a sphere.
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <limits>

#include "backends/physics/physics_internal.h"

namespace rp {

using physics::toBt;
using physics::toRp;

namespace {

// Something fixed and solid: not a body that moves, not a trigger.
bool fixedSolid(const btCollisionObject* o) {
    // An object flagged as giving no contact response is refused before its mass is looked at. Of
    // the rest, anything that is not a rigid body counts as fixed, and a rigid body counts when
    // its inverse mass is zero, which is how Bullet writes an infinite mass.
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    const btRigidBody* body = btRigidBody::upcast(o);
    return !body || body->getInvMass() == 0.0f;
}

// Wheel rays see the world but not the vehicle's own body, nor bodies too light to be ground.
class WheelRaycaster : public btVehicleRaycaster {
public:
    // looseMass is the mass a body has to exceed to carry a wheel; zero or less turns that filter
    // off.
    WheelRaycaster(btDynamicsWorld* world, const btCollisionObject* self, float looseMass)
        : world_(world), self_(self), looseMass_(looseMass) {}
    // btRaycastVehicle takes a null return as no ground under the wheel, and reads result only
    // otherwise. The fraction runs from 0 at from to 1 at to: 0.25 on a ray 2 units long is a hit
    // 0.5 units down.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Skip : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            float looseMass;
            Skip(const btVector3& a, const btVector3& b, const btCollisionObject* s, float loose)
                : ClosestRayResultCallback(a, b), self(s), looseMass(loose) {}
            // Candidates are refused during the cast, so the ray carries on through them to the
            // ground behind. Dropping the closest hit afterwards instead would leave a wheel
            // without contact whenever a light body lay under it.
            bool needsCollision(btBroadphaseProxy* p) const override {
                if (p->m_clientObject == self || !ClosestRayResultCallback::needsCollision(p)) return false;
                const btRigidBody* body = btRigidBody::upcast(static_cast<const btCollisionObject*>(p->m_clientObject));
                // Masses are compared as inverses, so a static body (inverse 0) passes without a
                // case of its own. With looseMass 50 the limit is 0.02: a body of mass 100 (0.01)
                // is ground, one of mass 20 (0.05) is not.
                return !body || looseMass <= 0.0f || body->getInvMass() < 1.0f / looseMass;
            }
        } cb(from, to, self_, looseMass_);
        // The default convex ray test loses precision on large boxes (a ground slab).
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world_->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }

private:
    btDynamicsWorld* world_;
    const btCollisionObject* self_;
    float looseMass_;
};

// A short-lived view of a body the chassis touches, made on the stack by movingContacts. It does
// not own the body, and mass() divides by the inverse mass, so it may only wrap a body whose
// inverse mass is above zero.
class BulletMovingBody final : public MovingBody {
public:
    explicit BulletMovingBody(btRigidBody* body) : body_(body) {}
    float mass() const override { return 1.0f / body_->getInvMass(); }
    Vec3 position() const override { return toRp(body_->getWorldTransform().getOrigin()); }
    Vec3 linearVelocity() const override { return toRp(body_->getLinearVelocity()); }
    void fling(Vec3 velocity, Vec3 angularVelocity) override {
        // Bullet does not move a sleeping body, so it is woken before the new velocities are set.
        body_->activate(true);
        body_->setLinearVelocity(toBt(velocity));
        body_->setAngularVelocity(toBt(angularVelocity));
    }

private:
    btRigidBody* body_;
};

// Wraps btRaycastVehicle around a chassis body owned elsewhere. Nothing here adds the vehicle to
// the world as an action, so the wheel rays, suspension and drive forces are worked out only when
// update is called; engine force, brake and steering are set before that call to count in it.
class BulletWheelVehicle final : public WheelVehicle {
public:
    BulletWheelVehicle(btDiscreteDynamicsWorld* world, btRigidBody* body, const WheelTuning& t)
        : world_(world), body_(body), raycaster_(world, body, t.looseMass) {
        tuning_.m_suspensionStiffness = t.suspensionStiffness;
        tuning_.m_suspensionDamping = t.suspensionDamping;
        tuning_.m_suspensionCompression = t.suspensionCompression;
        tuning_.m_maxSuspensionTravelCm = t.maxSuspensionTravelCm;
        tuning_.m_frictionSlip = t.frictionSlip;
        tuning_.m_maxSuspensionForce = t.maxSuspensionForce;
        vehicle_ = std::make_unique<btRaycastVehicle>(tuning_, body, &raycaster_);
        // Right is X, up is Y and forward is Z. The directions in addWheel and the column read by
        // forward() rely on the same choice.
        vehicle_->setCoordinateSystem(0, 1, 2);
    }

    int addWheel(Vec3 connection, float suspensionRest, float radius, bool front, float rollInfluence) override {
        // The suspension ray points down the chassis' Y axis and the axle along negative X, both
        // in chassis space. Bullet copies the tuning into the wheel here, so a later change to
        // tuning_ would not reach wheels already added.
        btWheelInfo& w = vehicle_->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionRest,
                                            radius, tuning_, front);
        w.m_rollInfluence = rollInfluence;
        // Wheels are appended, so the new one has the last index: the first call returns 0, the
        // fourth 3. The other wheel calls take this index.
        return vehicle_->getNumWheels() - 1;
    }
    int wheelCount() const override { return vehicle_->getNumWheels(); }
    WheelState wheel(int i) const override {
        const btWheelInfo& w = vehicle_->getWheelInfo(i);
        WheelState s;
        s.rotation = static_cast<float>(w.m_rotation);
        s.steering = static_cast<float>(w.m_steering);
        s.suspensionLength = static_cast<float>(w.m_raycastInfo.m_suspensionLength);
        s.radius = static_cast<float>(w.m_wheelsRadius);
        s.inContact = w.m_raycastInfo.m_isInContact;
        s.contactNormal = toRp(w.m_raycastInfo.m_contactNormalWS);
        return s;
    }
    // The angle is radians per update, not per second. Bullet overwrites it from the ground speed
    // while the wheel is in contact, so a value set here shows only on a wheel in the air, where
    // it slowly fades.
    void setWheelTurn(int i, float radians) override { vehicle_->getWheelInfo(i).m_deltaRotation = radians; }
    // Bullet keeps the force on the wheel until it is set again, so coasting needs an explicit
    // zero.
    void applyEngineForce(float newtons, int wheel) override { vehicle_->applyEngineForce(newtons, wheel); }
    void setBrake(float brake, int wheel) override { vehicle_->setBrake(brake, wheel); }
    void setSteering(float radians, int wheel) override { vehicle_->setSteeringValue(radians, wheel); }
    void update(float dt) override { vehicle_->updateVehicle(dt); }

    Quat rotation() const override { return toRp(body_->getWorldTransform().getRotation()); }
    Vec3 position() const override { return toRp(body_->getWorldTransform().getOrigin()); }
    Vec3 forward() const override { return toRp(body_->getWorldTransform().getBasis().getColumn(2)); }
    Vec3 pointToWorld(Vec3 local) const override { return toRp(body_->getWorldTransform() * toBt(local)); }
    Vec3 linearVelocity() const override { return toRp(body_->getLinearVelocity()); }
    void setLinearVelocity(Vec3 v) override { body_->setLinearVelocity(toBt(v)); }
    Vec3 angularVelocity() const override { return toRp(body_->getAngularVelocity()); }
    void setAngularVelocity(Vec3 w) override { body_->setAngularVelocity(toBt(w)); }
    void turnAboutUp(float radians) override {
        btTransform t = body_->getWorldTransform();
        // Multiplying from the left turns about the world's up axis, not the chassis' own, and the
        // origin stays put. A level chassis facing +Z turned by pi/2 faces +X. The velocities are
        // not turned with it.
        t.setRotation(btQuaternion(btVector3(0, 1, 0), radians) * t.getRotation());
        body_->setWorldTransform(t);
        // The motion state gets the same pose, so that code reading the placement from there
        // agrees with the body.
        if (btMotionState* ms = body_->getMotionState()) ms->setWorldTransform(t);
    }

    // Each contact manifold the chassis is in, with the other body of it and whether the
    // chassis is its first body.
    template <class Each>
    void chassisManifolds(Each&& each) const {
        // This walks the dispatcher's live list, so a callback must not add or remove bodies or
        // manifolds. A manifold can also hold no points, when two bodies are near each other
        // without touching.
        btDispatcher* d = world_->getDispatcher();
        for (int i = 0; i < d->getNumManifolds(); ++i) {
            btPersistentManifold* pm = d->getManifoldByIndexInternal(i);
            const btCollisionObject* a = pm->getBody0();
            const btCollisionObject* b = pm->getBody1();
            if (a != body_ && b != body_) continue;
            each(*pm, a == body_ ? b : a, a == body_);
        }
    }

    // Calls back once per contact point, not once per body. The distance is negative where the
    // shapes overlap.
    void fixedContacts(const std::function<void(Vec3 normal, float distance)>& each) const override {
        chassisManifolds([&](const btPersistentManifold& pm, const btCollisionObject* other, bool first) {
            if (!fixedSolid(other)) return;
            for (int k = 0; k < pm.getNumContacts(); ++k) {
                const btManifoldPoint& pt = pm.getContactPoint(k);
                // Bullet's normal points from the second body to the first, so it already points
                // at the chassis when the chassis is first.
                Vec3 n = toRp(pt.m_normalWorldOnB);
                if (!first) n = -n;  // from the other toward the chassis
                each(n, static_cast<float>(pt.getDistance()));
            }
        });
    }

    void movingContacts(const std::function<void(MovingBody& body, float nearest)>& each) const override {
        chassisManifolds([&](const btPersistentManifold& pm, const btCollisionObject* o, bool) {
            btRigidBody* other = const_cast<btRigidBody*>(btRigidBody::upcast(o));
            // Both tests are needed: a kinematic body may still carry a mass, and the inverse mass
            // above zero is what BulletMovingBody::mass() divides by.
            if (!other || !(other->getInvMass() > 0.0f) || other->isStaticOrKinematicObject()) return;
            // Stays infinite when the manifold has no points, so a caller comparing it with a
            // limit sees such a body as out of reach.
            float nearest = std::numeric_limits<float>::infinity();
            for (int k = 0; k < pm.getNumContacts(); ++k)
                nearest = std::min(nearest, static_cast<float>(pm.getContactPoint(k).getDistance()));
            // Lives only for this callback; the caller must not keep the reference.
            BulletMovingBody moving(other);
            each(moving, nearest);
        });
    }

    std::optional<Vec3> fixedRay(Vec3 from, Vec3 to) const override {
        struct Solid : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Solid(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
            bool needsCollision(btBroadphaseProxy* p) const override {
                // Moving bodies and triggers are passed through, so a fixed surface behind them is
                // still found. The result is that surface's normal, not the point or the distance.
                if (p->m_clientObject == self || !ClosestRayResultCallback::needsCollision(p)) return false;
                return fixedSolid(static_cast<const btCollisionObject*>(p->m_clientObject));
            }
        } cb(toBt(from), toBt(to), body_);
        world_->rayTest(toBt(from), toBt(to), cb);
        if (!cb.hasHit()) return std::nullopt;
        return toRp(cb.m_hitNormalWorld);
    }

private:
    btDiscreteDynamicsWorld* world_;
    btRigidBody* body_;
    btRaycastVehicle::btVehicleTuning tuning_;
    // Declared before vehicle_, which holds a pointer to it, so that it is built first and
    // destroyed last.
    WheelRaycaster raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
};

}  // namespace

namespace Physics {

// Returns how far along the path the sphere's centre gets, as a fraction. From z = 0 to z = 10
// with radius 0.5, a wall at z = 5.5 stops the centre at 5 and gives 0.5. An empty result means
// either a free path or no world.
std::optional<float> SphereCastFixed(Vec3 from, Vec3 to, float radius) {
    btDiscreteDynamicsWorld* world = physics::world();
    if (!world) return std::nullopt;
    // Only what stands still and is solid: a body or a trigger passing is not met.
    struct Solid : btCollisionWorld::ClosestConvexResultCallback {
        Solid(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
            auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
            // Kinematic bodies are met as well as static ones.
            if (!o || !o->hasContactResponse() || !o->isStaticOrKinematicObject()) return false;
            return ClosestConvexResultCallback::needsCollision(p);
        }
    } cb(toBt(from), toBt(to));
    btSphereShape sphere(radius);
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(toBt(from));
    b.setOrigin(toBt(to));
    world->convexSweepTest(&sphere, a, b, cb);
    if (!cb.hasHit()) return std::nullopt;
    return static_cast<float>(cb.m_closestHitFraction);
}

bool BodyLife(Rigidbody& rb, std::uint64_t& life) {
    return physics::rigidBodyOf(rb, &life) != nullptr;
}

std::unique_ptr<WheelVehicle> MakeWheelVehicle(Rigidbody& rb, const WheelTuning& tuning) {
    btRigidBody* body = physics::rigidBodyOf(rb);
    btDiscreteDynamicsWorld* world = physics::world();
    if (!body || !world) return nullptr;
    // A sleeping chassis would not answer to its wheels, so it is kept from ever falling asleep.
    // The vehicle holds plain pointers to the body and the world and must not be used after either
    // is gone.
    body->setActivationState(DISABLE_DEACTIVATION);
    return std::make_unique<BulletWheelVehicle>(world, body, tuning);
}

}  // namespace Physics

}  // namespace rp
