/*
 * Keeps a mesh's derived data in step with its vertices and gives each mesh a number of its own.
 * Code that moves vertices calls the two Recalculate methods afterwards; the one for normals also
 * bumps the version. MeshFilter::mesh() is where a shared mesh turns into a private copy that can
 * be changed.
 */
#include "engine/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/log.h"

namespace rp {

std::uint64_t MeshId::next() {
    static std::atomic<std::uint64_t> counter{1};
    // Relaxed order is enough: the numbers must differ, but they order no other memory.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// Does not touch the version, so a caller that changes nothing else must do so. No vertices gives
// a zero box at the origin.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    bounds.min = bounds.max = vertices[0];
    for (const Vec3& v : vertices) {
        bounds.min = glm::min(bounds.min, v);
        bounds.max = glm::max(bounds.max, v);
    }
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3(0.0f));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        unsigned a = indices[t], b = indices[t + 1], c = indices[t + 2];
        // A bent mesh may carry indices past its vertices; skip rather than write wild.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Unnormalised: larger faces weigh more, so a sliver does not tilt a corner.
        Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        float len = glm::length(n);
        // A vertex that no triangle uses, or whose faces cancel out, has no direction to normalise
        // and gets straight up.
        n = len > 1e-12f ? n / len : kUp;
    }
    touch();
}

// ---- components ------------------------------------------------------------------------------

void MeshFilter::Reflect(ClassBuilder<MeshFilter>& c) {
    c.field("primitive", &MeshFilter::primitive)
        .field("size", &MeshFilter::size)
        .field("points", &MeshFilter::points)
        .field("segments", &MeshFilter::segments)
        .field("seed", &MeshFilter::seed)
        .field("bevel", &MeshFilter::bevel);
}
RP_COMPONENT(MeshFilter)

Mesh& MeshFilter::mesh() {
    if (!own_) {
        // Copying the Mesh also takes a new id. From here on current() returns this copy, even if
        // sharedMesh is set to another mesh later.
        own_ = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
        own_->touch();
    }
    return *own_;
}

void MeshRenderer::Reflect(ClassBuilder<MeshRenderer>& c) {
    c.field("color", &MeshRenderer::color)
        .field("texture", &MeshRenderer::texture)
        .field("textureScale", &MeshRenderer::textureScale)
        .field("worldTexture", &MeshRenderer::worldTexture)
        .field("castShadows", &MeshRenderer::castShadows)
        .field("receiveShadows", &MeshRenderer::receiveShadows)
        .field("emissive", &MeshRenderer::emissive)
        .field("shine", &MeshRenderer::shine)
        .field("water", &MeshRenderer::water)
        .field("mirror", &MeshRenderer::mirror);
}
RP_COMPONENT(MeshRenderer)

}  // namespace rp
