/*
 * Turns a collider and its object's world scale into a Bullet shape sized in world units. The
 * collider's state owns the result, and the callers in the world code get a plain pointer to hang
 * on a body or trigger. Boxes, spheres and capsules are computed directly, while any other
 * collider is built from the object's mesh, as a hull or as a triangle surface.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/mesh.h"
#include "backends/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

namespace rp::physics {

namespace {

const Mesh* meshOf(const Collider& c) {
    const MeshFilter* f = c.go().GetComponent<MeshFilter>();
    return f ? f->current() : nullptr;
}

std::unique_ptr<btCollisionShape> buildMeshShape(ColliderState& cs, Vec3 s, bool convex) {
    const Mesh* mesh = meshOf(*cs.c);
    // Without indices, each three vertices in a row form a triangle; leftovers are dropped, so 7
    // vertices give 2.
    size_t triangles = mesh ? (mesh->indices.empty() ? mesh->vertices.size() / 3 : mesh->indices.size() / 3) : 0;
    if (!mesh || mesh->vertices.empty() || triangles == 0) {
        if (!cs.warned) log::line(fmt::format("MeshCollider on '{}': no mesh to build from", cs.c->go().path()));
        cs.warned = true;
        return std::make_unique<btEmptyShape>();
    }
    if (convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The false puts off the bounds update, which then runs once after the last point instead
        // of at each one.
        for (const Vec3& v : mesh->vertices) hull->addPoint(toBt(v * s), false);
        hull->recalcLocalAabb();
        return hull;
    }
    // Bullet's triangle shape reads this mesh in place, so the collider's state must keep it as
    // long as the shape.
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
    auto shape = std::make_unique<btBvhTriangleMeshShape>(cs.mesh.get(), true);
    cs.edges = std::make_unique<btTriangleInfoMap>();
    // When edges is set, a static body gets the contact callback that smooths hits on inner
    // triangle edges.
    btGenerateInternalEdgeInfo(shape.get(), cs.edges.get());
    return shape;
}

}  // namespace

btCollisionShape* buildShape(ColliderState& cs, bool convexMesh) {
    Collider& c = *cs.c;
    Vec3 s = glm::abs(c.go().lossyScale());
    float maxS = std::max({s.x, s.y, s.z});
    std::unique_ptr<btCollisionShape> shape;
    if (auto* box = componentAs<BoxCollider>(&c)) {
        shape = std::make_unique<btBoxShape>(toBt(glm::max(glm::abs(box->size) * s * 0.5f, Vec3(kMinExtent))));
    } else if (auto* sph = componentAs<SphereCollider>(&c)) {
        shape = std::make_unique<btSphereShape>(std::max(std::abs(sph->radius) * maxS, kMinExtent));
    } else if (auto* cap = componentAs<CapsuleCollider>(&c)) {
        float r = std::max(std::abs(cap->radius) * std::max(s.x, s.z), kMinExtent);
        // Bullet wants the length between the cap centres: height 2 and radius 0.5 at scale 1
        // leave 1, but at x scale 2 the radius is 1 and nothing is left, giving a ball.
        float straight = std::max(std::abs(cap->height) * s.y - 2.0f * r, 0.0f);
        shape = std::make_unique<btCapsuleShape>(r, straight);
    } else {
        shape = buildMeshShape(cs, s, convexMesh);
    }
    cs.shape = std::move(shape);
    return cs.shape.get();
}

}  // namespace rp::physics
