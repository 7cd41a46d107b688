/*
 * Keeps one vertex array with its two buffers per mesh id and refills them when the mesh's version
 * differs from the one uploaded. The caller passes its frame number to get, which stamps the
 * entry, and evictOlderThan later frees entries by that stamp. A reference from get lasts until
 * its entry is evicted. All of it, the destructor included, needs the GL context current.
 */
#include "backends/render/gpu_mesh_cache.h"

#include <cstddef>
#include <vector>

namespace rp::render {
namespace {

// Eight floats, 32 bytes, interleaved: position at byte 0, normal at 12, uv at 24, read by shader
// inputs 0, 1 and 2.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
};

}  // namespace

GpuMeshCache::~GpuMeshCache() {
    for (auto& [id, e] : entries_) {
        glDeleteVertexArrays(1, &e.vao);
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ibo);
    }
}

const GpuMeshCache::Entry& GpuMeshCache::get(const Mesh& mesh, long frame) {
    auto [it, fresh] = entries_.try_emplace(mesh.id.value());
    Entry& e = it->second;
    if (fresh) {
        glGenVertexArrays(1, &e.vao);
        glGenBuffers(1, &e.vbo);
        glGenBuffers(1, &e.ibo);
        glBindVertexArray(e.vao);
        glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
        // The vertex array records this binding and the attribute pointers below, so a draw needs
        // only the vertex array bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        glBindVertexArray(0);
        // Uploaded whatever the version: a new entry's 0 may equal the mesh's own. Uploading
        // leaves no vertex array bound, so callers bind after get.
        upload(e, mesh);
    } else if (e.version != mesh.version) {
        upload(e, mesh);
    }
    e.lastUsed = frame;
    return e;
}

void GpuMeshCache::upload(Entry& e, const Mesh& mesh) {
    const size_t n = mesh.vertices.size();
    // Missing or mismatched normals and uvs (a hand-made mesh) draw flat and untextured
    // rather than reading past the ends of their arrays.
    Mesh fixed;
    const std::vector<Vec3>* normals = &mesh.normals;
    if (mesh.normals.size() != n) {
        fixed.vertices = mesh.vertices;
        fixed.indices = mesh.indices;
        // Worked out on a copy, as the mesh is const; the copy must outlive the normals pointer.
        fixed.RecalculateNormals();
        normals = &fixed.normals;
    }
    const bool hasUV = mesh.uvs.size() == n;
    std::vector<Vertex> verts(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh.vertices[i];
        const Vec3& nn = (*normals)[i];
        Vec2 uv = hasUV ? mesh.uvs[i] : Vec2(0.0f);
        verts[i] = {{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, {uv.x, uv.y}};
    }
    // Indices past the vertices would have the GPU read outside the buffer: drop those triangles.
    std::vector<unsigned> idx;
    idx.reserve(mesh.indices.size());
    // Whole triangles only: of 7 indices, t takes 0 and 3 and the last index is left out.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        unsigned a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < n && b < n && c < n) idx.insert(idx.end(), {a, b, c});
    }

    glBindVertexArray(e.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    // Capacity counts elements, not bytes. Storage is made anew when the data outgrows it or fills
    // less than half: with room for 100, 50 vertices reuse it, 49 or 101 reallocate.
    if (verts.size() > e.vertexCapacity || verts.size() * 2 < e.vertexCapacity) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                     GL_DYNAMIC_DRAW);
        e.vertexCapacity = verts.size();
    } else if (!verts.empty()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    if (idx.size() > e.indexCapacity || idx.size() * 2 < e.indexCapacity) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(),
                     GL_DYNAMIC_DRAW);
        e.indexCapacity = idx.size();
    } else if (!idx.empty()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data());
    }
    glBindVertexArray(0);
    // Counts the indices kept, not the mesh's, so leftovers past them in a reused buffer are not
    // drawn.
    e.indexCount = static_cast<GLsizei>(idx.size());
    e.version = mesh.version;
    ++uploads_;
}

void GpuMeshCache::evictOlderThan(long frame, long maxAge) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With maxAge 300, a copy last used in frame 100 survives frame 400 and goes in 401.
        if (frame - it->second.lastUsed > maxAge) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace rp::render
