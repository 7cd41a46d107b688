#include <algorithm>
#include <utility>

#include "engine/engine.h"
#include "backends/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace rp::physics {

void PhysicsWorld::syncPlacements(float dt) {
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
            // Where it starts this step from, teleport and all: a jump is never drawn as a glide.
            if (rec.blends()) {
                rec.prevPose = b->getWorldTransform();
                // The velocity as the last step left it, not after this step's own pushes
                // (a bike's engine and tyres act before the world steps): a drawn velocity
                // that jumped at each push would make what follows it jump too.
                rec.prevVelocity = rec.posesKnown ? rec.curVelocity : rec.preVelocity;
            }
            rec.posesKnown = false;
        }
    }
}

void PhysicsWorld::placeObject(ObjRec& rec, const btTransform& t) {
    Quat q = glm::normalize(toRp(t.getRotation()));
    GameObject& g = *rec.go;
    g.setRotation(q);
    g.setPosition(toRp(t.getOrigin()) - q * comOffset(*rec.rb));
    rec.lastVersion = g.placementVersion();
    rec.lastPos = toRp(t.getOrigin());
}

void PhysicsWorld::writeBack() {
    for (auto& [id, recp] : recs) {
        ObjRec& rec = *recp;
        if (rec.kind != ObjRec::Body || rec.rb->isKinematic) continue;
        if (rec.blends()) {
            rec.curPose = rec.body()->getWorldTransform();
            rec.curVelocity = toRp(rec.body()->getLinearVelocity());
            rec.posesKnown = true;
        }
        if (rec.body()->isActive()) placeObject(rec, rec.body()->getWorldTransform());
    }
    // Triggers riding on bodies follow them now, before they are tested.
    for (auto& [id, recp] : recs) {
        ObjRec& rec = *recp;
        if (rec.kind != ObjRec::Trigger || rec.go->placementVersion() == rec.lastVersion) continue;
        rec.co->setWorldTransform(colliderTransform(*rec.collider->c));
        rec.lastVersion = rec.go->placementVersion();
    }
}

PhysicsWorld::Side PhysicsWorld::sideOf(const ObjRec& rec, int index) const {
    Side s;
    GameObject* c = colliderObject(rec, index);
    GameObject* b = bodyObject(rec);
    s.collider = c;
    if (b && b != c) s.body = b;
    s.velocity = rec.kind == ObjRec::Body ? rec.preVelocity
                                          : (rec.owner ? rec.owner->preVelocity : Vec3(0.0f));
    return s;
}

namespace {
using Pair = std::pair<std::uint64_t, std::uint64_t>;
bool among(const std::vector<Pair>& sorted, const Pair& p) { return std::binary_search(sorted.begin(), sorted.end(), p); }
// `now` becomes the sorted set of pairs; the old set's storage is kept for the next step.
void settle(std::vector<Pair>& set, std::vector<Pair>& now) {
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    set.swap(now);
    now.clear();
}
}  // namespace

PhysicsWorld::EventMap PhysicsWorld::gatherCollisions() {
    EventMap began;
    std::vector<Pair>& now = scratchPairs;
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
            now.push_back(key);
            if (among(touching, key)) break;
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
    settle(touching, now);
    return began;
}

struct PhysicsWorld::OverlapCallback : btCollisionWorld::ContactResultCallback {
    const ObjRec* trigger = nullptr;
    std::vector<std::pair<std::uint64_t, int>>* found = nullptr;  // other rec id, its part index
    // What could never count is turned away before Bullet works out a contact: a trigger's own
    // body, and the ground and walls under a trigger that stands still. A pickup on the road
    // would otherwise cost a convex contact test against the road every step.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        auto* rec = static_cast<const ObjRec*>(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        if (!rec || rec == trigger->owner) return false;
        return trigger->owner || rec->kind != ObjRec::Static;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > kTouching) return 0;
        bool triggerFirst = w0->getCollisionObject() == trigger->co.get();
        report(triggerFirst ? w1->getCollisionObject() : w0->getCollisionObject(), triggerFirst ? i1 : i0);
        return 0;
    }
    void report(const btCollisionObject* other, int index) {
        auto* rec = static_cast<const ObjRec*>(other->getUserPointer());
        if (!rec || rec == trigger->owner) return;          // its own body
        if (!trigger->owner && rec->kind == ObjRec::Static) return;  // two statics
        // The first part reported for an object is the one told.
        for (const auto& f : *found)
            if (f.first == rec->id) return;
        found->emplace_back(rec->id, index);
    }
};

namespace {

// A trigger only asks whether something touches it, not how deep it goes. Bullet's contact test
// works out the depth of every overlap (EPA), which against a bike's hull of a few hundred
// points costs tens of thousands of instructions a step for as long as the bike is inside a
// zone. Two convex shapes are told apart by their distance (GJK) alone; anything else (a
// compound, a mesh) still takes Bullet's full test.
struct TriggerSweep : btBroadphaseAabbCallback {
    btCollisionWorld& world;
    btCollisionObject* trigger;
    btCollisionWorld::ContactResultCallback& cb;
    void (*report)(btCollisionWorld::ContactResultCallback&, const btCollisionObject*);
    TriggerSweep(btCollisionWorld& w, btCollisionObject* t, btCollisionWorld::ContactResultCallback& c,
                 void (*r)(btCollisionWorld::ContactResultCallback&, const btCollisionObject*))
        : world(w), trigger(t), cb(c), report(r) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == trigger || !cb.needsCollision(other->getBroadphaseHandle())) return true;
        const btCollisionShape* a = trigger->getCollisionShape();
        const btCollisionShape* b = other->getCollisionShape();
        if (!a->isConvex() || !b->isConvex()) {
            world.contactPairTest(trigger, other, cb);
            return true;
        }
        auto* ca = static_cast<const btConvexShape*>(a);
        auto* cbShape = static_cast<const btConvexShape*>(b);
        btGjkEpaSolver2::sResults r;
        btVector3 guess = other->getWorldTransform().getOrigin() - trigger->getWorldTransform().getOrigin();
        if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
        // Measured between the shapes without their margins: the margins come off the distance.
        bool apart = btGjkEpaSolver2::Distance(ca, trigger->getWorldTransform(), cbShape, other->getWorldTransform(), guess, r);
        if (!apart || r.distance - ca->getMargin() - cbShape->getMargin() <= kTouching) report(cb, other);
        return true;
    }
};

}  // namespace

PhysicsWorld::EventMap PhysicsWorld::gatherOverlaps() {
    EventMap began;
    std::vector<Pair>& now = scratchPairs;
    std::vector<std::pair<std::uint64_t, int>> found;
    for (auto& [id, recp] : recs) {
        if (recp->kind != ObjRec::Trigger) continue;
        OverlapCallback cb;
        cb.trigger = recp.get();
        found.clear();
        cb.found = &found;
        btVector3 lo, hi;
        btCollisionObject* co = recp->co.get();
        co->getCollisionShape()->getAabb(co->getWorldTransform(), lo, hi);
        TriggerSweep sweep(world, co, cb, [](btCollisionWorld::ContactResultCallback& c, const btCollisionObject* o) {
            static_cast<OverlapCallback&>(c).report(o, -1);
        });
        world.getBroadphase()->aabbTest(lo, hi, sweep);
        // In the order of the others' ids, as before: handlers run in a repeatable order.
        std::sort(found.begin(), found.end());
        for (auto [otherId, index] : found) {
            auto key = std::make_pair(id, otherId);
            now.push_back(key);
            if (among(overlapping, key)) continue;
            Event& e = began[key];
            e.a = sideOf(*recp, -1);
            e.b = sideOf(*recs.at(otherId), index);
        }
    }
    settle(overlapping, now);
    return began;
}

void PhysicsWorld::tellTrigger(const Side& self, const Side& other) {
    GameObject* o = other.collider.get();
    if (!o) return;
    if (GameObject* c = self.collider.get()) Engine::current().dispatchTrigger(*c, *o);
    if (GameObject* b = self.body.get()) Engine::current().dispatchTrigger(*b, *o);
}

void PhysicsWorld::tellCollision(const Side& self, const Side& other, Collision& col) {
    col.gameObject = other.collider.get();
    if (!col.gameObject) return;
    col.relativeVelocity = other.velocity - self.velocity;
    if (GameObject* c = self.collider.get()) Engine::current().dispatchCollision(*c, col);
    if (GameObject* b = self.body.get()) Engine::current().dispatchCollision(*b, col);
}

void PhysicsWorld::showBetweenSteps(float fraction) {
    for (auto& [id, recp] : recs) {
        ObjRec& rec = *recp;
        if (!rec.blends() || !rec.posesKnown || rec.go->placementVersion() != rec.lastVersion) continue;
        Vec3 p0 = toRp(rec.prevPose.getOrigin()), p1 = toRp(rec.curPose.getOrigin());
        Quat q0 = toRp(rec.prevPose.getRotation()), q1 = toRp(rec.curPose.getRotation());
        if (p0 == p1 && q0 == q1) continue;  // at rest, or just teleported: it stands where it is
        Quat q = glm::slerp(glm::normalize(q0), glm::normalize(q1), fraction);
        Vec3 p = glm::mix(p0, p1, fraction);
        GameObject& g = *rec.go;
        g.setRotation(q);
        g.setPosition(p - glm::normalize(q) * comOffset(*rec.rb));
        rec.lastVersion = rec.shownVersion = g.placementVersion();
        rec.shownVelocity = glm::mix(rec.prevVelocity, rec.curVelocity, fraction);
        rec.shown = anyShown = true;
    }
}

void PhysicsWorld::showPhysicsPose(ObjRec& rec) {
    if (!rec.shown) return;
    rec.shown = false;
    if (rec.kind == ObjRec::Body && rec.go->placementVersion() == rec.shownVersion)
        placeObject(rec, rec.body()->getWorldTransform());
}

void PhysicsWorld::showPhysicsPoses() {
    if (!anyShown) return;
    anyShown = false;
    for (auto& [id, recp] : recs) showPhysicsPose(*recp);
}

void PhysicsWorld::step(float dt) {
    // The step works from the bodies' own poses, whatever a frame drew between steps.
    showPhysicsPoses();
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
    // One report per pair, its contacts handed over rather than copied: told to the first
    // side, then turned round, normals and all, for the other.
    Collision col;
    for (auto& [key, e] : collisions) {
        col.contacts.swap(e.contactsA);
        tellCollision(e.a, e.b, col);
        for (auto& p : col.contacts) p.normal = -p.normal;
        tellCollision(e.b, e.a, col);
    }
}

}  // namespace rp::physics
