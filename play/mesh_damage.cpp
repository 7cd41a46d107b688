#include "play/mesh_damage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <glm/gtc/matrix_transform.hpp>

#include "engine/log.h"
#include "engine/physics.h"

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
    exactBounds.clear();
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

namespace {

// The straight push, in one pass over the vertices: a vertex at `e` from the impact (the
// object's own frame, e = A v + c, A taking mesh space there) within the range moves by
// e · k(s), s = e·e, k(s) = fullMove (1 − s / range) / √s: linear in the squared distance. At
// the impact origin itself there is no way to push. The bounds are taken in the same pass.
//
// The normals turn with the surface, in the same pass too: it stretches by
// J = I + k A + 2 k'(s) e (Aᵀe)ᵀ, and a normal turns by J⁻ᵀ, which the cofactor matrix of J
// gives up to a scale that normalising drops. In the usual case, a mesh on the damaged object
// scaled alike along its axes, A = σ I and J = (1 + kσ) I + 2k'σ e eᵀ, whose inverse
// transpose takes n to n − e · b (e·n) / (a + b e·e), a = 1 + kσ, b = 2k'σ, up to that scale.
//
// Written as short blocks of plain loops over arrays, so that the compiler does several
// vertices at once; a vertex out of range gets k = 0 and keeps its place and its normal.
constexpr size_t kBlock = 64;

rp::Vec3 cofactorNormal(rp::Vec3 n, rp::Vec3 e, float k, float dk2, const glm::mat3& A) {
    const rp::Vec3 w = glm::transpose(A) * e;
    glm::mat3 J = A * k + glm::outerProduct(e, w) * dk2;
    J[0][0] += 1.0f;
    J[1][1] += 1.0f;
    J[2][2] += 1.0f;
    // J's columns a, b, c give the columns b×c, c×a, a×b of its cofactor matrix.
    const rp::Vec3 r = glm::cross(J[1], J[2]) * n.x + glm::cross(J[2], J[0]) * n.y + glm::cross(J[0], J[1]) * n.z;
    const float len2 = glm::dot(r, r);
    return len2 > 1e-24f ? r / std::sqrt(len2) : n;
}

#if defined(__SSE2__)
static_assert(sizeof(rp::Vec3) == 3 * sizeof(float), "vertices are read as packed floats");

// Four vertices (twelve floats) as their x, y and z lanes, and back.
inline void load3(const float* p, __m128& x, __m128& y, __m128& z) {
    const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4), v2 = _mm_loadu_ps(p + 8);
    const __m128 t = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(0, 1, 0, 2));
    x = _mm_shuffle_ps(v0, t, _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 0, 1)), _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(0, 2, 0, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 1, 0, 2)), _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(0, 3, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0));
}

inline void store3(float* p, __m128 x, __m128 y, __m128 z) {
    _mm_storeu_ps(p, _mm_shuffle_ps(_mm_unpacklo_ps(x, y), _mm_unpacklo_ps(z, x), _MM_SHUFFLE(3, 0, 1, 0)));
    _mm_storeu_ps(p + 4, _mm_shuffle_ps(_mm_unpacklo_ps(y, z), _mm_unpackhi_ps(x, y), _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(p + 8, _mm_shuffle_ps(_mm_unpackhi_ps(z, x), _mm_unpackhi_ps(y, z), _MM_SHUFFLE(3, 2, 3, 0)));
}

// 1/√x to within a few units in the last place: the estimate and one Newton step.
inline __m128 invSqrt(__m128 x) {
    const __m128 r = _mm_rsqrt_ps(x);
    return _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r),
                      _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(x, r), r)));
}

inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// pushStraight for A = σ I, four vertices at a time; returns how many it did (a multiple of
// four), the rest being left to the plain loop.
size_t pushStraightScaled(float* v, float* nrm, size_t count, float sigma, rp::Vec3 c, float range, float fullMove,
                          rp::Vec3& lo, rp::Vec3& hi) {
    const size_t groups = count / 4;
    if (groups == 0) return 0;
    const float invRange = range > 0.0f ? 1.0f / range : 0.0f;
    const __m128 s = _mm_set1_ps(sigma), cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y), cz = _mm_set1_ps(c.z);
    const __m128 rng = _mm_set1_ps(range), irng = _mm_set1_ps(invRange), move = _mm_set1_ps(fullMove);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-24f);
    __m128 lx = _mm_set1_ps(lo.x), ly = _mm_set1_ps(lo.y), lz = _mm_set1_ps(lo.z);
    __m128 hx = _mm_set1_ps(hi.x), hy = _mm_set1_ps(hi.y), hz = _mm_set1_ps(hi.z);
    for (size_t g = 0; g < groups; ++g) {
        float* p = v + g * 12;
        __m128 x, y, z;
        load3(p, x, y, z);
        const __m128 ex = _mm_add_ps(_mm_mul_ps(s, x), cx), ey = _mm_add_ps(_mm_mul_ps(s, y), cy),
                     ez = _mm_add_ps(_mm_mul_ps(s, z), cz);
        const __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
        const __m128 in = _mm_and_ps(_mm_cmplt_ps(sq, rng), _mm_cmpgt_ps(sq, zero));
        if (_mm_movemask_ps(in) != 0) {
            const __m128 r = invSqrt(select(in, sq, one));
            const __m128 k = _mm_and_ps(in, _mm_mul_ps(_mm_mul_ps(move, _mm_sub_ps(one, _mm_mul_ps(sq, irng))), r));
            x = _mm_add_ps(x, _mm_mul_ps(ex, k));
            y = _mm_add_ps(y, _mm_mul_ps(ey, k));
            z = _mm_add_ps(z, _mm_mul_ps(ez, k));
            store3(p, x, y, z);
            if (nrm) {
                float* q = nrm + g * 12;
                __m128 nx, ny, nz;
                load3(q, nx, ny, nz);
                // 2 k'(s) = −fullMove (1/√s) (1/s + 1/range); a = 1 + kσ, b = 2k'σ.
                const __m128 dk = _mm_mul_ps(_mm_mul_ps(move, r), _mm_add_ps(_mm_mul_ps(r, r), irng));
                const __m128 a = _mm_add_ps(one, _mm_mul_ps(k, s));
                const __m128 b = _mm_and_ps(in, _mm_sub_ps(zero, _mm_mul_ps(dk, s)));
                const __m128 en = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, nx), _mm_mul_ps(ey, ny)), _mm_mul_ps(ez, nz));
                const __m128 den = _mm_add_ps(a, _mm_mul_ps(b, sq));
                const __m128 ok = _mm_cmpneq_ps(den, zero);
                const __m128 t = _mm_and_ps(ok, _mm_div_ps(_mm_mul_ps(b, en), select(ok, den, one)));
                const __m128 rx = _mm_sub_ps(nx, _mm_mul_ps(ex, t)), ry = _mm_sub_ps(ny, _mm_mul_ps(ey, t)),
                             rz = _mm_sub_ps(nz, _mm_mul_ps(ez, t));
                const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz));
                // Only a moved vertex's normal turns; a degenerate one stays as it was.
                const __m128 turn = _mm_and_ps(in, _mm_cmpgt_ps(len2, tiny));
                const __m128 il = invSqrt(select(turn, len2, one));
                store3(q, select(turn, _mm_mul_ps(rx, il), nx), select(turn, _mm_mul_ps(ry, il), ny),
                       select(turn, _mm_mul_ps(rz, il), nz));
            }
        }
        lx = _mm_min_ps(lx, x), ly = _mm_min_ps(ly, y), lz = _mm_min_ps(lz, z);
        hx = _mm_max_ps(hx, x), hy = _mm_max_ps(hy, y), hz = _mm_max_ps(hz, z);
    }
    auto reduce = [](__m128 m, bool least) {
        alignas(16) float f[4];
        _mm_store_ps(f, m);
        return least ? std::min({f[0], f[1], f[2], f[3]}) : std::max({f[0], f[1], f[2], f[3]});
    };
    lo = {reduce(lx, true), reduce(ly, true), reduce(lz, true)};
    hi = {reduce(hx, false), reduce(hy, false), reduce(hz, false)};
    return groups * 4;
}
#endif

// Whether A is σ times the identity (to a millionth of σ): an object scaled alike on every
// axis, as nearly all are, whose normals turn by the short formula.
bool isScaledIdentity(const glm::mat3& A) {
    const float sigma = A[0][0];
    const float tol = 1e-6f * std::abs(sigma);
    return std::abs(A[1][1] - sigma) <= tol && std::abs(A[2][2] - sigma) <= tol && std::abs(A[0][1]) <= tol &&
           std::abs(A[0][2]) <= tol && std::abs(A[1][0]) <= tol && std::abs(A[1][2]) <= tol && std::abs(A[2][0]) <= tol &&
           std::abs(A[2][1]) <= tol;
}

// Four of each bound, so that the comparisons of neighbouring vertices need not wait on
// each other.
struct RunningBounds {
    float lx[4], ly[4], lz[4], hx[4], hy[4], hz[4];

    RunningBounds(rp::Vec3 lo, rp::Vec3 hi) {
        for (int j = 0; j < 4; ++j) {
            lx[j] = lo.x, ly[j] = lo.y, lz[j] = lo.z;
            hx[j] = hi.x, hy[j] = hi.y, hz[j] = hi.z;
        }
    }
    void take(const float* px, const float* py, const float* pz, size_t n) {
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (int j = 0; j < 4; ++j) {
                lx[j] = std::min(lx[j], px[i + j]);
                ly[j] = std::min(ly[j], py[i + j]);
                lz[j] = std::min(lz[j], pz[i + j]);
                hx[j] = std::max(hx[j], px[i + j]);
                hy[j] = std::max(hy[j], py[i + j]);
                hz[j] = std::max(hz[j], pz[i + j]);
            }
        for (; i < n; ++i) {
            lx[0] = std::min(lx[0], px[i]);
            ly[0] = std::min(ly[0], py[i]);
            lz[0] = std::min(lz[0], pz[i]);
            hx[0] = std::max(hx[0], px[i]);
            hy[0] = std::max(hy[0], py[i]);
            hz[0] = std::max(hz[0], pz[i]);
        }
    }
    void result(rp::Vec3& lo, rp::Vec3& hi) {
        for (int j = 1; j < 4; ++j) {
            lx[0] = std::min(lx[0], lx[j]), ly[0] = std::min(ly[0], ly[j]), lz[0] = std::min(lz[0], lz[j]);
            hx[0] = std::max(hx[0], hx[j]), hy[0] = std::max(hy[0], hy[j]), hz[0] = std::max(hz[0], hz[j]);
        }
        lo = {lx[0], ly[0], lz[0]};
        hi = {hx[0], hy[0], hz[0]};
    }
};

// One block of up to kBlock vertices on its way through a straight push: their places, moved;
// their offsets from the impact; the push factor k and its derivative (for the normals).
struct PushBlock {
    float px[kBlock], py[kBlock], pz[kBlock], ex[kBlock], ey[kBlock], ez[kBlock], kk[kBlock], dk[kBlock];

    void load(const rp::Vec3* bv, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            px[i] = bv[i].x;
            py[i] = bv[i].y;
            pz[i] = bv[i].z;
        }
    }
    void store(rp::Vec3* bv, size_t n) const {
        for (size_t q = 0; q < n; ++q) {
            bv[q].x = px[q];
            bv[q].y = py[q];
            bv[q].z = pz[q];
        }
    }
    // Pushes the n vertices loaded; whether any was within range.
    bool push(size_t n, const glm::mat3& A, rp::Vec3 c, float range, float invRange, float fullMove) {
        const float a00 = A[0][0], a01 = A[0][1], a02 = A[0][2], a10 = A[1][0], a11 = A[1][1], a12 = A[1][2];
        const float a20 = A[2][0], a21 = A[2][1], a22 = A[2][2];
        float movedAny = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const float x = a00 * px[i] + a10 * py[i] + a20 * pz[i] + c.x;
            const float y = a01 * px[i] + a11 * py[i] + a21 * pz[i] + c.y;
            const float z = a02 * px[i] + a12 * py[i] + a22 * pz[i] + c.z;
            const float sq = x * x + y * y + z * z;
            const float in = ((sq < range) & (sq > 0.0f)) ? 1.0f : 0.0f;
            const float inv = 1.0f / std::sqrt(sq > 0.0f ? sq : 1.0f);
            const float k = in * fullMove * (1.0f - sq * invRange) * inv;
            // 2 k'(s) = −fullMove (1/√s) (1/s + 1/range).
            dk[i] = in * -fullMove * inv * (inv * inv + invRange);
            kk[i] = k;
            ex[i] = x;
            ey[i] = y;
            ez[i] = z;
            px[i] += x * k;
            py[i] += y * k;
            pz[i] += z * k;
            movedAny += in;
        }
        return movedAny != 0.0f;
    }
    // The normals of the block's vertices turned with the dent, A being σ times the identity.
    void turnNormalsScaled(rp::Vec3* bn, size_t n, float sigma) const {
        float nx[kBlock], ny[kBlock], nz[kBlock];
        for (size_t q = 0; q < n; ++q) {
            nx[q] = bn[q].x;
            ny[q] = bn[q].y;
            nz[q] = bn[q].z;
        }
        for (size_t q = 0; q < n; ++q) {
            const float a = 1.0f + kk[q] * sigma, b = dk[q] * sigma;
            const float en = ex[q] * nx[q] + ey[q] * ny[q] + ez[q] * nz[q];
            const float ee = ex[q] * ex[q] + ey[q] * ey[q] + ez[q] * ez[q];
            const float den = a + b * ee;
            const float t = den != 0.0f ? b * en / (den != 0.0f ? den : 1.0f) : 0.0f;
            const float rx = nx[q] - ex[q] * t, ry = ny[q] - ey[q] * t, rz = nz[q] - ez[q] * t;
            const float len2 = rx * rx + ry * ry + rz * rz;
            // Only a moved vertex's normal turns; a degenerate one stays as it was.
            const bool turn = (kk[q] != 0.0f) & (len2 > 1e-24f);
            const float inv = 1.0f / std::sqrt(len2 > 1e-24f ? len2 : 1.0f);
            nx[q] = turn ? rx * inv : nx[q];
            ny[q] = turn ? ry * inv : ny[q];
            nz[q] = turn ? rz * inv : nz[q];
        }
        for (size_t q = 0; q < n; ++q) {
            bn[q].x = nx[q];
            bn[q].y = ny[q];
            bn[q].z = nz[q];
        }
    }
    // The same for any A, by the cofactor formula.
    void turnNormals(rp::Vec3* bn, size_t n, const glm::mat3& A) const {
        for (size_t q = 0; q < n; ++q)
            if (kk[q] != 0.0f) bn[q] = cofactorNormal(bn[q], {ex[q], ey[q], ez[q]}, kk[q], dk[q], A);
    }
};

void pushStraight(rp::Vec3* v, rp::Vec3* nrm, size_t count, const glm::mat3& A, rp::Vec3 c, float range,
                  float fullMove, rp::Vec3& lo, rp::Vec3& hi) {
    const float invRange = range > 0.0f ? 1.0f / range : 0.0f;
    const float sigma = A[0][0];
    const bool scaledIdentity = isScaledIdentity(A);
#if defined(__SSE2__)
    // The usual case, four vertices at a time; the few left over go through the loops below.
    if (scaledIdentity) {
        const size_t done = pushStraightScaled(&v->x, nrm ? &nrm->x : nullptr, count, sigma, c, range, fullMove, lo, hi);
        v += done;
        if (nrm) nrm += done;
        count -= done;
    }
#endif
    PushBlock block;
    RunningBounds bounds(lo, hi);
    for (size_t base = 0; base < count; base += kBlock) {
        const size_t n = std::min(kBlock, count - base);
        rp::Vec3* bv = v + base;
        block.load(bv, n);
        const bool moved = block.push(n, A, c, range, invRange, fullMove);
        bounds.take(block.px, block.py, block.pz, n);
        if (!moved) continue;
        block.store(bv, n);
        if (!nrm) continue;
        if (scaledIdentity)
            block.turnNormalsScaled(nrm + base, n, sigma);
        else
            block.turnNormals(nrm + base, n, A);
    }
    bounds.result(lo, hi);
}

// Whether a dent at `c` (A, c as above) can reach any vertex within `bounds`: the box's image
// in the object's frame comes within the range of the impact.
bool reaches(const rp::Bounds& bounds, const glm::mat3& A, rp::Vec3 c, float range) {
    const rp::Vec3 centre = A * bounds.center() + c;
    const rp::Vec3 half = bounds.size() * 0.5f;
    const rp::Vec3 ext = glm::abs(A[0]) * half.x + glm::abs(A[1]) * half.y + glm::abs(A[2]) * half.z;
    const rp::Vec3 gap = glm::max(glm::abs(centre) - ext, rp::Vec3(0.0f));
    return glm::dot(gap, gap) < range;
}

}  // namespace

void MeshDamage::OnMeshForce(rp::Vec3 originPos, float force) {
    force = clamp01(force);
    const rp::Vec3 ownPos = go().position();
    const glm::mat3 ownScale = glm::mat3(glm::scale(glm::mat4(1.0f), go().localScale()));
    const glm::mat3 toOwnLocal = glm::mat3_cast(glm::inverse(go().rotation()));
    const float range = sqrDemRange;
    const float turn = impactDirManipulator;
    const float fullMove = maxMoveDelta * force;

    exactBounds.resize(meshfilters.size(), 0);
    for (size_t f = 0; f < meshfilters.size(); ++f) {
        const auto& filter = meshfilters[f];
        if (!filter) continue;
        rp::Mesh& mesh = filter->mesh();
        const size_t count = mesh.vertices.size();
        // A vertex's world place is meshPos + meshRot × (v × own scale): the scale is the damaged
        // object's own, the placement that of the mesh's object.
        const glm::mat3 toWorld = glm::mat3_cast(filter->go().rotation()) * ownScale;
        const rp::Vec3 fromOrigin = filter->go().position() - originPos;
        // Straight pushes need no world position: a rotation keeps lengths, so the offset from
        // the impact can be taken in the object's own frame, where the push is applied.
        const glm::mat3 A = toOwnLocal * toWorld;
        const rp::Vec3 ownFromOrigin = toOwnLocal * fromOrigin;
        const bool normals = mesh.normals.size() == count;
        rp::Vec3 lo(std::numeric_limits<float>::max());
        rp::Vec3 hi(std::numeric_limits<float>::lowest());
        rp::Vec3* v = mesh.vertices.data();
        rp::Vec3* nrm = normals ? mesh.normals.data() : nullptr;
        // Bounds this component worked out itself, and nobody changed the mesh since: when the
        // dent cannot reach them, no vertex moves and the mesh is left as it is.
        if (exactBounds[f] == mesh.version && mesh.version != 0 && !reaches(mesh.bounds, A, ownFromOrigin, range))
            continue;
        if (turn == 0.0f) {
            pushStraight(v, nrm, count, A, ownFromOrigin, range, fullMove, lo, hi);
        } else {
            for (size_t i = 0; i < count; ++i) {
                rp::Vec3& vertex = v[i];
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
            // The turned push has no tidy derivative: the normals are worked out again from
            // the triangles.
            if (normals) mesh.RecalculateNormals();
        }
        rp::Bounds bounds;
        if (count) bounds = {lo, hi};
        mesh.bounds = bounds;
        mesh.touch();
        exactBounds[f] = mesh.version;
    }
    rp::Physics::AddMeshCollider(go());
}
