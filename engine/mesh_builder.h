#pragma once
// Builds a mesh face by face (the primitives, and the shapes scene files describe). Triangles
// are wound so that the cross product of their edges points along the vertex normals: the
// renderer culls by that rule, so a face that someone writes the wrong way round is turned
// here instead of vanishing on screen.
#include <memory>
#include <utility>

#include "engine/mesh.h"

namespace rp {

// A box's six faces: each one's outward normal and two axes across it, wound so that the
// axes' cross product is the normal.
inline constexpr float kBoxFaces[6][3][3] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

struct MeshBuilder {
    std::shared_ptr<Mesh> m = std::make_shared<Mesh>();

    unsigned vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m->vertices.push_back(p);
        m->normals.push_back(glm::normalize(n));
        m->uvs.push_back(uv);
        return static_cast<unsigned>(m->vertices.size() - 1);
    }
    void tri(unsigned a, unsigned b, unsigned c) {
        const auto& v = m->vertices;
        const auto& n = m->normals;
        Vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        if (glm::dot(face, n[a] + n[b] + n[c]) < 0.0f) std::swap(b, c);
        m->indices.insert(m->indices.end(), {a, b, c});
    }
    void quad(unsigned a, unsigned b, unsigned c, unsigned d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    // A flat four-cornered face with its own vertices (hard edges for the low-poly look).
    void flatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        unsigned i = vertex(a, n, {0, 0}), j = vertex(b, n, {1, 0}), k = vertex(c, n, {1, 1}),
                 l = vertex(d, n, {0, 1});
        quad(i, j, k, l);
    }
    void flatTri(Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
        tri(vertex(a, n, {0, 0}), vertex(b, n, {1, 0}), vertex(c, n, {0.5f, 1}));
    }
    std::shared_ptr<Mesh> done() {
        m->RecalculateBounds();
        m->touch();
        return m;
    }
};

}  // namespace rp
