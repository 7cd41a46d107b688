#include <algorithm>

#include "backends/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

namespace rp::physics {

namespace {

// A contact with a static mesh takes the normal of the surface it lies on, not of the edge
// between two of its triangles it happens to touch.
bool smoothMeshEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                     const btCollisionObjectWrapper* w1, int part1, int index1) {
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
    return true;
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
    gContactAddedCallback = smoothMeshEdges;
    world.setGravity(btVector3(0, -9.81f, 0));
    // Statics are refreshed one by one when they move; the rest after each step.
    world.setForceUpdateAllAabbs(false);
}

void PhysicsWorld::registerBody(Rigidbody& rb) {
    if (rb.body_) return;
    auto rec = std::make_unique<ObjRec>();
    rec->kind = ObjRec::Body;
    rec->id = nextId++;
    rec->go = &rb.go();
    rec->rb = &rb;
    btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, nullptr);
    rec->co = std::make_unique<btRigidBody>(ci);
    rec->co->setUserPointer(rec.get());
    rb.body_ = rec.get();
    dirtyBodies.insert(rec->id);
    recs[rec->id] = std::move(rec);
    // Colliders below now belong to this body (they may have been static or a parent's).
    for (Collider* c : rb.go().GetComponentsInChildren<Collider>())
        if (ColliderState* cs = c->state_) requeue(*cs);
}

void PhysicsWorld::unregisterBody(Rigidbody& rb) {
    ObjRec* rec = rb.body_;
    if (!rec) return;
    showPhysicsPose(*rec);  // left standing where the body was, not a step behind
    rb.body_ = nullptr;
    std::vector<ColliderState*> orphans = rec->parts;
    for (auto& [id, cs] : colliders)
        if (cs->rec && cs->rec->kind == ObjRec::Trigger && cs->rec->owner == rec) orphans.push_back(cs.get());
    rec->parts.clear();
    // Work out which records go before freeing any: a body's own parts point at the
    // body's record, which must not be read once it is gone.
    std::vector<ObjRec*> triggerRecs;
    for (ColliderState* cs : orphans)
        if (cs->rec && cs->rec != rec && cs->rec->kind == ObjRec::Trigger) triggerRecs.push_back(cs->rec);
    // Out of the world first, while their shapes still exist.
    for (ObjRec* t : triggerRecs) destroyRec(*t);
    destroyRec(*rec);
    for (ColliderState* cs : orphans) {
        cs->rec = nullptr;
        cs->shape.reset();
        cs->mesh.reset();
        pending.insert(cs->id);
    }
}

void PhysicsWorld::rebuildBody(ObjRec& rec) {
    // Built from its object's placement: that must be the body's pose, not one drawn between steps.
    showPhysicsPose(rec);
    btRigidBody* b = rec.body();
    Rigidbody& rb = *rec.rb;
    if (rec.inWorld) {
        world.removeRigidBody(b);
        rec.inWorld = false;
    }
    b->setCollisionShape(nullptr);
    rec.ownShape.reset();
    for (ColliderState* p : rec.parts) {
        p->shape.reset();
        p->mesh.reset();
    }
    const bool kinematic = rb.isKinematic;
    btTransform bodyT = bodyTransform(rb);
    btCollisionShape* shape = nullptr;
    rec.compound = false;
    if (rec.parts.size() == 1 && &rec.parts[0]->c->go() == &rb.go() && rec.parts[0]->c->center == Vec3(0.0f) &&
        rb.centerOfMass == Vec3(0.0f)) {
        shape = buildShape(*rec.parts[0], !kinematic);
    } else if (rec.parts.empty()) {
        rec.ownShape = std::make_unique<btEmptyShape>();
        shape = rec.ownShape.get();
    } else {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rec.parts.size()));
        btTransform inv = bodyT.inverse();
        for (ColliderState* p : rec.parts)
            compound->addChildShape(inv * colliderTransform(*p->c), buildShape(*p, !kinematic));
        rec.compound = true;
        shape = compound.get();
        rec.ownShape = std::move(compound);
    }
    b->setCollisionShape(shape);
    if (!rec.parts.empty()) {
        b->setFriction(rec.parts[0]->c->friction);
        b->setRestitution(rec.parts[0]->c->bounciness);
    }
    if (kinematic) {
        b->setMassProps(0.0f, btVector3(0, 0, 0));
        b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setActivationState(DISABLE_DEACTIVATION);
    } else {
        float mass = std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        if (inertia.fuzzyZero()) inertia = btVector3(1, 1, 1) * (0.4f * mass * 0.25f);  // a 0.5 m ball
        b->setMassProps(mass, inertia);  // also clears the static flag
        b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b->forceActivationState(ACTIVE_TAG);
        b->activate(true);
    }
    b->setFlags(rb.useGravity ? (b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (b->getFlags() | BT_DISABLE_WORLD_GRAVITY));
    b->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
    b->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angularDrag, 0.0f, 1.0f));
    b->setCenterOfMassTransform(bodyT);
    // Bullet derives a kinematic body's motion from its last placement to this one; a body
    // placed here from nowhere (a new one, at the origin) has not moved.
    if (kinematic) b->setInterpolationWorldTransform(bodyT);
    b->updateInertiaTensor();
    world.addRigidBody(b);
    rec.inWorld = true;
    if (!rb.useGravity) b->setGravity(btVector3(0, 0, 0));
    if (!rec.built) {
        rec.built = true;
        b->setLinearVelocity(toBt(kinematic ? Vec3(0.0f) : rb.pendingVelocity_));
        b->setAngularVelocity(toBt(kinematic ? Vec3(0.0f) : rb.pendingAngular_));
    } else if (rec.builtKinematic && !kinematic) {
        // Let go: it carries on with the motion it was moved with, at rest if it stood still.
        b->setLinearVelocity(toBt(rec.preVelocity));
    }
    rec.builtKinematic = kinematic;
    rec.lastVersion = rb.go().placementVersion();
    rec.lastPos = toRp(bodyT.getOrigin());
}

void PhysicsWorld::registerCollider(Collider& c) {
    if (c.state_) return;
    auto cs = std::make_unique<ColliderState>();
    cs->id = nextId++;
    cs->c = &c;
    c.state_ = cs.get();
    pending.insert(cs->id);
    colliders[cs->id] = std::move(cs);
}

void PhysicsWorld::unregisterCollider(Collider& c) {
    ColliderState* cs = c.state_;
    if (!cs) return;
    detach(*cs);
    pending.erase(cs->id);
    c.state_ = nullptr;
    colliders.erase(cs->id);
}

void PhysicsWorld::requeue(ColliderState& cs) {
    detach(cs);
    pending.insert(cs.id);
}

void PhysicsWorld::detach(ColliderState& cs) {
    ObjRec* rec = cs.rec;
    if (!rec) return;
    cs.rec = nullptr;
    if (rec->kind == ObjRec::Body) {
        std::erase(rec->parts, &cs);
        // Now, not later: the body's compound still points at this collider's shape.
        rebuildBody(*rec);
    } else {
        destroyRec(*rec);
    }
    cs.shape.reset();
    cs.mesh.reset();
}

ObjRec* PhysicsWorld::ownerOf(GameObject& g) {
    for (GameObject* o = &g; o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = componentAs<Rigidbody>(comp.get()); rb && rb->body_)
                return rb->body_;
    return nullptr;
}

void PhysicsWorld::place(ColliderState& cs) {
    Collider& c = *cs.c;
    ObjRec* owner = ownerOf(c.go());
    if (!c.isTrigger && owner) {
        cs.rec = owner;
        auto at = std::lower_bound(owner->parts.begin(), owner->parts.end(), &cs,
                                   [](ColliderState* a, ColliderState* b) { return a->id < b->id; });
        owner->parts.insert(at, &cs);
        dirtyBodies.insert(owner->id);
        return;
    }
    auto rec = std::make_unique<ObjRec>();
    rec->id = nextId++;
    rec->go = &c.go();
    rec->collider = &cs;
    btTransform t = colliderTransform(c);
    if (c.isTrigger) {
        rec->kind = ObjRec::Trigger;
        rec->owner = owner;
        rec->co = std::make_unique<btCollisionObject>();
        rec->co->setCollisionShape(buildShape(cs, true));
        rec->co->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        rec->co->setWorldTransform(t);
    } else {
        rec->kind = ObjRec::Static;
        btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, buildShape(cs, false));
        ci.m_friction = c.friction;
        ci.m_restitution = c.bounciness;
        ci.m_startWorldTransform = t;
        rec->co = std::make_unique<btRigidBody>(ci);
        if (cs.edges) rec->co->setCollisionFlags(rec->co->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        world.addRigidBody(rec->body());
        rec->inWorld = true;
    }
    rec->co->setUserPointer(rec.get());
    rec->lastVersion = c.go().placementVersion();
    cs.rec = rec.get();
    recs[rec->id] = std::move(rec);
}

void PhysicsWorld::destroyRec(ObjRec& rec) {
    if (rec.inWorld) world.removeCollisionObject(rec.co.get());
    rec.inWorld = false;
    std::uint64_t id = rec.id;
    auto involves = [id](const std::pair<std::uint64_t, std::uint64_t>& p) { return p.first == id || p.second == id; };
    std::erase_if(touching, involves);
    std::erase_if(overlapping, involves);
    dirtyBodies.erase(id);
    recs.erase(id);
}

void PhysicsWorld::detachAll() {
    for (auto& [id, cs] : colliders) cs->c->state_ = nullptr;
    for (auto& [id, rec] : recs) {
        if (rec->inWorld) world.removeCollisionObject(rec->co.get());
        rec->inWorld = false;
        if (rec->rb) rec->rb->body_ = nullptr;
    }
    recs.clear();
    colliders.clear();
    pending.clear();
    dirtyBodies.clear();
}

void PhysicsWorld::flush() {
    size_t placed = 0;
    while (!pending.empty() || !dirtyBodies.empty()) {
        auto queued = std::move(pending);
        pending.clear();
        placed += queued.size();
        for (auto id : queued)
            if (auto it = colliders.find(id); it != colliders.end() && !it->second->rec) place(*it->second);
        auto bodies = std::move(dirtyBodies);
        dirtyBodies.clear();
        for (auto id : bodies)
            if (auto it = recs.find(id); it != recs.end()) rebuildBody(*it->second);
    }
    // A scene's worth of colliders at once (a level loading): the broadphase's trees, grown one
    // insertion at a time, are rebuilt balanced, so that ray casts and trigger tests look
    // through a few levels of it instead of long chains.
    if (placed >= 32) broadphase.optimize();
}

ColliderState* PhysicsWorld::partAt(const ObjRec& rec, int index) const {
    if (rec.kind != ObjRec::Body) return rec.collider;
    if (rec.parts.empty()) return nullptr;
    if (rec.compound && index >= 0 && static_cast<size_t>(index) < rec.parts.size()) return rec.parts[index];
    return rec.parts[0];
}

GameObject* PhysicsWorld::colliderObject(const ObjRec& rec, int index) const {
    ColliderState* p = partAt(rec, index);
    return p ? &p->c->go() : rec.go;
}

GameObject* PhysicsWorld::bodyObject(const ObjRec& rec) const {
    if (rec.kind == ObjRec::Body) return rec.go;
    if (rec.kind == ObjRec::Trigger && rec.owner) return rec.owner->go;
    return nullptr;
}

}  // namespace rp::physics
