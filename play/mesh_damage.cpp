#include "play/mesh_damage.h"

#include <cmath>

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
    const rp::Vec3 ownScale = go().localScale();
    const glm::mat3 toOwnLocal = glm::mat3_cast(glm::inverse(go().rotation()));
    const float range = sqrDemRange;
    const float turn = impactDirManipulator;

    for (const auto& filter : meshfilters) {
        if (!filter) continue;
        rp::Mesh& mesh = filter->mesh();
        const rp::Vec3 meshPos = filter->go().position();
        const glm::mat3 meshRot = glm::mat3_cast(filter->go().rotation());
        bool moved = false;
        for (rp::Vec3& vertex : mesh.vertices) {
            // The scale is the damaged object's own, the placement that of the mesh's object.
            rp::Vec3 world = meshPos + meshRot * (vertex * ownScale);
            rp::Vec3 e = world - originPos;
            float sq = glm::dot(e, e);
            if (!(sq < range)) continue;
            // Linear in the squared distance, not the distance.
            float falloff = 1.0f - glm::clamp(sq / range, 0.0f, 1.0f);
            float amount = maxMoveDelta * force * falloff;
            rp::Vec3 h = ownPos - world;
            h.y = 0.0f;
            rp::Vec3 dir = turn == 0.0f ? e : slerpDirection(e, h, turn);
            float dirLen = glm::length(dir);
            if (!(dirLen > 0.0f)) continue;  // at the impact origin itself: no way to push
            vertex += toOwnLocal * (dir * (amount / dirLen));
            moved = true;
        }
        if (moved) mesh.touch();
        mesh.RecalculateBounds();
    }
    rp::Physics::AddMeshCollider(go());
}
