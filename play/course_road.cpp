#include "play/course_road.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/physics.h"

using rp::Vec2;
using rp::Vec3;

namespace {

// Drops the vertical part and rescales to unit length. A vector with almost no horizontal part has
// no heading to keep, so it gives +Z instead of dividing by nearly zero.
Vec3 flat(Vec3 v) {
    v.y = 0.0f;
    float n = glm::length(v);
    return n > 1e-6f ? v / n : Vec3(0.0f, 0.0f, 1.0f);
}

// Faces are wound so that their edges' cross product points along the normals given, the rule
// the renderer culls by.
struct Builder {
    rp::Mesh m;
    unsigned vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m.vertices.push_back(p);
        m.normals.push_back(glm::normalize(n));
        m.uvs.push_back(uv);
        return static_cast<unsigned>(m.vertices.size() - 1);
    }
    void tri(unsigned a, unsigned b, unsigned c) {
        Vec3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        // The face is turned over when its cross product points against the sum of its corner
        // normals, so callers may give the corners in either direction.
        if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0.0f) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    void quad(unsigned a, unsigned b, unsigned c, unsigned d) {
        tri(a, b, c);
        tri(a, c, d);
    }
    // A face of its own (hard edges): corners a b (at one frame) and c d (at the next).
    void face(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, float v0, float v1) {
        // Faces whose two triangles both have next to no area are dropped. That is how a kerb
        // strip with no height or width vanishes without a test by the caller.
        if (glm::length(glm::cross(b - a, c - a)) + glm::length(glm::cross(d - c, b - c)) < 1e-8f) return;
        // quad() needs its corners in order round the edge, but they arrive as two pairs, so d
        // goes before c: a, b, d, c.
        unsigned i = vertex(a, n, {0, v0}), j = vertex(b, n, {1, v0}), k = vertex(d, n, {1, v1}), l = vertex(c, n, {0, v1});
        quad(i, j, k, l);
    }
};

// One frame's cross-section, left (-1) and right (+1) halves.
struct Section {
    Vec3 centre, right, up, forward;
    Vec3 edge[2], kerbIn[2], kerbOut[2], bottom[2];
};

std::vector<Section> crossSections(const CourseRoad& road) {
    const std::vector<Vec3>& points = road.points;
    const size_t n = points.size();
    std::vector<Section> sec(n);
    for (size_t i = 0; i < n; ++i) {
        Section& x = sec[i];
        Vec3 prev = points[i > 0 ? i - 1 : i], next = points[i + 1 < n ? i + 1 : i];
        Vec3 tangent = next - prev;
        x.forward = flat(tangent);
        Vec3 across(x.forward.z, 0.0f, -x.forward.x);
        float b = glm::radians(road.bank[i]);
        x.right = across * std::cos(b) + Vec3(0.0f, -std::sin(b), 0.0f);
        Vec3 t3 = glm::length(tangent) > 1e-6f ? glm::normalize(tangent) : x.forward;
        x.up = glm::normalize(glm::cross(t3, x.right));
        x.centre = points[i];
        float half = road.width[i] * 0.5f;
        float kw = road.kerb[i] > 0.0f ? road.kerbWidth : 0.0f;
        for (int side = 0; side < 2; ++side) {
            float sg = side == 0 ? -1.0f : 1.0f;
            x.edge[side] = x.centre + x.right * (sg * half);
            x.kerbIn[side] = x.edge[side] + x.up * road.kerb[i];
            x.kerbOut[side] = x.kerbIn[side] + x.right * (sg * kw);
            Vec3 b0 = x.kerbOut[side];
            // The sides reach down to the ground, and at least a little below the road.
            b0.y = std::min(road.base[i], std::min(x.edge[side].y, x.kerbOut[side].y) - 0.3f);
            x.bottom[side] = b0;
        }
    }
    return sec;
}

// The road's meshes as they are laid, frame by frame: the surface by material, the kerbs'
// stripes in turn, and the sides and underside.
struct RoadMeshes {
    const CourseRoad& road;
    const std::vector<float>& dist;  // course distance of each frame
    std::vector<Section> sec;
    std::vector<Builder> surf, stripes;
    Builder walls;

    RoadMeshes(const CourseRoad& r, const std::vector<float>& d)
        : road(r), dist(d), sec(crossSections(r)), surf(r.surfaces.size()), stripes(r.kerbs.size()) {}

    bool present(size_t i) const { return road.width[i] > 0.0f; }

    // From frame i to the next.
    void laySurface(size_t i) {
        const Section &a = sec[i], &b = sec[i + 1];
        const float v0 = dist[i] / 4.0f, v1 = dist[i + 1] / 4.0f;
        size_t m = static_cast<size_t>(std::max(road.material[i], 0));
        if (m < surf.size()) {
            Builder& s = surf[m];
            unsigned al = s.vertex(a.edge[0], a.up, {0, v0}), ar = s.vertex(a.edge[1], a.up, {road.width[i] / 4.0f, v0});
            unsigned bl = s.vertex(b.edge[0], b.up, {0, v1}), br = s.vertex(b.edge[1], b.up, {road.width[i + 1] / 4.0f, v1});
            s.quad(al, ar, br, bl);
        } else if (!surf.empty()) {
            rp::log::line("CourseRoad on " + road.go().path() + ": material " + std::to_string(road.material[i]) +
                          " at frame " + std::to_string(i) + " has no surface; left open");
        }
    }

    void layKerbs(size_t i) {
        if (stripes.empty() || !(road.kerb[i] > 0.0f || road.kerb[i + 1] > 0.0f)) return;
        const Section &a = sec[i], &b = sec[i + 1];
        const float v0 = dist[i] / 4.0f, v1 = dist[i + 1] / 4.0f;
        Builder& k = stripes[static_cast<size_t>(std::floor(dist[i] / std::max(road.stripe, 0.1f))) % stripes.size()];
        for (int side = 0; side < 2; ++side) {
            float sg = side == 0 ? -1.0f : 1.0f;
            k.face(a.edge[side], a.kerbIn[side], b.edge[side], b.kerbIn[side], a.right * -sg, v0, v1);
            k.face(a.kerbIn[side], a.kerbOut[side], b.kerbIn[side], b.kerbOut[side], a.up, v0, v1);
        }
    }

    void laySides(size_t i) {
        const Section &a = sec[i], &b = sec[i + 1];
        const float v0 = dist[i] / 4.0f, v1 = dist[i + 1] / 4.0f;
        for (int side = 0; side < 2; ++side) {
            float sg = side == 0 ? -1.0f : 1.0f;
            Vec3 out = flat(a.right * sg);
            walls.face(a.kerbOut[side], a.bottom[side], b.kerbOut[side], b.bottom[side], out, v0, v1);
        }
        walls.face(a.bottom[0], a.bottom[1], b.bottom[0], b.bottom[1], Vec3(0, -1, 0), v0, v1);
    }

    // Where the road begins or ends (the start, a ramp's lip, a landing), a face closes it.
    void closeEnds() {
        const size_t n = sec.size();
        for (size_t i = 0; i < n; ++i) {
            if (!present(i)) continue;
            bool opens = i == 0 || !present(i - 1), closes = i + 1 == n || !present(i + 1);
            if (!opens && !closes) continue;
            const Section& x = sec[i];
            Vec3 normal = opens ? -x.forward : x.forward;
            float v = dist[i] / 4.0f;
            Vec3 underEdge[2];
            for (int side = 0; side < 2; ++side) underEdge[side] = Vec3(x.edge[side].x, x.bottom[side].y, x.edge[side].z);
            walls.face(underEdge[0], underEdge[1], x.edge[0], x.edge[1], normal, v, v + 1.0f);
            for (int side = 0; side < 2; ++side)
                walls.face(underEdge[side], x.bottom[side], x.kerbIn[side], x.kerbOut[side], normal, v, v + 1.0f);
        }
    }
};

// A finished mesh onto its object, to draw and to collide with.
void install(const CourseRoad& road, const rp::Ref<rp::GameObject>& target, Builder& b) {
    rp::GameObject* o = target.get();
    if (!o) return;
    auto* filter = o->GetComponent<rp::MeshFilter>();
    if (!filter) {
        rp::log::line("CourseRoad on " + road.go().path() + ": " + o->path() + " has no MeshFilter; not drawn");
        return;
    }
    if (b.m.indices.empty()) {
        // A material this course never uses: nothing to draw, nothing to collide with.
        o->SetActive(false);
        return;
    }
    // The road's own frames are in world space: the mesh objects stand at the origin.
    auto mesh = std::make_shared<rp::Mesh>(std::move(b.m));
    mesh->RecalculateBounds();
    mesh->touch();
    filter->sharedMesh = std::move(mesh);
    if (auto* col = o->GetComponent<rp::MeshCollider>()) col->Rebuild();
}

}  // namespace

void CourseRoad::Reflect(rp::ClassBuilder<CourseRoad>& c) {
    c.field("points", &CourseRoad::points)
        .field("bank", &CourseRoad::bank)
        .field("width", &CourseRoad::width)
        .field("kerb", &CourseRoad::kerb)
        .field("material", &CourseRoad::material)
        .field("base", &CourseRoad::base)
        .field("kerbWidth", &CourseRoad::kerbWidth)
        .field("stripe", &CourseRoad::stripe)
        .field("surfaces", &CourseRoad::surfaces)
        .field("kerbs", &CourseRoad::kerbs)
        .field("sides", &CourseRoad::sides)
        .field("gates", &CourseRoad::gates)
        .field("finish", &CourseRoad::finish);
}
RP_COMPONENT(CourseRoad)

CourseRoad* CourseRoad::find() {
    rp::Engine* e = rp::Engine::tryCurrent();
    return e ? e->findComponent<CourseRoad>() : nullptr;
}

void CourseRoad::Awake() {
    const size_t n = points.size();
    // A list shorter than the line is a data fault: the road is laid as far as all agree.
    size_t agreed = std::min({n, bank.size(), width.size(), kerb.size(), material.size(), base.size()});
    if (agreed < n) {
        rp::log::line("CourseRoad on " + go().path() + ": frame lists shorter than its " + std::to_string(n) +
                      " points; road laid over the first " + std::to_string(agreed));
        // Only points is cut. The other lists may stay longer, which does no harm because the
        // loops that read them are bounded by points.size().
        points.resize(agreed);
    }
    measure();
    build();
}

void CourseRoad::measure() {
    dist_.assign(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i) dist_[i] = dist_[i - 1] + glm::length(points[i] - points[i - 1]);
    gateS_.clear();
    // Each gate on the course ahead of the one before it, however far ahead: gates can stand
    // further apart than the window a moving bike is looked for in.
    size_t from = 0;
    for (auto& g : gates) {
        // An empty gate, or a line too short to measure, still gets an entry of -1, so gateS_
        // keeps the same indices as gates.
        float s = g && points.size() >= 2 ? nearestOn(g->position(), from, points.size() - 1) : -1.0f;
        gateS_.push_back(s);
        // The next search starts at the frame at or before this gate. With frames at 0, 2, 4 and 6
        // m and a gate at 5 m, upper_bound gives index 3, so from becomes 2. The max keeps it from
        // ever moving back.
        if (s >= 0.0f)
            from = std::max(from, static_cast<size_t>(std::upper_bound(dist_.begin(), dist_.end(), s) - dist_.begin()) - 1);
    }
}

float CourseRoad::length() const { return dist_.empty() ? 0.0f : dist_.back(); }

Vec3 CourseRoad::pointAt(float s) const {
    if (points.empty()) return Vec3(0.0f);
    if (points.size() == 1) return points[0];
    // Beyond the ends the line goes on straight, as the rider's grid looks a little past them.
    const size_t n = points.size();
    // s is zero or negative here, so adding the forward direction times s steps back from the
    // first frame, at that frame's height.
    if (s <= 0.0f) return points[0] + flat(points[1] - points[0]) * s;
    if (s >= length()) return points[n - 1] + flat(points[n - 1] - points[n - 2]) * (s - length());
    // Finds the first frame beyond s, which ends the segment s lies in. With frames at 0, 2 and 5
    // m and s = 3, i is 2 and f is 1/3. The clamp keeps i - 1 and i valid indices.
    size_t i = static_cast<size_t>(std::upper_bound(dist_.begin(), dist_.end(), s) - dist_.begin());
    i = std::clamp<size_t>(i, 1, n - 1);
    float span = dist_[i] - dist_[i - 1];
    // Two frames at the same place have no span to divide by, so the earlier one is used.
    float f = span > 1e-6f ? (s - dist_[i - 1]) / span : 0.0f;
    return points[i - 1] + (points[i] - points[i - 1]) * f;
}

Vec3 CourseRoad::forwardAt(float s) const {
    if (points.size() < 2) return Vec3(0.0f, 0.0f, 1.0f);
    // Takes the direction between points 1 m behind and 1 m ahead, which eases the heading round a
    // corner instead of switching it at the frame.
    float a = std::clamp(s - 1.0f, 0.0f, length()), b = std::clamp(s + 1.0f, 0.0f, length());
    // More than 1 m past the far end both samples clamp to the full length, so a steps back 2 m to
    // leave a direction to measure.
    if (b - a < 1e-3f) a = std::max(0.0f, b - 2.0f);
    return flat(pointAt(b) - pointAt(a));
}

float CourseRoad::distanceAlong(Vec3 p, float hint) const {
    if (points.size() < 2) return 0.0f;
    size_t lo = 0, hi = points.size() - 1;
    if (hint >= 0.0f) {
        // Some 60 m either way: enough for a bike's fastest half second, and a course that
        // comes back beside itself further on is not jumped to.
        auto at = [&](float s) {
            return static_cast<size_t>(std::upper_bound(dist_.begin(), dist_.end(), s) - dist_.begin());
        };
        // With frames 1 m apart and a hint of 100, at(40) is 41 and lo becomes 40, the frame that
        // starts the segment holding the window's near edge; hi becomes 161.
        lo = at(hint - 60.0f);
        lo = lo > 0 ? lo - 1 : 0;
        hi = std::min(at(hint + 60.0f), points.size() - 1);
    }
    float bestS = nearestOn(p, lo, hi);
    // Past either end, along the straight the line would go on in.
    if (lo == 0 && bestS <= 1e-4f) bestS = std::min(0.0f, glm::dot(p - points[0], forwardAt(0.0f)));
    // Applies only if the window reaches the last frame and the nearest point is the end itself. A
    // bike 3 m beyond a 500 m course gets 503, and one before the start gets a negative distance,
    // matching how pointAt() extends the line.
    if (hi == points.size() - 1 && bestS >= length() - 1e-4f)
        bestS = length() + std::max(0.0f, glm::dot(p - points.back(), forwardAt(length())));
    return bestS;
}

float CourseRoad::nearestOn(Vec3 p, size_t lo, size_t hi) const {
    // If lo is not below hi the loop does not run, and the distance of frame lo is the answer.
    float best = std::numeric_limits<float>::max(), bestS = dist_.empty() ? 0.0f : dist_[std::min(lo, dist_.size() - 1)];
    for (size_t i = lo; i < hi; ++i) {
        Vec3 a = points[i], b = points[i + 1];
        Vec3 ab = b - a;
        float len2 = glm::dot(ab, ab);
        // Projects p onto the segment as a fraction held to 0..1, so a point beside neither end
        // takes the nearer end. A segment without length uses its start, avoiding a division by
        // zero.
        float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        Vec3 q = a + ab * t;
        float d = glm::dot(p - q, p - q);
        // Squared distances are enough for comparing. The strict test lets the earlier segment win
        // a tie.
        if (d < best) {
            best = d;
            bestS = dist_[i] + t * (dist_[i + 1] - dist_[i]);
        }
    }
    return bestS;
}

rp::GameObject* CourseRoad::nextGate(float s) const {
    // Hidden gates are passed over as well as those behind s. The second bound covers a gates list
    // that has grown since measure() filled gateS_.
    for (size_t i = 0; i < gates.size() && i < gateS_.size(); ++i) {
        rp::GameObject* g = gates[i].get();
        if (g && g->activeInHierarchy() && gateS_[i] > s) return g;
    }
    return finish.get();
}

void CourseRoad::build() {
    const size_t n = points.size();
    if (n < 2) return;
    RoadMeshes meshes(*this, dist_);
    for (size_t i = 0; i + 1 < n; ++i) {
        if (!meshes.present(i) || !meshes.present(i + 1)) continue;
        meshes.laySurface(i);
        meshes.layKerbs(i);
        meshes.laySides(i);
    }
    meshes.closeEnds();

    for (size_t m = 0; m < surfaces.size(); ++m) install(*this, surfaces[m], meshes.surf[m]);
    for (size_t k = 0; k < kerbs.size(); ++k) install(*this, kerbs[k], meshes.stripes[k]);
    install(*this, sides, meshes.walls);
}
