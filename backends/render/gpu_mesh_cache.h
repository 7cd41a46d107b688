#pragma once
// GPU copies of meshes, keyed by MeshId. A mesh whose `version` moved on since its upload
// (mesh damage, RecalculateNormals) is sent again before it is drawn; copies that nothing
// drew for a while are freed, since a mesh may die without telling anyone.
#include "backends/gl.h"

#include <cstdint>
#include <unordered_map>

#include "engine/mesh.h"

namespace rp::render {

class GpuMeshCache {
public:
    struct Entry {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        unsigned version = 0;
        size_t vertexCapacity = 0, indexCapacity = 0;
        long lastUsed = 0;
    };
    GpuMeshCache() = default;
    ~GpuMeshCache();
    GpuMeshCache(const GpuMeshCache&) = delete;
    GpuMeshCache& operator=(const GpuMeshCache&) = delete;

    // The GPU copy of `mesh`, uploaded or refreshed as needed; `frame` marks it used.
    const Entry& get(const Mesh& mesh, long frame);
    // Frees copies not used since `frame - maxAge`.
    void evictOlderThan(long frame, long maxAge);
    size_t size() const { return entries_.size(); }
    unsigned uploads() const { return uploads_; }

private:
    void upload(Entry& e, const Mesh& mesh);
    std::unordered_map<std::uint64_t, Entry> entries_;
    unsigned uploads_ = 0;
};

}  // namespace rp::render
