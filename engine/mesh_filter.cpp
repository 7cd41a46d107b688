// What a MeshFilter builds: the primitives, made face by face, and the shapes scene files
// describe (mesh_shapes.h).
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/mesh_builder.h"
#include "engine/mesh_shapes.h"

namespace rp {

namespace Primitives {
namespace {

constexpr float kPi = 3.14159265358979f;

using Builder = MeshBuilder;

// A disc cap of a cylinder at height y, facing up (+1) or down (-1).
void cap(Builder& b, float radius, float y, float facing, int segments) {
    // The rim repeats its first point at the end (i == segments), so the last triangle closes the
    // disc. The order centre, v - 1, v is the same for both facings; tri() turns the triangles
    // that disagree with n.
    Vec3 n(0.0f, facing, 0.0f);
    unsigned centre = b.vertex({0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float s = std::sin(a), c = std::cos(a);
        unsigned v = b.vertex({radius * s, y, radius * c}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
        if (i > 0) b.tri(centre, v - 1, v);
    }
}

// Scales a built mesh in place, keeping its normals perpendicular to its surfaces.
void scaleMesh(Mesh& m, Vec3 s) {
    for (Vec3& v : m.vertices) v *= s;
    // Normals scale by the inverse, or they would lean off the surface. Scaled by (2, 1, 1), the
    // normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0), then (0.447, 0.894, 0) at unit length. A
    // zero scale uses 0 in place of a division by zero.
    Vec3 inv(s.x != 0.0f ? 1.0f / s.x : 0.0f, s.y != 0.0f ? 1.0f / s.y : 0.0f, s.z != 0.0f ? 1.0f / s.z : 0.0f);
    for (Vec3& n : m.normals) {
        Vec3 t = n * inv;
        float len = glm::length(t);
        n = len > 1e-12f ? t / len : n;
    }
    // A mirroring scale turns every face inside out: swap the order back.
    if (s.x * s.y * s.z < 0.0f)
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
    m.RecalculateBounds();
    m.touch();
}

}  // namespace

// Each face has its own four vertices, 24 in all, which keeps the edges hard. For size (2, 4, 6),
// h is (1, 2, 3); the +x face has its centre at (1, 0, 0), du = (0, 0, -3) and dv = (0, 2, 0), so
// its corners are (1, ±2, ±3).
std::shared_ptr<Mesh> box(Vec3 size) {
    Builder b;
    Vec3 h = size * 0.5f;
    for (const auto& f : kBoxFaces) {
        Vec3 n(f[0][0], f[0][1], f[0][2]), u(f[1][0], f[1][1], f[1][2]), v(f[2][0], f[2][1], f[2][2]);
        Vec3 c = n * h, du = u * h, dv = v * h;
        b.flatQuad(c - du - dv, c + du - dv, c + du + dv, c - du + dv, n);
    }
    return b.done();
}

// A grid of rings from pole to pole. The last column repeats the first one's positions with u = 1
// instead of 0, so the texture does not run backwards across the seam. The default 16 segments
// give 8 rings, 9 × 17 = 153 vertices and 224 triangles.
std::shared_ptr<Mesh> sphere(float radius, int segments) {
    segments = std::max(segments, 3);
    int rings = std::max(segments / 2, 2);
    Builder b;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);  // from the top
        for (int s = 0; s <= segments; ++s) {
            float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
            b.vertex(n * radius, n, {static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
        }
    }
    unsigned row = static_cast<unsigned>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a is on the upper ring and c straight below it; a + 1 and c + 1 are the next column.
            unsigned a = r * row + s, c = (r + 1) * row + s;
            // The poles' quads collapse to triangles; skip the empty half.
            if (r != 0) b.tri(a, c, a + 1);
            if (r != rings - 1) b.tri(a + 1, c, c + 1);
        }
    return b.done();
}

std::shared_ptr<Mesh> cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    for (int i = 0; i <= segments; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 n(std::sin(a), 0.0f, std::cos(a));
        float u = static_cast<float>(i) / segments;
        unsigned bottom = b.vertex(n * radius + Vec3(0, -h, 0), n, {u, 0});
        unsigned top = b.vertex(n * radius + Vec3(0, h, 0), n, {u, 1});
        // Vertices are added in pairs, bottom then top, so the previous column's pair is two
        // indices back. The caps add rim vertices of their own because their normals point along
        // y.
        if (i > 0) b.quad(bottom - 2, bottom, top, top - 2);
    }
    cap(b, radius, h, 1.0f, segments);
    cap(b, radius, -h, -1.0f, segments);
    return b.done();
}

std::shared_ptr<Mesh> capsule(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    int rings = std::max(segments / 4, 2);  // per hemisphere
    // Half the length of the straight part: 0.5 for the default radius 0.5 and height 2. A height
    // under twice the radius gives 0, and the shape is then a sphere of that radius, taller than
    // the height asked for.
    float mid = std::max(height * 0.5f - radius, 0.0f);
    Builder b;
    // Rows from the top pole to the bottom pole; the two equator rows sit at ±mid.
    std::vector<std::pair<float, float>> rows;  // (phi, y offset)
    for (int r = 0; r <= rings; ++r) rows.push_back({0.5f * kPi * r / rings, mid});
    for (int r = 0; r <= rings; ++r) rows.push_back({0.5f * kPi + 0.5f * kPi * r / rings, -mid});
    // The shape's real height, so that v runs from 0 at the bottom pole to 1 at the top one for
    // any positive height.
    float total = height > 0.0f ? std::max(height, 2.0f * radius) : 1.0f;
    for (auto [phi, off] : rows)
        for (int s = 0; s <= segments; ++s) {
            float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
            Vec3 p = n * radius + Vec3(0, off, 0);
            b.vertex(p, n, {static_cast<float>(s) / segments, 0.5f + p.y / total});
        }
    unsigned row = static_cast<unsigned>(segments + 1);
    unsigned nrows = static_cast<unsigned>(rows.size());
    for (unsigned r = 0; r + 1 < nrows; ++r)
        for (int s = 0; s < segments; ++s) {
            unsigned a = r * row + s, c = (r + 1) * row + s;
            // The first and last rows are poles, where all points of a row coincide, so one
            // triangle of each quad there has no area and is left out. The band between the two
            // equator rows forms the straight side.
            if (r != 0) b.tri(a, c, a + 1);
            if (r + 2 != nrows) b.tri(a + 1, c, c + 1);
        }
    return b.done();
}

std::shared_ptr<Mesh> plane(Vec2 size, int cells) {
    cells = std::max(cells, 1);
    Builder b;
    unsigned row = static_cast<unsigned>(cells + 1);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            float u = static_cast<float>(i) / cells, v = static_cast<float>(j) / cells;
            b.vertex({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y}, kUp, {u, v});
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            unsigned a = j * row + i;
            // Going +x and then +z gives a cross product along -y, so tri() swaps each triangle to
            // face kUp.
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    return b.done();
}

std::shared_ptr<Mesh> wedge(Vec3 size) {
    Builder b;
    Vec3 h = size * 0.5f;
    // Low edge at -z on the bottom, high edge at +z on top; centred on the origin.
    Vec3 fl(-h.x, -h.y, -h.z), fr(h.x, -h.y, -h.z);   // front, on the ground
    Vec3 bl(-h.x, -h.y, h.z), br(h.x, -h.y, h.z);     // back, on the ground
    Vec3 tl(-h.x, h.y, h.z), tr(h.x, h.y, h.z);       // back, on top
    b.flatQuad(fl, fr, br, bl, {0, -1, 0});
    b.flatQuad(bl, br, tr, tl, {0, 0, 1});
    // Perpendicular to the ramp's rise (0, size.y, size.z), since the two products cancel. For
    // size (1, 1, 2) it is (0, 0.894, -0.447): up and back toward the low edge.
    Vec3 slope = glm::normalize(Vec3(0.0f, size.z, -size.y));
    b.flatQuad(fl, fr, tr, tl, slope);
    b.flatTri(fl, bl, tl, {-1, 0, 0});
    b.flatTri(fr, br, tr, {1, 0, 0});
    return b.done();
}

// The radius reaches the middle of the tube, so the outside is radius + tube: 0.65 for the
// defaults. Both loops run one step past the last side, repeating the first row and column, so
// that u and v each reach 1 at their seam.
std::shared_ptr<Mesh> torus(float radius, float tube, int segments, int sides) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    Builder b;
    for (int i = 0; i <= segments; ++i) {
        float u = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 d(0.0f, std::cos(u), std::sin(u));  // outward from the axle, in the yz plane
        for (int j = 0; j <= sides; ++j) {
            float v = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
            Vec3 n = std::cos(v) * d + std::sin(v) * kRight;
            b.vertex(d * radius + n * tube, n,
                     {static_cast<float>(i) / segments, static_cast<float>(j) / sides});
        }
    }
    unsigned row = static_cast<unsigned>(sides + 1);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            unsigned a = i * row + j;
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    return b.done();
}

// Uses each primitive's own defaults, which are not what make() builds for size 1: here a plane is
// 10 by 10 and a capsule 2 high, there 1 by 1 and 1 high.
std::shared_ptr<Mesh> byName(const std::string& name) {
    if (name == "box") return box();
    if (name == "sphere") return sphere();
    if (name == "cylinder") return cylinder();
    if (name == "capsule") return capsule();
    if (name == "plane") return plane();
    if (name == "wedge") return wedge();
    if (name == "torus") return torus();
    return nullptr;
}

std::shared_ptr<Mesh> make(const std::string& name, Vec3 size) {
    if (name == "box") return box(size);
    if (name == "wedge") return wedge(size);
    if (name == "plane") return plane({size.x, size.z});
    if (name == "capsule") return capsule(size.x * 0.5f, size.y);
    if (name == "torus") {
        float across = std::max(size.y, 1e-4f);
        // At a quarter of the diameter the hole closes to a point, so the tube goes no thicker.
        // Size.y = 1 with size.x = 0.3 gives a tube of 0.15 and a ring radius of 0.35, which reach
        // 0.5 together; size.x = 1 is held to 0.25.
        float tubeRadius = std::min(size.x * 0.5f, across * 0.25f);
        return torus(across * 0.5f - tubeRadius, tubeRadius);
    }
    std::shared_ptr<Mesh> m;
    // These two are built at unit size and then stretched, since their own arguments cannot
    // describe an ellipsoid or an oval cylinder. scaleMesh corrects the normals.
    if (name == "sphere") m = sphere(0.5f);
    else if (name == "cylinder") m = cylinder(0.5f, 1.0f);
    else return nullptr;
    if (size != Vec3(1.0f)) scaleMesh(*m, size);
    return m;
}

}  // namespace Primitives

void MeshFilter::Awake() {
    // A mesh already set from code wins over the named one, and an empty name means no mesh is
    // wanted.
    if (sharedMesh || primitive.empty()) return;
    // Shapes are asked first because a "box" with two or more segments is one of them; with fewer
    // it falls through to the plain primitive.
    if (Shapes::Params params{points, segments, seed, bevel}; Shapes::isShape(primitive, params)) {
        std::string why;
        sharedMesh = Shapes::make(primitive, size, params, &why);
        // The object stays without a mesh, and the reason from the shape's builder goes to the
        // log.
        if (!sharedMesh) log::line("MeshFilter on " + go().path() + ": " + why);
        return;
    }
    sharedMesh = Primitives::make(primitive, size);
    // A misspelt primitive would otherwise leave an invisible object with no hint why.
    if (!sharedMesh) log::line("MeshFilter on " + go().path() + ": unknown primitive \"" + primitive + "\"");
}

}  // namespace rp
