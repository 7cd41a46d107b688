#include "play/mesh_damage.h"

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/log.h"
#include "platform/physics.h"

void MeshDamage::Reflect(rp::ClassBuilder<MeshDamage>& c) {
    c.field("maxMoveDelta", &MeshDamage::maxMoveDelta)
        .field("maxCollisionStrength", &MeshDamage::maxCollisionStrength)
        .field("YforceDamp", &MeshDamage::YforceDamp)
        .field("demolutionRange", &MeshDamage::demolutionRange)
        .field("impactDirManipulator", &MeshDamage::impactDirManipulator)
        .field("optionalMeshList", &MeshDamage::optionalMeshList)
        .state("sqrDemRange", &MeshDamage::sqrDemRange);
}
RP_COMPONENT(MeshDamage)

namespace {

// Like a plain clamp to 0..1, but a force that is not a number (a zero strength range in a
// scene) counts as no force rather than spreading NaN through the vertices.
float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Spherical interpolation of two directions, lengths blended linearly: turns `a` toward `b`.
rp::Vec3 slerpDirection(rp::Vec3 a, rp::Vec3 b, float t) {
    float la = glm::length(a);
    float lb = glm::length(b);
    if (la < 1e-12f || lb < 1e-12f) return a + (b - a) * t;
    rp::Vec3 ua = a / la;
    rp::Vec3 ub = b / lb;
    float cosAngle = glm::clamp(glm::dot(ua, ub), -1.0f, 1.0f);
    rp::Vec3 side = ub - ua * cosAngle;
    float sideLen = glm::length(side);
    rp::Vec3 dir = ua;
    if (sideLen > 1e-6f) {
        float angle = std::acos(cosAngle) * t;
        dir = ua * std::cos(angle) + (side / sideLen) * std::sin(angle);
    }
    return dir * (la + (lb - la) * t);
}

}  // namespace

void MeshDamage::Start() {
    meshfilters.clear();
    if (!optionalMeshList.empty()) {
        meshfilters = optionalMeshList;
    } else {
        for (rp::MeshFilter* m : go().GetComponentsInChildren<rp::MeshFilter>(false)) meshfilters.emplace_back(m);
    }
    // Fixed here: a later change of the range has no effect.
    sqrDemRange = demolutionRange * demolutionRange;
}

void MeshDamage::OnCollisionEnter(const rp::Collision& c) {
    if (c.gameObject && c.gameObject->CompareTag("Concrete")) return;
    // A report without a contact point has no place to dent: leave mesh and shape as they are.
    if (c.contacts.empty()) return;
    rp::Physics::RemoveMeshCollider(go());
    rp::log::line("Collision Entered");

    rp::Vec3 v = c.relativeVelocity;
    v.y *= YforceDamp;
    const rp::ContactPoint& contact = c.contacts.front();
    rp::Vec3 toObject = go().position() - contact.point;
    float len = glm::length(toObject);
    // A contact exactly at the object's position has no direction to weigh the hit by.
    float strength = len > 0.0f ? glm::length(v) * glm::dot(contact.normal, toObject / len) : 0.0f;
    OnMeshForce(contact.point, clamp01(strength / maxCollisionStrength));
}

void MeshDamage::OnMeshForce(rp::Vec4 originPosAndForce) {
    OnMeshForce(rp::Vec3(originPosAndForce), originPosAndForce.w);
}

void MeshDamage::OnMeshForce(rp::Vec3 originPos, float force) {
    force = clamp01(force);
    const rp::Vec3 ownPos = go().position();
    const glm::mat3 ownScale = glm::mat3(glm::scale(glm::mat4(1.0f), go().localScale()));
    const glm::mat3 toOwnLocal = glm::mat3_cast(glm::inverse(go().rotation()));
    const float range = sqrDemRange;
    const float turn = impactDirManipulator;
    const float fullMove = maxMoveDelta * force;

    for (const auto& filter : meshfilters) {
        if (!filter) continue;
        rp::Mesh& mesh = filter->mesh();
        // A vertex's world place is meshPos + meshRot × (v × own scale): the scale is the damaged
        // object's own, the placement that of the mesh's object.
        const glm::mat3 toWorld = glm::mat3_cast(filter->go().rotation()) * ownScale;
        const rp::Vec3 fromOrigin = filter->go().position() - originPos;
        // Straight pushes need no world position: a rotation keeps lengths, so the offset from
        // the impact can be taken in the object's own frame, where the push is applied.
        const glm::mat3 toOwnFromVertex = toOwnLocal * toWorld;
        const rp::Vec3 ownFromOrigin = toOwnLocal * fromOrigin;
        rp::Vec3 lo(std::numeric_limits<float>::max());
        rp::Vec3 hi(std::numeric_limits<float>::lowest());
        if (turn == 0.0f) {
            for (rp::Vec3& vertex : mesh.vertices) {
                rp::Vec3 e = toOwnFromVertex * vertex + ownFromOrigin;
                float sq = glm::dot(e, e);
                // Linear in the squared distance, not the distance. At the impact origin
                // itself there is no way to push.
                if (sq < range && sq > 0.0f) vertex += e * (fullMove * (1.0f - sq / range) / std::sqrt(sq));
                // The bounds are taken in the same pass, so the mesh is read once.
                lo = glm::min(lo, vertex);
                hi = glm::max(hi, vertex);
            }
        } else {
            for (rp::Vec3& vertex : mesh.vertices) {
                rp::Vec3 e = toWorld * vertex + fromOrigin;
                float sq = glm::dot(e, e);
                if (sq < range) {
                    float amount = fullMove * (1.0f - sq / range);
                    rp::Vec3 h = (ownPos - originPos) - e;  // from the vertex toward the centre
                    h.y = 0.0f;
                    rp::Vec3 dir = slerpDirection(e, h, turn);
                    float len = glm::length(dir);
                    if (len > 0.0f) vertex += toOwnLocal * (dir * (amount / len));
                }
                lo = glm::min(lo, vertex);
                hi = glm::max(hi, vertex);
            }
        }
        rp::Bounds bounds;
        if (!mesh.vertices.empty()) bounds = {lo, hi};
        mesh.bounds = bounds;
        mesh.touch();
    }
    rp::Physics::AddMeshCollider(go());
}
