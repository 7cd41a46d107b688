#include "platform/physics.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "platform/app_hooks.h"
#include "platform/log.h"
#include "platform/physics_internal.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace rp {

using physics::toBt;
using physics::toRp;

struct PhysicsAccess {
    static Vec3& velocity(Rigidbody& rb) { return rb.pendingVelocity_; }
    static Vec3& angular(Rigidbody& rb) { return rb.pendingAngular_; }
};

namespace {

PhysicsModule* gModule = nullptr;
// A manifold point this close (or overlapping) counts as touching.
constexpr float kTouching = 0.005f;
constexpr float kMinExtent = 0.001f;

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
    unsigned lastVersion = ~0u;
    Vec3 lastPos{0.0f};
    Vec3 preVelocity{0.0f};
    btRigidBody* body() const { return static_cast<btRigidBody*>(co.get()); }
};

struct ColliderState {
    std::uint64_t id = 0;
    Collider* c = nullptr;
    ObjRec* rec = nullptr;  // its own rec (static, trigger) or the body it is part of
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    bool warned = false;
};

btTransform makeTransform(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

btTransform colliderTransform(const Collider& c) {
    GameObject& g = c.go();
    return makeTransform(g.position() + g.rotation() * (c.center * g.lossyScale()), g.rotation());
}

Vec3 comOffset(const Rigidbody& rb) { return rb.centerOfMass * rb.go().lossyScale(); }

btTransform bodyTransform(const Rigidbody& rb) {
    GameObject& g = rb.go();
    return makeTransform(g.position() + g.rotation() * comOffset(rb), g.rotation());
}

const Mesh* meshOf(const Collider& c) {
    // By name: the mesh component's class lives with the renderer.
    Component* f = c.go().GetComponent("MeshFilter");
    return f ? static_cast<MeshFilter*>(f)->current() : nullptr;
}

}  // namespace

// ---- the world ---------------------------------------------------------------------------------

struct PhysicsModule::Impl {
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
    std::set<std::pair<std::uint64_t, std::uint64_t>> touching, overlapping;

    Impl() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Statics are refreshed one by one when they move; the rest after each step.
        world.setForceUpdateAllAabbs(false);
    }
    ~Impl() { detachAll(); }

    // -- bodies

    void registerBody(Rigidbody& rb) {
        if (rb.backend) return;
        auto rec = std::make_unique<ObjRec>();
        rec->kind = ObjRec::Body;
        rec->id = nextId++;
        rec->go = &rb.go();
        rec->rb = &rb;
        btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, nullptr);
        rec->co = std::make_unique<btRigidBody>(ci);
        rec->co->setUserPointer(rec.get());
        rb.backend = rec.get();
        dirtyBodies.insert(rec->id);
        recs[rec->id] = std::move(rec);
        // Colliders below now belong to this body (they may have been static or a parent's).
        for (Collider* c : rb.go().GetComponentsInChildren<Collider>())
            if (auto* cs = static_cast<ColliderState*>(c->backend)) requeue(*cs);
    }

    void unregisterBody(Rigidbody& rb) {
        auto* rec = static_cast<ObjRec*>(rb.backend);
        if (!rec) return;
        rb.backend = nullptr;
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

    void rebuildBody(ObjRec& rec) {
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
        b->updateInertiaTensor();
        world.addRigidBody(b);
        rec.inWorld = true;
        if (!rb.useGravity) b->setGravity(btVector3(0, 0, 0));
        if (!rec.built) {
            rec.built = true;
            b->setLinearVelocity(toBt(PhysicsAccess::velocity(rb)));
            b->setAngularVelocity(toBt(PhysicsAccess::angular(rb)));
        }
        rec.lastVersion = rb.go().placementVersion();
        rec.lastPos = toRp(bodyT.getOrigin());
    }


    // -- colliders

    void registerCollider(Collider& c) {
        if (c.backend) return;
        auto cs = std::make_unique<ColliderState>();
        cs->id = nextId++;
        cs->c = &c;
        c.backend = cs.get();
        pending.insert(cs->id);
        colliders[cs->id] = std::move(cs);
    }

    void unregisterCollider(Collider& c) {
        auto* cs = static_cast<ColliderState*>(c.backend);
        if (!cs) return;
        detach(*cs);
        pending.erase(cs->id);
        c.backend = nullptr;
        colliders.erase(cs->id);
    }

    // Takes a collider out of whatever holds it and queues it to be placed again.
    void requeue(ColliderState& cs) {
        detach(cs);
        pending.insert(cs.id);
    }

    void detach(ColliderState& cs) {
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

    ObjRec* ownerOf(GameObject& g) {
        for (GameObject* o = &g; o; o = o->parent())
            for (auto& comp : o->components())
                if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->backend)
                    return static_cast<ObjRec*>(rb->backend);
        return nullptr;
    }

    void place(ColliderState& cs) {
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
            world.addRigidBody(rec->body());
            rec->inWorld = true;
        }
        rec->co->setUserPointer(rec.get());
        rec->lastVersion = c.go().placementVersion();
        cs.rec = rec.get();
        recs[rec->id] = std::move(rec);
    }

    btCollisionShape* buildShape(ColliderState& cs, bool convexMesh) {
        Collider& c = *cs.c;
        Vec3 s = glm::abs(c.go().lossyScale());
        float maxS = std::max({s.x, s.y, s.z});
        std::unique_ptr<btCollisionShape> shape;
        if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
            shape = std::make_unique<btBoxShape>(toBt(glm::max(glm::abs(box->size) * s * 0.5f, Vec3(kMinExtent))));
        } else if (auto* sph = dynamic_cast<SphereCollider*>(&c)) {
            shape = std::make_unique<btSphereShape>(std::max(std::abs(sph->radius) * maxS, kMinExtent));
        } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
            float r = std::max(std::abs(cap->radius) * std::max(s.x, s.z), kMinExtent);
            float straight = std::max(std::abs(cap->height) * s.y - 2.0f * r, 0.0f);
            shape = std::make_unique<btCapsuleShape>(r, straight);
        } else {
            shape = buildMeshShape(cs, s, convexMesh);
        }
        cs.shape = std::move(shape);
        return cs.shape.get();
    }

    std::unique_ptr<btCollisionShape> buildMeshShape(ColliderState& cs, Vec3 s, bool convex) {
        const Mesh* mesh = meshOf(*cs.c);
        size_t triangles = mesh ? (mesh->indices.empty() ? mesh->vertices.size() / 3 : mesh->indices.size() / 3) : 0;
        if (!mesh || mesh->vertices.empty() || triangles == 0) {
            if (!cs.warned) log::line(fmt::format("MeshCollider on '{}': no mesh to build from", cs.c->go().path()));
            cs.warned = true;
            return std::make_unique<btEmptyShape>();
        }
        if (convex) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& v : mesh->vertices) hull->addPoint(toBt(v * s), false);
            hull->recalcLocalAabb();
            return hull;
        }
        cs.mesh = std::make_unique<btTriangleMesh>();
        auto vert = [&](size_t i) { return toBt(mesh->vertices[i] * s); };
        size_t nv = mesh->vertices.size();
        for (size_t t = 0; t < triangles; ++t) {
            size_t i0 = mesh->indices.empty() ? 3 * t : mesh->indices[3 * t];
            size_t i1 = mesh->indices.empty() ? 3 * t + 1 : mesh->indices[3 * t + 1];
            size_t i2 = mesh->indices.empty() ? 3 * t + 2 : mesh->indices[3 * t + 2];
            if (i0 >= nv || i1 >= nv || i2 >= nv) continue;  // a broken index list: skip, do not read past
            cs.mesh->addTriangle(vert(i0), vert(i1), vert(i2));
        }
        if (cs.mesh->getNumTriangles() == 0) return std::make_unique<btEmptyShape>();
        return std::make_unique<btBvhTriangleMeshShape>(cs.mesh.get(), true);
    }

    void destroyRec(ObjRec& rec) {
        if (rec.inWorld) world.removeCollisionObject(rec.co.get());
        rec.inWorld = false;
        std::uint64_t id = rec.id;
        auto involves = [id](const std::pair<std::uint64_t, std::uint64_t>& p) { return p.first == id || p.second == id; };
        std::erase_if(touching, involves);
        std::erase_if(overlapping, involves);
        dirtyBodies.erase(id);
        recs.erase(id);
    }

    void detachAll() {
        for (auto& [id, cs] : colliders) cs->c->backend = nullptr;
        for (auto& [id, rec] : recs) {
            if (rec->inWorld) world.removeCollisionObject(rec->co.get());
            rec->inWorld = false;
            if (rec->rb) rec->rb->backend = nullptr;
        }
        recs.clear();
        colliders.clear();
        pending.clear();
        dirtyBodies.clear();
    }

    // Everything queued since the last step goes into the world now.
    void flush() {
        while (!pending.empty() || !dirtyBodies.empty()) {
            auto queued = std::move(pending);
            pending.clear();
            for (auto id : queued)
                if (auto it = colliders.find(id); it != colliders.end() && !it->second->rec) place(*it->second);
            auto bodies = std::move(dirtyBodies);
            dirtyBodies.clear();
            for (auto id : bodies)
                if (auto it = recs.find(id); it != recs.end()) rebuildBody(*it->second);
        }
    }

    ColliderState* partAt(const ObjRec& rec, int index) const {
        if (rec.kind != ObjRec::Body) return rec.collider;
        if (rec.parts.empty()) return nullptr;
        if (rec.compound && index >= 0 && static_cast<size_t>(index) < rec.parts.size()) return rec.parts[index];
        return rec.parts[0];
    }
    GameObject* colliderObject(const ObjRec& rec, int index) const {
        ColliderState* p = partAt(rec, index);
        return p ? &p->c->go() : rec.go;
    }
    GameObject* bodyObject(const ObjRec& rec) const {
        if (rec.kind == ObjRec::Body) return rec.go;
        if (rec.kind == ObjRec::Trigger && rec.owner) return rec.owner->go;
        return nullptr;
    }

    // -- the step

    void syncPlacements(float dt) {
        for (auto& [id, recp] : recs) {
            ObjRec& rec = *recp;
            unsigned version = rec.go->placementVersion();
            if (rec.kind != ObjRec::Body) {
                if (version == rec.lastVersion) continue;
                btTransform t = colliderTransform(*rec.collider->c);
                rec.co->setWorldTransform(t);
                rec.co->setInterpolationWorldTransform(t);
                if (rec.inWorld) world.updateSingleAabb(rec.co.get());
                rec.lastVersion = version;
                continue;
            }
            btRigidBody* b = rec.body();
            if (rec.rb->isKinematic) {
                Vec3 pos = rec.lastPos;
                if (version != rec.lastVersion) {
                    btTransform t = bodyTransform(*rec.rb);
                    b->setWorldTransform(t);  // Bullet derives the kinematic velocity from the move
                    pos = toRp(t.getOrigin());
                    rec.lastVersion = version;
                }
                rec.preVelocity = (pos - rec.lastPos) / dt;
                rec.lastPos = pos;
            } else {
                if (version != rec.lastVersion) {
                    // Moved by game code: a teleport that keeps the velocities.
                    b->setCenterOfMassTransform(bodyTransform(*rec.rb));
                    b->activate(true);
                    world.updateSingleAabb(b);
                    rec.lastVersion = version;
                }
                rec.preVelocity = toRp(b->getLinearVelocity());
            }
        }
    }

    void writeBack() {
        for (auto& [id, recp] : recs) {
            ObjRec& rec = *recp;
            if (rec.kind != ObjRec::Body || rec.rb->isKinematic || !rec.body()->isActive()) continue;
            const btTransform& t = rec.body()->getWorldTransform();
            Quat q = glm::normalize(toRp(t.getRotation()));
            GameObject& g = *rec.go;
            g.setRotation(q);
            g.setPosition(toRp(t.getOrigin()) - q * comOffset(*rec.rb));
            rec.lastVersion = g.placementVersion();
            rec.lastPos = toRp(t.getOrigin());
        }
        // Triggers riding on bodies follow them now, before they are tested.
        for (auto& [id, recp] : recs) {
            ObjRec& rec = *recp;
            if (rec.kind != ObjRec::Trigger || rec.go->placementVersion() == rec.lastVersion) continue;
            rec.co->setWorldTransform(colliderTransform(*rec.collider->c));
            rec.lastVersion = rec.go->placementVersion();
        }
    }

    struct Side {
        Ref<GameObject> collider;
        Ref<GameObject> body;  // empty when the same as collider or none
        Vec3 velocity{0.0f};
    };
    struct Event {
        Side a, b;
        std::vector<ContactPoint> contactsA;  // normals into a
    };

    Side sideOf(const ObjRec& rec, int index) const {
        Side s;
        GameObject* c = colliderObject(rec, index);
        GameObject* b = bodyObject(rec);
        s.collider = c;
        if (b && b != c) s.body = b;
        s.velocity = rec.kind == ObjRec::Body ? rec.preVelocity
                                              : (rec.owner ? rec.owner->preVelocity : Vec3(0.0f));
        return s;
    }

    std::map<std::pair<std::uint64_t, std::uint64_t>, Event> gatherCollisions() {
        std::map<std::pair<std::uint64_t, std::uint64_t>, Event> began;
        std::set<std::pair<std::uint64_t, std::uint64_t>> now;
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            auto* r0 = static_cast<ObjRec*>(m->getBody0()->getUserPointer());
            auto* r1 = static_cast<ObjRec*>(m->getBody1()->getUserPointer());
            if (!r0 || !r1) continue;
            bool swapped = r0->id > r1->id;
            ObjRec* a = swapped ? r1 : r0;
            ObjRec* b = swapped ? r0 : r1;
            auto key = std::make_pair(a->id, b->id);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (pt.getDistance() > kTouching) continue;
                now.insert(key);
                if (touching.count(key)) break;
                auto [it, fresh] = began.try_emplace(key);
                Event& e = it->second;
                if (fresh) {
                    e.a = sideOf(*a, swapped ? pt.m_index1 : pt.m_index0);
                    e.b = sideOf(*b, swapped ? pt.m_index0 : pt.m_index1);
                }
                // Bullet's normal lies on body 1 and points toward body 0: into body 0.
                Vec3 n0 = toRp(pt.m_normalWorldOnB);
                Vec3 intoA = swapped ? -n0 : n0;
                Vec3 p = (toRp(pt.getPositionWorldOnA()) + toRp(pt.getPositionWorldOnB())) * 0.5f;
                e.contactsA.push_back({p, intoA});
            }
        }
        touching = std::move(now);
        return began;
    }

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const ObjRec* trigger = nullptr;
        std::map<std::uint64_t, int> found;  // other rec id -> its part index
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > kTouching) return 0;
            bool triggerFirst = w0->getCollisionObject() == trigger->co.get();
            const btCollisionObject* other = triggerFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            int index = triggerFirst ? i1 : i0;
            auto* rec = static_cast<const ObjRec*>(other->getUserPointer());
            if (!rec || rec == trigger->owner) return 0;          // its own body
            if (!trigger->owner && rec->kind == ObjRec::Static) return 0;  // two statics
            found.try_emplace(rec->id, index);
            return 0;
        }
    };

    std::map<std::pair<std::uint64_t, std::uint64_t>, Event> gatherOverlaps() {
        std::map<std::pair<std::uint64_t, std::uint64_t>, Event> began;
        std::set<std::pair<std::uint64_t, std::uint64_t>> now;
        for (auto& [id, recp] : recs) {
            if (recp->kind != ObjRec::Trigger) continue;
            OverlapCallback cb;
            cb.trigger = recp.get();
            world.contactTest(recp->co.get(), cb);
            for (auto [otherId, index] : cb.found) {
                auto key = std::make_pair(id, otherId);
                now.insert(key);
                if (overlapping.count(key)) continue;
                Event& e = began[key];
                e.a = sideOf(*recp, -1);
                e.b = sideOf(*recs.at(otherId), index);
            }
        }
        overlapping = std::move(now);
        return began;
    }

    static void tellTrigger(const Side& self, const Side& other) {
        GameObject* o = other.collider.get();
        if (!o) return;
        if (GameObject* c = self.collider.get()) Engine::current().dispatchTrigger(*c, *o);
        if (GameObject* b = self.body.get()) Engine::current().dispatchTrigger(*b, *o);
    }

    static void tellCollision(const Side& self, const Side& other, std::vector<ContactPoint> contacts) {
        Collision col;
        col.gameObject = other.collider.get();
        if (!col.gameObject) return;
        col.relativeVelocity = other.velocity - self.velocity;
        col.contacts = std::move(contacts);
        if (GameObject* c = self.collider.get()) Engine::current().dispatchCollision(*c, col);
        if (GameObject* b = self.body.get()) Engine::current().dispatchCollision(*b, col);
    }

    void step(float dt) {
        flush();
        syncPlacements(dt);
        world.stepSimulation(dt, 0);
        writeBack();
        world.updateAabbs();
        auto collisions = gatherCollisions();
        auto entries = gatherOverlaps();
        // The world is left alone from here: handlers may change anything.
        if (!Engine::tryCurrent()) return;
        for (auto& [key, e] : entries) {
            tellTrigger(e.a, e.b);
            tellTrigger(e.b, e.a);
        }
        for (auto& [key, e] : collisions) {
            std::vector<ContactPoint> intoB = e.contactsA;
            for (auto& p : intoB) p.normal = -p.normal;
            tellCollision(e.a, e.b, e.contactsA);
            tellCollision(e.b, e.a, std::move(intoB));
        }
    }
};


namespace {
PhysicsModule::Impl* theWorld() { return gModule ? &gModule->impl() : nullptr; }
// The body's record, built first if it is still queued (so that what is set on it now
// lands on the body as it will be stepped).
ObjRec* recOf(const Rigidbody& rb) {
    auto* r = static_cast<ObjRec*>(rb.backend);
    if (r && !r->built)
        if (auto* w = theWorld()) w->flush();
    return r;
}
}  // namespace

// ---- the module --------------------------------------------------------------------------------

PhysicsModule::PhysicsModule() : impl_(std::make_unique<Impl>()) {
    assert(!gModule && "only one physics module at a time");
    gModule = this;
    if (Engine* e = Engine::tryCurrent())
        e->forEachObject([this](GameObject& g) {
            if (!g.activeInHierarchy() || g.destroyed()) return;
            for (auto& c : g.components()) {
                if (!c->enabled()) continue;
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) impl_->registerBody(*rb);
                if (auto* col = dynamic_cast<Collider*>(c.get())) impl_->registerCollider(*col);
            }
        });
}

PhysicsModule::~PhysicsModule() {
    if (Engine* e = Engine::tryCurrent()) e->removeModule(this);
    impl_.reset();
    gModule = nullptr;
}

PhysicsModule* PhysicsModule::current() { return gModule; }

void PhysicsModule::physicsStep(float dt) { impl_->step(dt); }

namespace {
[[maybe_unused]] const bool physicsRegistered = app::registerModule(
    {"physics", app::order::Physics, false, [](const app::AppOptions&) { return std::make_unique<PhysicsModule>(); }});
}  // namespace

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

void Rigidbody::setKinematic(bool k) {
    if (isKinematic == k) return;
    isKinematic = k;
    if (ObjRec* r = recOf(*this))
        if (auto* w = theWorld()) w->dirtyBodies.insert(r->id);
}

void Rigidbody::Refresh() {
    if (ObjRec* r = static_cast<ObjRec*>(backend))
        if (auto* w = theWorld()) w->dirtyBodies.insert(r->id);
}

void Rigidbody::MovePosition(Vec3 p) { Teleport(p, go().rotation()); }

void Rigidbody::Teleport(Vec3 p, Quat q) {
    go().setRotation(q);
    go().setPosition(p);
    ObjRec* r = recOf(*this);
    if (!r || !r->built) {
        pendingVelocity_ = pendingAngular_ = Vec3(0.0f);
        return;
    }
    btRigidBody* b = r->body();
    btTransform t = bodyTransform(*this);
    b->setCenterOfMassTransform(t);
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->clearForces();
    b->activate(true);
    r->lastVersion = go().placementVersion();
    r->lastPos = toRp(t.getOrigin());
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
    if (!w || !backend) return nullptr;
    w->flush();
    auto* cs = static_cast<ColliderState*>(backend);
    if (!cs->rec) return nullptr;
    if (cs->rec->kind == ObjRec::Body) return cs->rec->rb;
    return cs->rec->owner ? cs->rec->owner->rb : nullptr;
}

void Collider::Refresh() {
    if (auto* w = theWorld())
        if (auto* cs = static_cast<ColliderState*>(backend)) w->requeue(*cs);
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
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance) {
    auto* w = theWorld();
    float len = glm::length(direction);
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
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

Vec3 gravity() {
    auto* w = theWorld();
    return w ? toRp(w->world.getGravity()) : Vec3(0.0f, -9.81f, 0.0f);
}

void setGravity(Vec3 g) {
    if (auto* w = theWorld()) w->world.setGravity(toBt(g));
}

void RemoveMeshCollider(GameObject& obj) {
    for (auto& c : obj.components())
        if (auto* m = dynamic_cast<MeshCollider*>(c.get())) m->setEnabled(false);
}

MeshCollider* AddMeshCollider(GameObject& obj) {
    for (auto& c : obj.components())
        if (auto* m = dynamic_cast<MeshCollider*>(c.get())) {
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
