#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/mesh.h"

// Dents the meshes of a physics object about the point where it is hit: vertices near the
// contact move by an amount that grows with the impact and falls off with the squared
// distance; the object's mesh collision shape is then rebuilt from the dented mesh.
class MeshDamage : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<MeshDamage>& c);

    float maxMoveDelta = 1.0f;
    float maxCollisionStrength = 50.0f;
    float YforceDamp = 0.1f;
    float demolutionRange = 0.5f;
    float impactDirManipulator = 0.0f;
    std::vector<rp::Ref<rp::MeshFilter>> optionalMeshList;

    void Start() override;
    void OnCollisionEnter(const rp::Collision& c) override;
    void OnMeshForce(rp::Vec3 originPos, float force);
    void OnMeshForce(rp::Vec4 originPosAndForce);

private:
    std::vector<rp::Ref<rp::MeshFilter>> meshfilters;
    // Per mesh: its version when this component last set its bounds from every vertex.
    std::vector<unsigned> exactBounds;
    float sqrDemRange = 0.0f;
};
