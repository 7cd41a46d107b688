/*
 * Builds the shapes a scene describes by numbers and shares one mesh between equal requests.
 * make() turns the request into a text key, returns the mesh already living under it, or runs the
 * builder for that name and remembers the result weakly. The builders feed a MeshBuilder, which
 * settles the winding from the normals and works out the bounds. Random shapes draw from a
 * sequence started by their seed, so a rebuilt mesh matches the earlier one. The shared state is
 * the table in make(), guarded by its mutex.
 */
#include "engine/mesh_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/mesh_builder.h"

namespace rp::Shapes {
namespace {

constexpr float kPi = 3.14159265358979f;

// Positive when b lies counter-clockwise from a, zero when they are parallel.
float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Sums a cross product per edge; the sign gives the direction. The unit square (0,0), (1,0),
// (1,1), (0,1) sums to 2 and returns 1; listed the other way round it returns -1.
float signedArea(const std::vector<Vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) a += cross2(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

// Each segment's ends must lie strictly on opposite sides of the other. Touching ends and
// overlapping parallel edges give a zero and do not count as a crossing.
bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a), d3 = cross2(d - c, a - c), d4 = cross2(d - c, b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Compares each pair of edges once, starting two further on because neighbours share a corner.
bool selfCrossing(const std::vector<Vec2>& p) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
        }
    return false;
}

// Triangles of a simple counter-clockwise polygon, by clipping ears.
std::vector<std::array<size_t, 3>> triangulate(const std::vector<Vec2>& p) {
    // Holds the corners not yet cut off, as indices into p in their original order. Each ear
    // removes one, so n corners give n - 2 triangles.
    std::vector<size_t> left(p.size());
    for (size_t i = 0; i < p.size(); ++i) left[i] = i;
    std::vector<std::array<size_t, 3>> out;
    size_t guard = 0;
    while (left.size() > 3 && guard++ < p.size() * p.size()) {
        bool clipped = false;
        for (size_t k = 0; k < left.size(); ++k) {
            size_t ia = left[(k + left.size() - 1) % left.size()], ib = left[k], ic = left[(k + 1) % left.size()];
            Vec2 a = p[ia], b = p[ib], c = p[ic];
            if (cross2(b - a, c - b) <= 1e-9f) continue;  // a reflex corner is no ear
            bool empty = true;
            for (size_t j : left) {
                if (j == ia || j == ib || j == ic) continue;
                Vec2 q = p[j];
                // A corner inside the candidate triangle or on its border blocks it, or the
                // triangle would cover ground outside the polygon.
                if (cross2(b - a, q - a) >= 0 && cross2(c - b, q - b) >= 0 && cross2(a - c, q - c) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.push_back({ia, ib, ic});
            // The positions in `left` shift after the erase, so the search starts again from the
            // first corner.
            left.erase(left.begin() + static_cast<long>(k));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate: what is left is fanned below
    }
    // Normally three corners remain and this adds the last triangle.
    for (size_t k = 1; k + 1 < left.size(); ++k) out.push_back({left[0], left[k], left[k + 1]});
    return out;
}

std::shared_ptr<Mesh> extrude(Vec3 size, const Params& p, std::string* why) {
    std::vector<Vec2> outline;
    // A point's x becomes the mesh's z and its y stays y. Scaling comes before the checks, so a
    // zero size.y or size.z is refused as an outline without area.
    for (Vec2 q : p.points) outline.push_back({q.x * size.z, q.y * size.y});  // (z, y)
    if (outline.size() < 3 || std::abs(signedArea(outline)) < 1e-8f) {
        if (why) *why = "an extrude needs an outline of three or more points around an area";
        return nullptr;
    }
    if (selfCrossing(outline)) {
        if (why) *why = "the extrude's outline crosses itself";
        return nullptr;
    }
    // triangulate() takes a positive cross product as a convex corner, so the outline must run
    // counter-clockwise.
    if (signedArea(outline) < 0.0f) std::reverse(outline.begin(), outline.end());
    const float w = std::max(size.x, 1e-4f);
    // Under half the width, so the two inner slices cannot pass each other. With w = 1 a bevel of
    // 0.6 becomes 0.45, and the slices lie at -0.5, -0.05, 0.05 and 0.5.
    const float bevel = std::clamp(p.bevel, 0.0f, w * 0.45f);
    Vec2 centroid(0.0f);
    for (Vec2 q : outline) centroid += q;
    centroid /= static_cast<float>(outline.size());
    // The outline at each slice across x: shrunk toward its middle at the bevelled sides.
    auto shrunk = [&](float by) {
        std::vector<Vec2> s;
        for (Vec2 q : outline) {
            Vec2 d = q - centroid;
            float len = glm::length(d);
            // Moves a corner `by` toward the average of the corners. One that is nearer than that
            // stops at a tenth of its distance instead of passing through to the far side.
            s.push_back(len > by ? q - d / len * by : centroid + d * 0.1f);
        }
        return s;
    };
    struct Slice {
        float x;
        std::vector<Vec2> ring;
    };
    std::vector<Slice> slices;
    if (bevel > 0.0f) {
        slices = {{-w / 2, shrunk(bevel)}, {-w / 2 + bevel, outline}, {w / 2 - bevel, outline}, {w / 2, shrunk(bevel)}};
    } else {
        slices = {{-w / 2, outline}, {w / 2, outline}};
    }
    float perimeter = 0.0f;
    for (size_t i = 0; i < outline.size(); ++i) perimeter += glm::length(outline[(i + 1) % outline.size()] - outline[i]);
    MeshBuilder b;
    Vec3 middle(0.0f, centroid.y, centroid.x);
    for (size_t s = 0; s + 1 < slices.size(); ++s) {
        float along = 0.0f;
        const auto& r0 = slices[s].ring;
        const auto& r1 = slices[s + 1].ring;
        for (size_t i = 0; i < outline.size(); ++i) {
            // Each wall quad has its own four vertices and one normal, so the outline's corners
            // stay hard.
            size_t j = (i + 1) % outline.size();
            Vec3 a(slices[s].x, r0[i].y, r0[i].x), bb(slices[s].x, r0[j].y, r0[j].x);
            Vec3 c(slices[s + 1].x, r1[j].y, r1[j].x), d(slices[s + 1].x, r1[i].y, r1[i].x);
            Vec3 n = glm::cross(bb - a, d - a);
            // Two corners may coincide on one side of the quad, so the normal is tried from the
            // next corner. If that fails too, as for a repeated outline point, there is no face to
            // add.
            if (glm::length(n) < 1e-12f) n = glm::cross(c - bb, d - bb);
            if (glm::length(n) < 1e-12f) continue;
            if (glm::dot(n, (a + c) * 0.5f - Vec3(0.0f, middle.y, middle.z)) < 0.0f) n = -n;
            // u follows the outline's full perimeter and v the width. Both slices use the unshrunk
            // lengths, so the texture lines up across a bevel.
            float u0 = along / perimeter, u1 = (along + glm::length(outline[j] - outline[i])) / perimeter;
            float v0 = (slices[s].x + w / 2) / w, v1 = (slices[s + 1].x + w / 2) / w;
            unsigned ia = b.vertex(a, n, {u0, v0}), ib = b.vertex(bb, n, {u1, v0}), ic = b.vertex(c, n, {u1, v1}),
                     id = b.vertex(d, n, {u0, v1});
            b.quad(ia, ib, ic, id);
            along += glm::length(outline[j] - outline[i]);
        }
    }
    // The two side caps: the outline's texture coordinates over its bounds.
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 q : outline) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    // The floor avoids a division by zero in the texture coordinates.
    Vec2 span = glm::max(hi - lo, Vec2(1e-6f));
    for (int side : {0, 1}) {
        const Slice& sl = side == 0 ? slices.front() : slices.back();
        Vec3 n(side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
        std::vector<unsigned> ids;
        for (Vec2 q : sl.ring) {
            Vec2 uv = (q - lo) / span;
            // u runs opposite ways along z on the two sides, so the picture has the same hand seen
            // from either one.
            ids.push_back(b.vertex({sl.x, q.y, q.x}, n, {side == 0 ? 1.0f - uv.x : uv.x, uv.y}));
        }
        for (auto t : triangulate(sl.ring)) b.tri(ids[t[0]], ids[t[1]], ids[t[2]]);
    }
    return b.done();
}

std::shared_ptr<Mesh> lathe(Vec3 size, const Params& p, std::string* why) {
    std::vector<Vec2> prof;
    // x is the distance from the axis, so a negative one is pulled onto it.
    for (Vec2 q : p.points) prof.push_back({std::max(q.x, 0.0f), q.y});
    if (prof.size() < 2) {
        if (why) *why = "a lathe needs a profile of two or more points";
        return nullptr;
    }
    // Bottom up, so that the normals worked out below face outwards.
    if (prof.back().y < prof.front().y) std::reverse(prof.begin(), prof.end());
    // 0 or less means the default of 16 steps round the axis.
    const int seg = std::clamp(p.segments > 0 ? p.segments : 16, 3, 128);
    // Normals along the profile: smooth over gentle bends, split at sharp ones (a barrel's lip).
    auto edgeNormal = [&](size_t i) {  // of the edge from point i to i + 1, in (r, y)
        Vec2 d = prof[i + 1] - prof[i];
        // The edge turned a quarter to the right: a wall going straight up, (0, 1), gives (1, 0),
        // away from the axis.
        Vec2 n(d.y, -d.x);
        float len = glm::length(n);
        return len > 1e-9f ? n / len : Vec2(1.0f, 0.0f);
    };
    MeshBuilder b;
    float total = 0.0f;
    for (size_t i = 0; i + 1 < prof.size(); ++i) total += glm::length(prof[i + 1] - prof[i]);
    total = std::max(total, 1e-6f);
    float along = 0.0f;
    for (size_t i = 0; i + 1 < prof.size(); ++i) {
        Vec2 here = edgeNormal(i);
        Vec2 n0 = here, n1 = here;
        // A dot product above 0.75 means the two edges bend by less than about 41 degrees. Both
        // then use the same averaged normal at the point they share, which makes the bend look
        // round; otherwise each keeps its own. This works because each edge adds its own two rings
        // of vertices.
        if (i > 0 && glm::dot(edgeNormal(i - 1), here) > 0.75f) n0 = glm::normalize(edgeNormal(i - 1) + here);
        if (i + 2 < prof.size() && glm::dot(edgeNormal(i + 1), here) > 0.75f) n1 = glm::normalize(edgeNormal(i + 1) + here);
        float len = glm::length(prof[i + 1] - prof[i]);
        if (len < 1e-9f) continue;
        for (int s = 0; s <= seg; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(seg);
            float sn = std::sin(a), cs = std::cos(a);
            auto at = [&](Vec2 q) { return Vec3(q.x * sn * size.x, q.y * size.y, q.x * cs * size.z); };
            // Divided by the size, the inverse of what at() does to positions, so normals stay
            // perpendicular on a stretched shape. vertex() brings them to unit length.
            auto nrm = [&](Vec2 n) { return Vec3(n.x * sn / std::max(size.x, 1e-6f), n.y / std::max(size.y, 1e-6f), n.x * cs / std::max(size.z, 1e-6f)); };
            float u = static_cast<float>(s) / static_cast<float>(seg);
            unsigned lo = b.vertex(at(prof[i]), nrm(n0), {u, along / total});
            unsigned hi = b.vertex(at(prof[i + 1]), nrm(n1), {u, (along + len) / total});
            if (s > 0) b.quad(lo - 2, lo, hi, hi - 2);
        }
        along += len;
    }
    auto capAt = [&](Vec2 q, float facing) {
        // A profile that ends on the axis is already closed there and needs no disc.
        if (q.x <= 1e-5f) return;
        Vec3 n(0.0f, facing, 0.0f);
        unsigned centre = b.vertex({0.0f, q.y * size.y, 0.0f}, n, {0.5f, 0.5f});
        for (int s = 0; s <= seg; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(seg);
            unsigned v = b.vertex({q.x * std::sin(a) * size.x, q.y * size.y, q.x * std::cos(a) * size.z}, n,
                                  {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
            if (s > 0) b.tri(centre, v - 1, v);
        }
    };
    // The profile runs bottom up by now, so the front is the lower end.
    capAt(prof.front(), -1.0f);
    capAt(prof.back(), 1.0f);
    return b.done();
}

// Repeatable lumps on a sphere: a sum of a few waves in random directions.
float lumps(Vec3 d, std::uint32_t seed) {
    float sum = 0.0f;
    // Starts afresh from the seed on each call, so all points of one rock meet the same seven
    // waves and differ just by d.
    std::uint32_t s = seed * 2654435761u + 12345u;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        // Keeps the upper 24 bits and divides by 2 to the 24th, which gives a value from 0 up to
        // but not including 1.
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    for (int k = 0; k < 7; ++k) {
        Vec3 dir = glm::normalize(Vec3(next() - 0.5f, next() - 0.5f, next() - 0.5f) + Vec3(1e-4f));
        float freq = 1.5f + 2.5f * static_cast<float>(k) * 0.5f;
        // Later waves are finer and weaker: the frequency goes from 1.5 to 9 while the height
        // falls from 0.16 to about 0.035. Together they stay within about ±0.51, so the factor 1 +
        // lumps() in rock() is always positive and no point passes through the middle.
        float amp = 0.16f / (1.0f + static_cast<float>(k) * 0.6f);
        sum += amp * std::sin(glm::dot(d, dir) * freq * kPi + next() * 6.28f);
    }
    return sum;
}

std::shared_ptr<Mesh> rock(Vec3 size, const Params& p) {
    // An icosahedron, cut finer, pushed in and out, then squashed onto a flat bottom.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& q : v) q = glm::normalize(q);
    std::vector<std::array<unsigned, 3>> f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                              {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                              {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                              {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    // Each level cuts a triangle into four: 20 faces become 80, 320 (the default) or 1280.
    const int levels = std::clamp(p.segments > 0 ? p.segments : 2, 1, 3);
    for (int l = 0; l < levels; ++l) {
        // Triangles on both sides of an edge get the same midpoint vertex. The key is the sorted
        // pair, since the two may name the edge in opposite directions.
        std::map<std::pair<unsigned, unsigned>, unsigned> mid;
        auto midpoint = [&](unsigned a, unsigned b) {
            auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            // Normalised back onto the unit sphere, or the finer faces would stay flat within the
            // old ones.
            v.push_back(glm::normalize(v[a] + v[b]));
            unsigned i = static_cast<unsigned>(v.size() - 1);
            mid[key] = i;
            return i;
        };
        std::vector<std::array<unsigned, 3>> next;
        for (auto& tri : f) {
            unsigned ab = midpoint(tri[0], tri[1]), bc = midpoint(tri[1], tri[2]), ca = midpoint(tri[2], tri[0]);
            next.push_back({tri[0], ab, ca});
            next.push_back({tri[1], bc, ab});
            next.push_back({tri[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        f = std::move(next);
    }
    for (Vec3& q : v) {
        q *= 1.0f + lumps(q, static_cast<std::uint32_t>(p.seed));
        // Runs while the rock is about one unit in radius, before it is fitted to its size, so the
        // flat part is in proportion for any size.
        q.y = std::max(q.y, -0.55f);  // sits on the ground
    }
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& q : v) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    Vec3 c = (lo + hi) * 0.5f, span = glm::max(hi - lo, Vec3(1e-6f));
    // Stretches the rock's real extent to fill `size` exactly, centred on the origin; the flat
    // bottom ends up at -size.y / 2.
    for (Vec3& q : v) q = (q - c) / span * size;
    // Faceted: each face keeps its own normal.
    MeshBuilder b;
    for (auto& tri : f) {
        Vec3 a = v[tri[0]], bb = v[tri[1]], cc = v[tri[2]];
        Vec3 n = glm::cross(bb - a, cc - a);
        // Faces squashed to nothing by the flat bottom are dropped.
        if (glm::length(n) < 1e-12f) continue;
        if (glm::dot(n, (a + bb + cc) / 3.0f) < 0.0f) n = -n;
        auto uv = [&](Vec3 q) { return Vec2((q.x + q.z) / std::max(size.x + size.z, 1e-6f) + 0.5f, q.y / std::max(size.y, 1e-6f) + 0.5f); };
        b.tri(b.vertex(a, n, uv(a)), b.vertex(bb, n, uv(bb)), b.vertex(cc, n, uv(cc)));
    }
    return b.done();
}

// The stem is at the origin and the leaf grows along +z. It droops with the square of the
// distance: a quarter of size.y halfway along, the whole of it at the tip.
std::shared_ptr<Mesh> leaf(Vec3 size, const Params& p) {
    const int seg = std::clamp(p.segments > 0 ? p.segments : 8, 2, 64);
    MeshBuilder b;
    // Both faces, each with its own normals, so that it lights from above and below.
    for (float side : {1.0f, -1.0f}) {
        std::vector<std::array<Vec3, 3>> rows;
        for (int k = 0; k <= seg; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(seg);
            // Zero at both ends and widest at about 0.42 of the length. The max matters at the
            // tip, where rounding can make the sine slightly negative and pow() of that would not
            // be a number.
            float half = 0.5f * size.x * std::pow(std::max(std::sin(kPi * std::pow(t, 0.8f)), 0.0f), 0.7f);
            float z = size.z * t, y = -size.y * t * t;
            // The edges hang below the middle line by a quarter of the half width, which folds the
            // leaf along its length.
            float fold = half * 0.25f;
            rows.push_back({Vec3(-half, y - fold, z), Vec3(0.0f, y, z), Vec3(half, y - fold, z)});
        }
        for (int k = 0; k < seg; ++k) {
            for (int c = 0; c < 2; ++c) {
                Vec3 a = rows[static_cast<size_t>(k)][static_cast<size_t>(c)], bb = rows[static_cast<size_t>(k)][static_cast<size_t>(c) + 1];
                Vec3 cc = rows[static_cast<size_t>(k) + 1][static_cast<size_t>(c) + 1], d = rows[static_cast<size_t>(k) + 1][static_cast<size_t>(c)];
                Vec3 n = glm::cross(bb - a, d - a);
                // In the first row the leaf has no width, so a and bb coincide and the first
                // product is zero.
                if (glm::length(n) < 1e-12f) n = glm::cross(cc - bb, d - bb);
                if (glm::length(n) < 1e-12f) continue;
                n = glm::normalize(n);
                // The same strip is built twice with opposite normals; quad() then winds each one
                // to match.
                if (n.y * side < 0.0f) n = -n;
                float v0 = static_cast<float>(k) / static_cast<float>(seg), v1 = static_cast<float>(k + 1) / static_cast<float>(seg);
                float u0 = 0.5f * static_cast<float>(c), u1 = u0 + 0.5f;
                b.quad(b.vertex(a, n, {u0, v0}), b.vertex(bb, n, {u1, v0}), b.vertex(cc, n, {u1, v1}), b.vertex(d, n, {u0, v1}));
            }
        }
    }
    return b.done();
}

// A palm's crown: `fronds` leaves (as "leaf", size.x long, drooping size.y, size.z wide)
// spread round the top of the trunk at the origin, each turned and tipped a little
// differently by `seed`.
std::shared_ptr<Mesh> crown(Vec3 size, const Params& p) {
    const int fronds = std::clamp(p.segments > 0 ? p.segments : 8, 3, 24);
    // One sequence runs on through the whole loop, so each frond draws different numbers.
    std::uint32_t s = static_cast<std::uint32_t>(p.seed) * 2654435761u + 99u;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    MeshBuilder b;
    for (int k = 0; k < fronds; ++k) {
        // 0.8 to 1.15 times the length asked for.
        float len = size.x * (0.8f + 0.35f * next());
        Params one;
        one.segments = 6;
        auto f = leaf({size.z, size.y * (0.7f + 0.6f * next()), len}, one);
        // The tilt about x comes first, then the turn about y. A negative tilt lifts the tip, so
        // fronds range from 25 degrees up to 5 degrees down. The turn is off its even place by at
        // most 0.3 of the gap between fronds.
        Quat turn = glm::angleAxis(2.0f * kPi * (static_cast<float>(k) + 0.3f * next()) / static_cast<float>(fronds), kUp) *
                    glm::angleAxis(glm::radians(-25.0f + 30.0f * next()), kRight);
        // Taken before this frond's vertices are added, because the leaf's indices count from 0.
        unsigned base = static_cast<unsigned>(b.m->vertices.size());
        for (size_t i = 0; i < f->vertices.size(); ++i) {
            // Copied straight in: a rotation keeps the normals at unit length and the winding as
            // leaf() made it.
            b.m->vertices.push_back(turn * f->vertices[i]);
            b.m->normals.push_back(turn * f->normals[i]);
            b.m->uvs.push_back(f->uvs[i]);
        }
        for (unsigned i : f->indices) b.m->indices.push_back(base + i);
    }
    return b.done();
}

// A box with a grid on each face, so that bending it has points to move between the corners. Faces
// do not share vertices along the edges: 4 cells give 6 × 25 = 150.
std::shared_ptr<Mesh> dentBox(Vec3 size, int cells) {
    cells = std::clamp(cells, 2, 32);
    MeshBuilder b;
    Vec3 h = size * 0.5f;
    for (const auto& f : kBoxFaces) {
        Vec3 n(f[0][0], f[0][1], f[0][2]), u(f[1][0], f[1][1], f[1][2]), v(f[2][0], f[2][1], f[2][2]);
        unsigned first = static_cast<unsigned>(b.m->vertices.size());
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) {
                float s = static_cast<float>(i) / static_cast<float>(cells), t = static_cast<float>(j) / static_cast<float>(cells);
                // s and t run from 0 to 1 and are mapped to -1 to 1, so the grid spans the face
                // from edge to edge.
                Vec3 pos = n * h + u * h * (2.0f * s - 1.0f) + v * h * (2.0f * t - 1.0f);
                b.vertex(pos, n, {s, t});
            }
        unsigned row = static_cast<unsigned>(cells + 1);
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                unsigned a = first + static_cast<unsigned>(j) * row + static_cast<unsigned>(i);
                b.quad(a, a + 1, a + row + 1, a + row);
            }
    }
    return b.done();
}

// A tyre: a torus (as the torus primitive fills its box) with `knobs` blocks of tread
// standing out of its crown, or smooth for none.
std::shared_ptr<Mesh> tyre(Vec3 size, int knobs) {
    float across = std::max(size.y, 1e-4f);
    float tube = std::min(size.x * 0.5f, across * 0.25f);
    // With knobs the ring shrinks by 0.18 of the tube to leave room for the tread. For size.y = 1
    // and size.x = 0.3 the tube is 0.15 and the ring 0.323, so the rubber ends at 0.473 instead of
    // 0.5.
    auto m = Primitives::torus(across * 0.5f - tube - (knobs > 0 ? tube * 0.18f : 0.0f), tube, 32, 10);
    if (knobs <= 0) return m;
    MeshBuilder b;
    // The builder carries on from the torus, adding the blocks after its vertices and indices.
    b.m = std::make_shared<Mesh>(*m);
    float r = across * 0.5f - tube * 0.18f;
    // A block takes 45 percent of its share of the way round; the rest is the gap to the next one.
    float block = 2.0f * kPi * r / static_cast<float>(knobs) * 0.45f;
    for (int k = 0; k < knobs; ++k) {
        float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(knobs);
        Vec3 out(0.0f, std::cos(a), std::sin(a)), along(0.0f, -std::sin(a), std::cos(a));
        // With a half width of 0.55 tubes and a shift of 0.35, a block reaches from 0.2 past the
        // middle on one side to 0.9 on the other, so neighbours overlap across the centre line.
        float lean = (k % 2 ? 0.35f : -0.35f) * tube;  // staggered left and right
        Vec3 c = out * (r + tube * 0.05f) + kRight * lean;
        const float ex = tube * 0.55f, ey = tube * 0.22f, ez = block * 0.5f;  // half extents
        Vec3 hx = kRight * ex, hy = out * ey, hz = along * ez;
        struct Face {
            Vec3 n;
            float reach;
            Vec3 du, dv;
        } faces[6] = {{out, ey, hx, hz},    {-out, ey, hx, hz},   {kRight, ex, hy, hz},
                      {-kRight, ex, hy, hz}, {along, ez, hx, hy}, {-along, ez, hx, hy}};
        for (const Face& f : faces) {
            Vec3 centre = c + f.n * f.reach;
            b.flatQuad(centre - f.du - f.dv, centre + f.du - f.dv, centre + f.du + f.dv, centre - f.du + f.dv, f.n);
        }
    }
    return b.done();
}

// Spokes: `count` flat bars through the hub, spread evenly round the x axis, filling a
// wheel of size.y across; size.x thick.
std::shared_ptr<Mesh> spokes(Vec3 size, int count) {
    count = std::clamp(count, 1, 24);
    MeshBuilder b;
    float len = size.y * 0.5f, t = std::max(size.x, 1e-4f) * 0.5f, w = std::max(size.y * 0.03f, 0.008f);
    for (int k = 0; k < count; ++k) {
        // Spread over half a turn, since each bar passes through the hub and makes two arms: 3
        // bars at 0, 60 and 120 degrees give six.
        float a = kPi * static_cast<float>(k) / static_cast<float>(count);
        Vec3 along(0.0f, std::cos(a), std::sin(a)), across(0.0f, -std::sin(a), std::cos(a));
        Vec3 h[3] = {kRight * t, along * len, across * w};
        // The first number in a row is the axis the face looks along and the other two span it.
        // Each row appears twice; odd faces take the opposite direction.
        const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
        for (int f = 0; f < 6; ++f) {
            Vec3 n = glm::normalize(h[axes[f][0]]) * (f % 2 ? -1.0f : 1.0f);
            Vec3 centre = n * glm::length(h[axes[f][0]]);
            Vec3 du = h[axes[f][1]], dv = h[axes[f][2]];
            b.flatQuad(centre - du - dv, centre + du - dv, centre + du + dv, centre - du + dv, n);
        }
    }
    return b.done();
}

std::string keyOf(const std::string& name, Vec3 size, const Params& p) {
    std::string k = name;
    char buf[64];
    auto add = [&](float f) {
        // Five significant digits, so sizes that differ by less than that share one mesh.
        std::snprintf(buf, sizeof buf, " %.5g", static_cast<double>(f));
        k += buf;
    };
    add(size.x);
    add(size.y);
    add(size.z);
    add(static_cast<float>(p.segments));
    add(static_cast<float>(p.seed));
    add(p.bevel);
    // The points come last because their number varies; the fields before them have fixed places.
    for (Vec2 q : p.points) {
        add(q.x);
        add(q.y);
    }
    return k;
}

}  // namespace

bool isShape(const std::string& name, const Params& p) {
    return name == "extrude" || name == "lathe" || name == "rock" || name == "leaf" || name == "tyre" ||
           name == "spokes" || name == "crown" || (name == "box" && p.segments >= 2);
}

std::shared_ptr<Mesh> make(const std::string& name, Vec3 size, const Params& p, std::string* why) {
    if (!isShape(name, p)) {
        if (why) *why = "no shape called \"" + name + "\"";
        return nullptr;
    }
    // Scenes load on the main thread, but a check of a scene may build one elsewhere.
    static std::mutex lock;
    // Weak pointers leave the meshes' lifetime to their users. Once the last one lets go, lock()
    // returns null and the shape is built again under the same key.
    static std::map<std::string, std::weak_ptr<Mesh>> made;
    const std::string key = keyOf(name, size, p);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = made.find(key); it != made.end())
            if (auto m = it->second.lock()) return m;
    }
    // Built with the mutex released, so a slow shape holds nobody up. Two threads may then build
    // the same one; both meshes are valid and the later one stays in the table.
    std::shared_ptr<Mesh> m;
    if (name == "extrude") m = extrude(size, p, why);
    else if (name == "lathe") m = lathe(size, p, why);
    else if (name == "rock") m = rock(size, p);
    else if (name == "leaf") m = leaf(size, p);
    else if (name == "tyre") m = tyre(size, p.segments);
    else if (name == "spokes") m = spokes(size, p.segments);
    else if (name == "crown") m = crown(size, p);
    else m = dentBox(size, p.segments);
    // A refused extrude or lathe is not remembered, so asking again gives the reason again.
    if (!m) return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    made[key] = m;
    // Other objects may hold this same mesh, so whoever wants to change it should take a copy
    // through MeshFilter::mesh().
    return m;
}

}  // namespace rp::Shapes
