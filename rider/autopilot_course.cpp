#include "rider/autopilot_course.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics.h"

namespace autopilot {

using rp::Vec2;
using rp::Vec3;

namespace {
constexpr float kGravity = 9.81f;
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

void CourseGrid::resize(int nSlices, int nCols) {
    slices = std::max(nSlices, 0);
    cols = std::max(nCols, 0);
    samples.assign(static_cast<size_t>(slices) * static_cast<size_t>(cols), Sample{});
    flags.assign(samples.size(), 0);
    jumpSpeed.assign(static_cast<size_t>(slices), 0.0f);
}

namespace {
// The nearest of n cells at `f` cells from the first, clamped before it becomes an int: a
// point a scale of 1e12 put far away (or NaN) must not convert out of range.
int nearestCell(float f, int n) {
    const int last = std::max(n - 1, 0);
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(last)) return last;
    return static_cast<int>(std::lround(f));
}
}  // namespace

int CourseGrid::sliceAt(float s) const { return nearestCell((s - s0) / ds, slices); }

int CourseGrid::colAt(float l) const { return nearestCell((l - l0) / dl, cols); }

namespace {
Vec3 flatUnit(Vec3 v, Vec3 fallback) {
    v.y = 0.0f;
    float n = std::sqrt(v.x * v.x + v.z * v.z);
    return n > 1e-6f ? v / n : fallback;
}
}  // namespace

void CourseGrid::setLine(std::vector<Vec3> points) {
    line = std::move(points);
    lineS.assign(line.size(), 0.0f);
    for (size_t i = 1; i < line.size(); ++i) {
        Vec3 d = line[i] - line[i - 1];
        lineS[i] = lineS[i - 1] + std::sqrt(d.x * d.x + d.z * d.z);
    }
    if (line.size() >= 2) {
        origin = Vec3(line[0].x, 0.0f, line[0].z);
        along = flatUnit(line[1] - line[0], along);
        across = Vec3(along.z, 0.0f, -along.x);
    }
}

Vec3 CourseGrid::alongAt(float s) const {
    if (line.size() < 2) return along;
    // Blended between the segments either side of s over a metre, so that across turns
    // smoothly and a far column does not jump at a corner of the line.
    auto segDir = [&](size_t i) { return flatUnit(line[i + 1] - line[i], along); };
    size_t i = static_cast<size_t>(std::upper_bound(lineS.begin(), lineS.end(), s) - lineS.begin());
    i = std::clamp<size_t>(i, 1, line.size() - 1) - 1;  // segment i holds s
    Vec3 d = segDir(i);
    float span = lineS[i + 1] - lineS[i];
    float f = span > 1e-6f ? (s - lineS[i]) / span : 0.0f;
    if (f < 0.5f && i > 0) d = glm::normalize(segDir(i - 1) * (0.5f - f) + d * (0.5f + f));
    else if (f > 0.5f && i + 2 < line.size()) d = glm::normalize(d * (1.5f - f) + segDir(i + 1) * (f - 0.5f));
    return d;
}

float CourseGrid::curvatureAt(float s) const {
    if (line.size() < 3) return 0.0f;
    Vec3 a = alongAt(s - 2.0f), b = alongAt(s + 2.0f);
    Vec3 right(a.z, 0.0f, -a.x);
    return std::atan2(glm::dot(b, right), glm::dot(b, a)) / 4.0f;
}

float CourseGrid::heightAt(float s) const {
    if (line.size() < 2) return 0.0f;
    size_t i = static_cast<size_t>(std::upper_bound(lineS.begin(), lineS.end(), s) - lineS.begin());
    i = std::clamp<size_t>(i, 1, line.size() - 1) - 1;
    float span = lineS[i + 1] - lineS[i];
    float f = span > 1e-6f ? std::clamp((s - lineS[i]) / span, 0.0f, 1.0f) : 0.0f;
    return line[i].y + (line[i + 1].y - line[i].y) * f;
}

Vec2 CourseGrid::toCourse(Vec3 p, float hint) const {
    if (line.size() < 2) {
        Vec3 d = p - origin;
        return {d.x * along.x + d.z * along.z, d.x * across.x + d.z * across.z};
    }
    size_t lo = 0, hi = line.size() - 1;
    if (hint >= 0.0f) {
        auto at = [&](float s) { return static_cast<size_t>(std::upper_bound(lineS.begin(), lineS.end(), s) - lineS.begin()); };
        lo = at(hint - 40.0f);
        lo = lo > 0 ? lo - 1 : 0;
        hi = std::clamp<size_t>(at(hint + 40.0f), lo + 1, line.size() - 1);
    }
    float best = kInf, bestS = 0.0f;
    for (size_t i = lo; i < hi; ++i) {
        Vec3 a = line[i], ab = line[i + 1] - line[i];
        float len2 = glm::dot(ab, ab);
        float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        Vec3 q = a + ab * t;
        float d2 = glm::dot(p - q, p - q);
        if (d2 < best) best = d2, bestS = lineS[i] + t * (lineS[i + 1] - lineS[i]);
    }
    // Before the first point and past the last the line goes on straight.
    if (lo == 0 && bestS <= 1e-4f) bestS = std::min(0.0f, glm::dot(p - line[0], alongAt(0.0f)));
    if (hi == line.size() - 1 && bestS >= lineS.back() - 1e-4f)
        bestS = lineS.back() + std::max(0.0f, glm::dot(p - line.back(), alongAt(lineS.back())));
    Vec3 base = toWorld(bestS, 0.0f, 0.0f);
    Vec3 d = p - base;
    Vec3 right = acrossAt(bestS);
    return {bestS, d.x * right.x + d.z * right.z};
}

Vec3 CourseGrid::toWorld(float s, float l, float y) const {
    Vec3 p;
    if (line.size() < 2) {
        p = origin + along * s + across * l;
    } else if (s <= 0.0f) {
        p = line[0] + alongAt(0.0f) * s + acrossAt(s) * l;
    } else if (s >= lineS.back()) {
        p = line.back() + alongAt(lineS.back()) * (s - lineS.back()) + acrossAt(s) * l;
    } else {
        size_t i = static_cast<size_t>(std::upper_bound(lineS.begin(), lineS.end(), s) - lineS.begin());
        i = std::clamp<size_t>(i, 1, line.size() - 1) - 1;
        float span = lineS[i + 1] - lineS[i];
        float f = span > 1e-6f ? (s - lineS[i]) / span : 0.0f;
        p = line[i] + (line[i + 1] - line[i]) * f + acrossAt(s) * l;
    }
    p.y = y;
    return p;
}

float launchSpeed(float distance, float drop, float angle) {
    float c = std::cos(angle);
    float rise = distance * std::tan(angle) + drop;
    if (distance <= 0.0f) return 0.0f;
    if (rise <= 0.0f || c <= 1e-3f) return kInf;
    return std::sqrt(kGravity * distance * distance / (2.0f * c * c * rise));
}

namespace {

// A gap in one column that a ramp's lip close before it carries the bike over.
struct ColumnJump {
    int c, a, b;    // column, gap
    int from, to;   // ridden straight
    int lip;
    float v;
};

// The analysis under way: the cells the bike must keep clear of (before its own size is
// added round them), and the jumps and run-ups found so far.
struct Analysis {
    Analysis(CourseGrid& grid, const Clearance& clearance)
        : g(grid), k(clearance), S(grid.slices), C(grid.cols), bad(grid.flags.size(), 0),
          straightRuns(static_cast<size_t>(grid.cols)) {}
    CourseGrid& g;
    const Clearance& k;
    const int S, C;
    std::vector<std::uint8_t> bad;
    std::vector<std::vector<std::pair<int, int>>> straightRuns;  // per column: slices ridden straight
    std::vector<ColumnJump> columnJumps;
    std::vector<std::pair<int, int>> runUps;  // slices, whole width

    bool ground(int i, int c) const { return g.at(i, c).ground; }
    float height(int i, int c) const { return g.at(i, c).height; }
    std::uint8_t& badAt(int i, int c) { return bad[static_cast<size_t>(g.index(i, c))]; }
};

// Walls: a rise too steep to ride up, across or along the course; and crash zones.
void markWalls(Analysis& an) {
    for (int i = 0; i < an.S; ++i)
        for (int c = 0; c < an.C; ++c) {
            if (!an.ground(i, c)) continue;
            float h = an.height(i, c);
            bool wall = an.g.at(i, c).crash;
            for (int nc : {c - 1, c + 1})
                if (nc >= 0 && nc < an.C && an.ground(i, nc) && h - an.height(i, nc) > an.k.step) wall = true;
            if (i > 0 && an.ground(i - 1, c) && h - an.height(i - 1, c) > an.k.step) wall = true;
            if (wall) an.badAt(i, c) = 1;
        }
}

// The jump over the gap of column c from slice a to b (the first ground after it), when a
// ramp rises to a lip within `lipReach` slices before it.
std::optional<ColumnJump> rampBefore(Analysis& an, int c, int a, int b, int lipReach) {
    const CourseGrid& g = an.g;
    const Clearance& k = an.k;
    float after = an.height(b, c);
    int lip = -1;
    float lipH = -kInf;
    for (int j = a - 1; j >= 0 && a - 1 - j <= lipReach && an.ground(j, c); --j)
        if (an.height(j, c) > lipH) lipH = an.height(j, c), lip = j;
    int rampStart = lip;
    if (lip >= 0)
        // Back down the ramp while it still falls away: a plateau it stands on is
        // road, not ramp.
        while (rampStart > 0 && an.ground(rampStart - 1, c) && an.height(rampStart - 1, c) > after + 0.05f &&
               an.height(rampStart - 1, c) < an.height(rampStart, c) - 1e-3f)
            --rampStart;
    // A ramp rises gently from the road all the way to its lip; the top of
    // anything steeper (a cone, a post) standing near water is no way up.
    bool ramp = lip >= 0 && lipH - after >= k.minRamp;
    for (int j = rampStart; ramp && j <= lip; ++j) ramp = !an.badAt(j, c);
    if (!ramp) return std::nullopt;
    int back = std::max(lip - 2, rampStart);
    float angle = lip > back ? std::atan((an.height(lip, c) - an.height(back, c)) / (static_cast<float>(lip - back) * g.ds))
                             : 0.0f;
    // Aimed a little past the far edge: a landing on the edge is a fall.
    float distance = static_cast<float>(b - lip) * g.ds + 3.0f;
    // Asked at the ramp's foot: the climb to the lip costs speed.
    float atLip = launchSpeed(distance, lipH - after, angle);
    float v = std::sqrt(atLip * atLip + 2.0f * kGravity * std::max(0.0f, lipH - an.height(rampStart, c)));
    int from = std::max(0, rampStart - static_cast<int>(std::ceil(3.0f / g.ds)));
    int to = std::min(an.S - 1, b + static_cast<int>(std::ceil(2.0f / g.ds)));
    return ColumnJump{c, a, b, from, to, lip, v};
}

// Gaps, column by column: a ramp's lip close before one carries the bike over it;
// anything else without ground is a drop into the sea.
void findColumnJumps(Analysis& an) {
    const int lipReach = static_cast<int>(std::ceil(8.0f / an.g.ds));
    for (int c = 0; c < an.C; ++c) {
        int i = 0;
        while (i < an.S) {
            if (an.ground(i, c)) {
                ++i;
                continue;
            }
            int a = i;
            while (i < an.S && !an.ground(i, c)) ++i;
            int b = i;  // first ground after the gap, or S
            bool jump = false;
            // A gap of a cell or two is a ray slipping past an edge, not water to jump.
            const float gapLength = static_cast<float>(b - a) * an.g.ds;
            if (a > 0 && b < an.S && gapLength <= an.k.maxJump && gapLength >= 2.0f) {
                if (auto cj = rampBefore(an, c, a, b, lipReach)) {
                    jump = true;
                    an.columnJumps.push_back(*cj);
                }
            }
            if (!jump)
                for (int j = a; j < b; ++j) an.badAt(j, c) = 1;
        }
    }
}

// One jump across the width: column jumps first to last (by their lips) of an.columnJumps.
void takeJump(Analysis& an, size_t first, size_t last) {
    CourseGrid& g = an.g;
    const Clearance& k = an.k;
    std::vector<float> v;
    int from = an.S, lip = 0;
    for (size_t k2 = first; k2 <= last; ++k2) {
        v.push_back(an.columnJumps[k2].v);
        from = std::min(from, an.columnJumps[k2].from);
        lip = std::max(lip, an.columnJumps[k2].lip);
    }
    // A ramp the bike's width can take: a kerb's top alone is no jump, only a gap.
    if (static_cast<float>(v.size()) * g.dl < 2.0f * k.halfWidth) {
        for (size_t k2 = first; k2 <= last; ++k2)
            for (int j = an.columnJumps[k2].a; j < an.columnJumps[k2].b; ++j) an.badAt(j, an.columnJumps[k2].c) = 1;
        return;
    }
    int cmin = an.C, cmax = -1, to = 0;
    for (size_t k2 = first; k2 <= last; ++k2) {
        const ColumnJump& cj = an.columnJumps[k2];
        for (int j = cj.a; j < cj.b; ++j) g.flags[static_cast<size_t>(g.index(j, cj.c))] |= kGap;
        an.straightRuns[static_cast<size_t>(cj.c)].push_back({cj.from, cj.to});
        cmin = std::min(cmin, cj.c);
        cmax = std::max(cmax, cj.c);
        to = std::max(to, cj.to);
    }
    // Taken near its middle: off a ramp's edge a wobble on landing is a fall off the road.
    // The edges are out from the straight line-up before it to past the landing, so that a
    // route comes onto the ramp's middle before it may no longer turn.
    // The bike's middle is kept up to 2 m in from the edges, as far as leaves it a way.
    const float rampHalf = static_cast<float>(cmax - cmin) * g.dl * 0.5f;
    const float inFromEdge = std::min(2.0f, rampHalf - 0.25f) - k.halfWidth;  // blocked cells grow by that
    const int edge = static_cast<int>(std::floor(std::max(inFromEdge, 0.0f) / g.dl));
    const int lineFrom = std::max(0, from - static_cast<int>(std::ceil(k.lineUp / g.ds)) - 2);
    if (edge > 0)
        for (int j = lineFrom; j <= to; ++j)
            for (int c = 0; c < an.C; ++c)
                if (c < cmin + edge || c > cmax - edge) an.badAt(j, c) = 1;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    float speed = v[v.size() / 2];
    for (int j = from; j <= lip; ++j) g.jumpSpeed[static_cast<size_t>(j)] = std::max(g.jumpSpeed[static_cast<size_t>(j)], speed);
    if (k.runUp) {
        int runFrom = std::max(0, lip - static_cast<int>(std::ceil(std::min(k.runUp(speed), k.maxRunUp) / g.ds)));
        if (runFrom < from) an.runUps.push_back({runFrom, from});
    }
}

// One jump across the width: the columns whose lips lie together. It asks the speed of its
// middle column: those at the edges (a kerb's top riding up with the ramp) meet another
// ramp than the one the bike takes. Its run-up before it is ridden straight wherever the
// bike is on it: it lines up with the ramp before, not while it gathers speed.
void joinJumpsAcross(Analysis& an) {
    auto& jumps = an.columnJumps;
    std::sort(jumps.begin(), jumps.end(), [](const ColumnJump& a, const ColumnJump& b) { return a.lip < b.lip; });
    const int together = static_cast<int>(std::ceil(3.0f / an.g.ds));
    for (size_t first = 0; first < jumps.size();) {
        size_t last = first;
        while (last + 1 < jumps.size() && jumps[last + 1].lip - jumps[last].lip <= together) ++last;
        takeJump(an, first, last);
        first = last + 1;
    }
}

// Room for the bike: grow every bad cell by its half width across and half length along.
void growBlocked(Analysis& an) {
    CourseGrid& g = an.g;
    const int S = an.S, C = an.C;
    const int rl = static_cast<int>(std::ceil(an.k.halfWidth / g.dl));
    const int rs = static_cast<int>(std::ceil(an.k.halfLength / g.ds));
    std::vector<std::uint8_t> wide(an.bad.size(), 0);
    for (int i = 0; i < S; ++i)
        for (int c = 0; c < C; ++c) {
            if (!an.badAt(i, c)) continue;
            for (int nc = std::max(0, c - rl); nc <= std::min(C - 1, c + rl); ++nc) wide[static_cast<size_t>(g.index(i, nc))] = 1;
        }
    for (int i = 0; i < S; ++i)
        for (int c = 0; c < C; ++c) {
            bool b = false;
            for (int ni = std::max(0, i - rs); ni <= std::min(S - 1, i + rs) && !b; ++ni)
                b = wide[static_cast<size_t>(g.index(ni, c))] != 0;
            if (b) g.flags[static_cast<size_t>(g.index(i, c))] |= kBlocked;
        }
}

// The jumps' approaches, held straight.
void markStraightRuns(Analysis& an) {
    CourseGrid& g = an.g;
    for (int c = 0; c < an.C; ++c)
        for (auto [from, to] : an.straightRuns[static_cast<size_t>(c)])
            for (int j = from; j <= to; ++j) g.flags[static_cast<size_t>(g.index(j, c))] |= kStraight;
    // The whole run-up asks the jump's speed; only its last stretch is held straight, so that
    // a bike coming onto it off the line still has room to line up.
    const int lineUp = static_cast<int>(std::ceil(an.k.lineUp / g.ds));
    for (auto [from, to] : an.runUps)
        for (int j = from; j < to; ++j) {
            if (j >= to - lineUp)
                for (int c = 0; c < an.C; ++c) g.flags[static_cast<size_t>(g.index(j, c))] |= kStraight;
            g.jumpSpeed[static_cast<size_t>(j)] = std::max(g.jumpSpeed[static_cast<size_t>(j)], g.jumpSpeed[static_cast<size_t>(to)]);
        }
}

// Narrow passages (bridges): ridden straight, with a lead-in to line up and a lead-out
// for the rear wheel.
void markBridges(CourseGrid& g, const Clearance& k) {
    const int S = g.slices, C = g.cols;
    auto ground = [&](int i, int c) { return g.at(i, c).ground; };
    const int leadIn = static_cast<int>(std::ceil(5.0f / g.ds));
    const int leadOut = static_cast<int>(std::ceil(2.0f / g.ds));
    std::vector<std::uint8_t> narrow(g.flags.size(), 0);
    for (int i = 0; i < S; ++i) {
        int c = 0;
        while (c < C) {
            if (g.flag(i, c) & kBlocked) {
                ++c;
                continue;
            }
            int a = c;
            while (c < C && !(g.flag(i, c) & kBlocked)) ++c;
            bool anyGround = false;
            for (int j = a; j < c; ++j) anyGround = anyGround || ground(i, j);
            // A bridge has nothing beside it: a way between cones, or a road whose kerbs stand
            // between it and the drop, is no bridge, and is ridden as the obstacles ask.
            const int reach = static_cast<int>(std::ceil((k.halfWidth + 0.3f) / g.dl));
            auto voidWithin = [&](int from, int step) {
                for (int d = 0; d <= reach; ++d) {
                    int j = from + step * d;
                    if (j < 0 || j >= C || !ground(i, j) || g.at(i, j).crash) return true;
                }
                return false;
            };
            bool bridge = voidWithin(a - 1, -1) && voidWithin(c, 1);
            if (anyGround && bridge && static_cast<float>(c - a) * g.dl < k.narrow)
                for (int j = a; j < c; ++j) narrow[static_cast<size_t>(g.index(i, j))] = 1;
        }
    }
    for (int i = 0; i < S; ++i)
        for (int c = 0; c < C; ++c) {
            if (!narrow[static_cast<size_t>(g.index(i, c))]) continue;
            for (int j = std::max(0, i - leadIn); j <= std::min(S - 1, i + leadOut); ++j)
                if (!(g.flag(j, c) & kBlocked)) g.flags[static_cast<size_t>(g.index(j, c))] |= kStraight | kNarrow;
        }
}

}  // namespace

void analyse(CourseGrid& g, const Clearance& k) {
    g.flags.assign(static_cast<size_t>(g.slices) * static_cast<size_t>(g.cols), 0);
    g.jumpSpeed.assign(static_cast<size_t>(g.slices), 0.0f);
    Analysis an(g, k);
    markWalls(an);
    findColumnJumps(an);
    joinJumpsAcross(an);
    growBlocked(an);
    markStraightRuns(an);
    markBridges(g, k);
}

float Route::at(const CourseGrid& g, float s) const {
    if (lateral.empty()) return 0.0f;
    float x = (s - g.sliceS(first)) / g.ds;
    if (x <= 0.0f) return lateral.front();
    size_t i = static_cast<size_t>(x);
    if (i + 1 >= lateral.size()) return lateral.back();
    float f = x - static_cast<float>(i);
    return lateral[i] * (1.0f - f) + lateral[i + 1] * f;
}

namespace {
struct PlanScratch {
    std::vector<float> near, J;
    std::vector<int> left, right;
    std::vector<std::vector<int>> inStage;
    std::vector<std::int8_t> best;
};

// The route is drawn in stages of kStage slices, each a straight line across at most
// kMaxMove columns; turning from one stage's slope to the next costs by the square of the
// change, so the route bends early and gently, as a bike can follow it.
constexpr int kStage = 4;
constexpr int kMaxMove = 4;
constexpr int kMoves = 2 * kMaxMove + 1;
constexpr float kStep = 0.1f, kTurn = 0.5f, kNear = 0.6f;
// Jumps that need this speed (m/s) or more cannot afford a hit on their run-up.
constexpr float kHardJump = 15.0f;

// One plan from slice `start` at offset `l` over `stages` stages, and its tables. The
// tables are kept from call to call (`s`): a ride plans several times a second, and each
// plan would otherwise allocate and free a few hundred kilobytes.
struct StagePlan {
    const CourseGrid& g;
    const std::vector<Pickup>& pickups;
    const int start, stages;
    const float l;
    PlanScratch& s;
    const int C = g.cols;
    const int end = start + stages * kStage;
    const int n = end - start + 1;
    const int c0 = g.colAt(l);

    float reward(const Pickup& pk, float lat) const {
        float off = std::abs(lat - pk.at.y);
        // On a run-up for a long jump a hit costs the speed the jump needs.
        if (pk.hazard || g.jumpSpeed[static_cast<size_t>(g.sliceAt(pk.at.x))] > kHardJump) return off < pk.halfWidth + 0.8f ? -40.0f : 0.0f;
        float reach = pk.halfWidth + 0.1f;
        return off < reach ? static_cast<float>(pk.points) * (1.0f - 0.6f * off / reach) : 0.0f;
    }
    // Lateral offset k slices into stage j from column c moving m columns; the first stage
    // starts from the bike's exact offset.
    float lateralAt(int j, int c, int m, int k) const {
        float from = j == 0 ? l : g.colL(c);
        float to = g.colL(c + m);
        return from + (to - from) * static_cast<float>(k) / static_cast<float>(kStage);
    }
    // Cost of one stage's segment (closeness less rewards), or infinity where it may not go.
    float segment(int j, int c, int m) const {
        int si = start + j * kStage;
        if ((g.flag(si, c) & kStraight) && m != 0 && j > 0) return kInf;
        float cost = 0.0f;
        for (int k = 1; k <= kStage; ++k) {
            float lat = lateralAt(j, c, m, k);
            float x = (lat - g.l0) / g.dl;
            // Off the grid (or NaN) is decided in floats: such an x has no int.
            if (!(x >= 0.0f && x <= static_cast<float>(C - 1))) return kInf;
            int lo = static_cast<int>(std::floor(x)), hi = static_cast<int>(std::ceil(x));
            int i = si + k;
            // Out of a blocked place the first stage may pass over blocked cells: the bike is
            // already there, and has to get out.
            if (((g.flag(i, lo) | g.flag(i, hi)) & kBlocked) && (j > 0 || k == kStage)) return kInf;
            if (m != 0 && ((g.flag(i, lo) | g.flag(i, hi)) & kStraight)) return kInf;
            cost += s.near[static_cast<size_t>((i - start) * C + (x - static_cast<float>(lo) < 0.5f ? lo : hi))];
        }
        for (int p : s.inStage[static_cast<size_t>(j)]) {
            const Pickup& pk = pickups[static_cast<size_t>(p)];
            int k = g.sliceAt(pk.at.x) - si;
            cost -= reward(pk, lateralAt(j, c, m, k));
        }
        return cost;
    }
    // J[j][c][d]: cost from stage boundary j at column c on, having come in with move d.
    size_t jx(int j, int c, int d) const {
        return (static_cast<size_t>(j) * static_cast<size_t>(C) + static_cast<size_t>(c)) * kMoves + static_cast<size_t>(d);
    }
};

// Closeness to anything blocked, across, as a cost per cell.
void weighCloseness(StagePlan& p) {
    const CourseGrid& g = p.g;
    const int C = p.C;
    std::vector<float>& near = p.s.near;
    near.assign(static_cast<size_t>(p.n) * static_cast<size_t>(C), 0.0f);
    std::vector<int>& left = p.s.left;
    std::vector<int>& right = p.s.right;
    left.assign(static_cast<size_t>(C), 0);
    right.assign(static_cast<size_t>(C), 0);
    for (int i = 0; i < p.n; ++i) {
        int si = p.start + i, lastBad = -1000;
        for (int c = 0; c < C; ++c) {
            if (g.flag(si, c) & kBlocked) lastBad = c;
            left[static_cast<size_t>(c)] = c - lastBad;
        }
        lastBad = 1000 + C;
        for (int c = C - 1; c >= 0; --c) {
            if (g.flag(si, c) & kBlocked) lastBad = c;
            right[static_cast<size_t>(c)] = lastBad - c;
        }
        for (int c = 0; c < C; ++c) {
            float d = static_cast<float>(std::min(left[static_cast<size_t>(c)], right[static_cast<size_t>(c)])) * g.dl;
            near[static_cast<size_t>(i * C + c)] = kNear / (0.25f + d);
        }
    }
}

// Pickups by the stage whose slices hold them.
void sortPickups(StagePlan& p) {
    const CourseGrid& g = p.g;
    std::vector<std::vector<int>>& inStage = p.s.inStage;
    if (inStage.size() < static_cast<size_t>(p.stages)) inStage.resize(static_cast<size_t>(p.stages));
    for (int j = 0; j < p.stages; ++j) inStage[static_cast<size_t>(j)].clear();
    for (size_t i = 0; i < p.pickups.size(); ++i) {
        float s = p.pickups[i].at.x;
        if (s < g.sliceS(p.start) + 0.5f * g.ds || s > g.sliceS(p.end)) continue;
        int slice = g.sliceAt(s);
        if (slice <= p.start || slice > p.end) continue;
        inStage[static_cast<size_t>((slice - p.start - 1) / kStage)].push_back(static_cast<int>(i));
    }
}

// The cheapest way on from every stage boundary, last stage first (J and its best moves).
void costStages(StagePlan& p) {
    const CourseGrid& g = p.g;
    const int C = p.C;
    std::vector<float>& J = p.s.J;
    J.assign(static_cast<size_t>(p.stages + 1) * static_cast<size_t>(C) * kMoves, kInf);
    std::vector<std::int8_t>& best = p.s.best;
    best.assign(J.size(), 0);
    for (int c = 0; c < C; ++c)
        if (!(g.flag(p.end, c) & kBlocked))
            for (int d = 0; d < kMoves; ++d) J[p.jx(p.stages, c, d)] = 0.0f;
    float seg[kMoves];
    // Per move: the segment with its sideways step, and the cost from where it lands. Added up
    // in the same order as before (segment, step, turn, the rest), so the plan is the same to
    // the last bit; only the look-ups are no longer repeated for every incoming move.
    float stepped[kMoves], onward[kMoves];
    for (int j = p.stages - 1; j >= 0; --j) {
        int si = p.start + j * kStage;
        for (int c = 0; c < C; ++c) {
            if (j == 0 && c != p.c0) continue;
            if (j > 0 && (g.flag(si, c) & kBlocked)) continue;
            for (int m = -kMaxMove; m <= kMaxMove; ++m) {
                int nc = c + m;
                int mi = m + kMaxMove;
                seg[mi] = (nc < 0 || nc >= C || !(J[p.jx(j + 1, nc, mi)] < kInf)) ? kInf : p.segment(j, c, m);
                if (seg[mi] < kInf) {
                    stepped[mi] = seg[mi] + kStep * static_cast<float>(std::abs(m));
                    onward[mi] = J[p.jx(j + 1, nc, mi)];
                }
            }
            for (int d = 0; d < kMoves; ++d) {
                float bestCost = kInf;
                std::int8_t bestMove = kMaxMove;
                for (int mi = 0; mi < kMoves; ++mi) {
                    if (!(seg[mi] < kInf)) continue;
                    float turn = static_cast<float>((mi - d) * (mi - d));
                    float cost = stepped[mi] + kTurn * turn + onward[mi];
                    if (cost < bestCost) bestCost = cost, bestMove = static_cast<std::int8_t>(mi);
                }
                J[p.jx(j, c, d)] = bestCost;
                best[p.jx(j, c, d)] = bestMove;
            }
        }
    }
}

// The route the best moves draw from the bike's place, coming in at `slope`; none when it
// is boxed in.
Route followBest(const StagePlan& p, float slope) {
    const CourseGrid& g = p.g;
    Route r;
    // The bike comes in on its own heading: turning off it costs like any other turn.
    const float heading = slope * g.ds * kStage / g.dl;
    const float bounded = std::isnan(heading) ? 0.0f : std::clamp(heading, float(-kMaxMove), float(kMaxMove));
    const int d0 = static_cast<int>(std::lround(bounded)) + kMaxMove;
    if (!(p.s.J[p.jx(0, p.c0, d0)] < kInf)) return r;  // boxed in: no way on from here
    r.first = p.start;
    r.reachesEnd = p.end >= g.endSlice;
    r.lateral.reserve(static_cast<size_t>(p.n));
    r.lateral.push_back(p.l);
    int c = p.c0, d = d0;
    for (int j = 0; j < p.stages; ++j) {
        int mi = p.s.best[p.jx(j, c, d)];
        int m = mi - kMaxMove;
        for (int k = 1; k <= kStage; ++k) r.lateral.push_back(p.lateralAt(j, c, m, k));
        for (int i : p.s.inStage[static_cast<size_t>(j)]) {
            const Pickup& pk = p.pickups[static_cast<size_t>(i)];
            if (p.reward(pk, p.lateralAt(j, c, m, g.sliceAt(pk.at.x) - (p.start + j * kStage))) > 0.0f)
                r.points += pk.points;
        }
        c += m;
        d = mi;
    }
    return r;
}

}  // namespace

Route planRoute(const CourseGrid& g, int start, float l, float slope, const std::vector<Pickup>& pickups, int horizon) {
    Route r;
    if (g.slices == 0 || g.cols == 0) return r;
    start = std::clamp(start, 0, g.slices - 1);
    const int last = std::min({start + std::max(horizon, 1), g.endSlice + 4, g.slices - 1});
    const int stages = (last - start) / kStage;
    if (stages < 1) {
        r.first = start;
        r.lateral.assign(1, l);
        r.reachesEnd = start >= g.endSlice;
        return r;
    }
    thread_local PlanScratch scratch;
    StagePlan plan{g, pickups, start, stages, l, scratch};
    weighCloseness(plan);
    sortPickups(plan);
    costStages(plan);
    return followBest(plan, slope);
}

// ---- the survey -------------------------------------------------------------------------

std::optional<std::pair<Vec3, Vec3>> colliderBounds(const rp::GameObject& obj) {
    bool any = false;
    Vec3 lo(kInf), hi(-kInf);
    rp::Mat4 m = obj.localToWorld();
    auto box = [&](Vec3 centre, Vec3 half) {
        for (int k = 0; k < 8; ++k) {
            Vec3 corner = centre + Vec3((k & 1) ? half.x : -half.x, (k & 2) ? half.y : -half.y, (k & 4) ? half.z : -half.z);
            Vec3 w = Vec3(m * rp::Vec4(corner, 1.0f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        any = true;
    };
    for (const auto& comp : obj.components()) {
        if (auto* b = dynamic_cast<const rp::BoxCollider*>(comp.get())) box(b->center, b->size * 0.5f);
        else if (auto* s = dynamic_cast<const rp::SphereCollider*>(comp.get())) box(s->center, Vec3(s->radius));
        else if (auto* cap = dynamic_cast<const rp::CapsuleCollider*>(comp.get()))
            box(cap->center, Vec3(cap->radius, std::max(cap->height * 0.5f, cap->radius), cap->radius));
    }
    if (!any) return std::nullopt;
    return std::make_pair(lo, hi);
}

CourseGrid surveyCourse(Vec3 start, Vec3 end, float endDepth, const std::vector<rp::GameObject*>& crashZones,
                        const Clearance& k, std::vector<Vec3> line, float halfWidth) {
    CourseGrid g;
    float from = 0.0f, length = 0.0f;
    if (line.size() >= 2) {
        g.setLine(std::move(line));
        from = g.toCourse(start).x;
        length = g.toCourse(end).x - from;
    } else {
        Vec3 flat = end - start;
        flat.y = 0.0f;
        length = glm::length(flat);
        g.along = length > 1e-3f && std::isfinite(length) ? flat / length : Vec3(0.0f, 0.0f, 1.0f);
        g.across = Vec3(g.along.z, 0.0f, -g.along.x);
        g.origin = Vec3(start.x, 0.0f, start.z);
    }
    // No level is longer than a few kilometres; an end point that a scene scaled or moved far
    // away would ask for a grid of billions of cells. The rider surveys a sane stretch.
    constexpr float kLongestCourse = 5000.0f;
    if (!(length <= kLongestCourse)) {
        rp::log::line(fmt::format("Autopilot: the end point is {} m away; surveying the first {} m", length,
                                  kLongestCourse));
        length = kLongestCourse;
    }
    if (!(from >= -kLongestCourse && from <= kLongestCourse)) from = 0.0f;
    length = std::max(length, 0.0f);
    g.s0 = from - 4.0f;
    g.l0 = -std::clamp(halfWidth, 1.0f, 50.0f);
    int nSlices = static_cast<int>(std::ceil((from + length + 6.0f - g.s0) / g.ds)) + 1;
    int nCols = static_cast<int>(std::lround(-2.0f * g.l0 / g.dl)) + 1;
    g.resize(nSlices, nCols);
    g.endSlice = g.sliceAt(from + length - endDepth);

    std::vector<std::pair<Vec3, Vec3>> zones;
    for (auto* z : crashZones)
        if (z)
            if (auto b = colliderBounds(*z)) zones.push_back(*b);
    float highest = std::max(start.y, end.y), lowest = std::min(start.y, end.y);
    for (const Vec3& p : g.line) highest = std::max(highest, p.y), lowest = std::min(lowest, p.y);
    const float top = highest + 15.0f;
    const float floor = lowest - 6.0f;
    std::vector<char> looked(g.samples.size(), 0);  // a body in the way: ground unknown yet
    for (int i = 0; i < g.slices; ++i)
        for (int c = 0; c < g.cols; ++c) {
            Vec3 from = g.toWorld(g.sliceS(i), g.colL(c), top);
            auto hit = rp::Physics::Raycast(from, Vec3(0.0f, -1.0f, 0.0f), top - floor);
            Sample& s = g.at(i, c);
            if (!hit || !hit->gameObject) continue;
            if (hit->gameObject->GetComponentInParent<rp::Rigidbody>()) {
                looked[static_cast<size_t>(g.index(i, c))] = 1;
                continue;
            }
            s.ground = true;
            s.height = hit->point.y;
        }
    // Under a body the ground is taken from the nearest surveyed cell across, or behind.
    for (int i = 0; i < g.slices; ++i)
        for (int c = 0; c < g.cols; ++c) {
            if (!looked[static_cast<size_t>(g.index(i, c))]) continue;
            Sample& s = g.at(i, c);
            for (int d = 1; d < g.cols && !s.ground; ++d)
                for (int nc : {c - d, c + d})
                    if (!s.ground && nc >= 0 && nc < g.cols && !looked[static_cast<size_t>(g.index(i, nc))] && g.at(i, nc).ground) {
                        s.ground = true;
                        s.height = g.at(i, nc).height;
                    }
            if (!s.ground && i > 0 && g.at(i - 1, c).ground) s = g.at(i - 1, c);
        }
    for (int i = 0; i < g.slices; ++i)
        for (int c = 0; c < g.cols; ++c) {
            Sample& s = g.at(i, c);
            if (!s.ground) continue;
            Vec3 p = g.toWorld(g.sliceS(i), g.colL(c), s.height + 0.6f);
            for (auto& [lo, hi] : zones)
                if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) s.crash = true;
        }
    analyse(g, k);
    return g;
}

}  // namespace autopilot
