#pragma once
// What the built-in rider knows of a level: a grid of the ground laid along the line from the
// bike's start to the end point (slices along it, columns across it), surveyed once with
// downward ray casts, and a route through it chosen by dynamic programming: on the ground,
// clear of obstacles and crash zones, straight over ramps and bridges, through the scoring
// objects while points are still wanted.
//
// The grid is plain data so that the route can be planned (and tested) without a physics
// world; `surveyCourse` fills it from the one that is loaded.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/math.h"

namespace rp {
class GameObject;
}

namespace autopilot {

// A column's ground at one slice, as the survey found it.
struct Sample {
    bool ground = false;  // something solid under the ray
    float height = 0.0f;  // world height of its top
    bool crash = false;   // a crash zone takes this place at riding height
};

// Flags of a cell after the analysis.
enum CellFlag : std::uint8_t {
    kBlocked = 1u << 0,   // the bike must not be here (obstacle, crash zone, edge, void)
    kStraight = 1u << 1,  // ramp, jump or narrow passage: no steering through it
    kGap = 1u << 2,       // no ground, but a ramp before it carries the bike across
    kNarrow = 1u << 3,    // on a bridge or its lead-in: taken steadily and square
};

struct CourseGrid {
    // Placement: slice i is at course distance s = s0 + i * ds; column c at distance
    // l = l0 + c * dl across, to the right. Along a course line (`line`, the road's) s is the
    // distance along it and across turns with it; without one the course is the straight
    // line from `origin` along `along`.
    rp::Vec3 origin{0.0f};
    rp::Vec3 along{0.0f, 0.0f, 1.0f};   // horizontal, unit
    rp::Vec3 across{1.0f, 0.0f, 0.0f};  // horizontal, unit, to the right of `along`
    std::vector<rp::Vec3> line;
    std::vector<float> lineS;           // course distance of each point of `line`
    float ds = 0.5f;
    float dl = 0.25f;
    float s0 = -4.0f;
    float l0 = -10.0f;
    int slices = 0;
    int cols = 0;
    int endSlice = 0;  // first slice of the end point
    std::vector<Sample> samples;       // slices × cols
    std::vector<std::uint8_t> flags;   // filled by analyse()
    std::vector<float> jumpSpeed;      // per slice: speed (m/s) wanted at a ramp's lip ahead, 0 if none

    void resize(int nSlices, int nCols);
    int index(int i, int c) const { return i * cols + c; }
    Sample& at(int i, int c) { return samples[static_cast<size_t>(index(i, c))]; }
    const Sample& at(int i, int c) const { return samples[static_cast<size_t>(index(i, c))]; }
    std::uint8_t flag(int i, int c) const { return flags[static_cast<size_t>(index(i, c))]; }
    float sliceS(int i) const { return s0 + static_cast<float>(i) * ds; }
    float colL(int c) const { return l0 + static_cast<float>(c) * dl; }
    int sliceAt(float s) const;  // nearest, clamped
    int colAt(float l) const;    // nearest, clamped
    // Sets the course line (at least two points); s is measured from its first point.
    void setLine(std::vector<rp::Vec3> points);
    // Course coordinates (s along, l across) of a world point, and back (at height y). With a
    // line, `hint` >= 0 keeps the answer within 40 m of that course distance, so that a point
    // near another leg of a hairpin is read on the leg it is following.
    rp::Vec2 toCourse(rp::Vec3 p, float hint = -1.0f) const;
    rp::Vec3 toWorld(float s, float l, float y) const;
    // The course's direction, and its right, at course distance s (horizontal, unit).
    rp::Vec3 alongAt(float s) const;
    rp::Vec3 acrossAt(float s) const { rp::Vec3 a = alongAt(s); return {a.z, 0.0f, -a.x}; }
    // How sharply the course bends at s, 1/m, positive to the right.
    float curvatureAt(float s) const;
    // The line's own height at s (the road's surface along its middle), or 0 without one.
    float heightAt(float s) const;
};

// Tuning of the analysis: how big the bike is and what it can climb.
struct Clearance {
    float halfWidth = 0.9f;   // kept free either side of the bike's centre line
    float halfLength = 1.0f;  // kept free ahead of and behind obstacles
    float step = 0.3f;        // a rise steeper than this over one cell is a wall
    float minRamp = 0.3f;     // a lip this much above the landing makes a gap a jump
    float maxJump = 18.0f;    // longest gap a ramp is trusted to carry the bike over
    float narrow = 5.0f;      // free passages narrower than this are ridden straight
    // Straight approach (metres before the lip) that a jump asking `speed` m/s needs for the
    // bike to build its speed; none given: just the ramp and a few metres before it.
    std::function<float(float speed)> runUp;
    float maxRunUp = 40.0f;  // longest run-up ridden at the jump's speed
    float lineUp = 20.0f;    // how much of it, before the ramp, is ridden straight
};

// Marks blocked cells, jumps and narrow passages, and the speed each jump asks for.
void analyse(CourseGrid& g, const Clearance& k = {});

// Speed (m/s) at a ramp's lip, leaving at `angle` radians, that carries a point `distance`
// ahead and `drop` lower (positive: landing below the lip).
float launchSpeed(float distance, float drop, float angle);

// A scoring object as the planner sees it.
struct Pickup {
    rp::Vec2 at{0.0f};        // course coordinates
    float halfWidth = 0.3f;   // across the course
    int points = 10;
    // Too low for the bike's frame to touch: it scores nothing and throws the bike when a
    // wheel rolls onto it, so the route keeps clear of it.
    bool hazard = false;
};

struct Route {
    int first = 0;                 // slice of lateral[0]
    std::vector<float> lateral;    // across-course offset per slice from `first`
    int points = 0;                // points of the pickups on it
    bool reachesEnd = false;       // runs to the end point's slice
    bool valid() const { return !lateral.empty(); }
    // Offset at course distance s, interpolated; clamped to the route's ends.
    float at(const CourseGrid& g, float s) const;
};

// Plans from slice `start` at offset `l`, heading across at `slope` (metres across per metre
// along), over `horizon` slices (or to the end point). The start cell may be blocked (the
// bike is where it is); every later cell is not.
Route planRoute(const CourseGrid& g, int start, float l, float slope, const std::vector<Pickup>& pickups, int horizon);

// ---- the survey, on the loaded physics world ---------------------------------------------

// World bounds of an object's box, sphere or capsule colliders (scale and rotation included).
std::optional<std::pair<rp::Vec3, rp::Vec3>> colliderBounds(const rp::GameObject& obj);

// Surveys the ground from `start` to `end` (world positions) and analyses it. Objects with a
// physics body (the bike, the scoring objects) are looked through. `crashZones` are the
// "GameOver" objects whose bounds end an attempt. With a course line (`line`, two points or
// more) the grid follows it from the start's place on it to the end's, `halfWidth` either
// side; without one it runs straight from start to end, 10 m either side.
CourseGrid surveyCourse(rp::Vec3 start, rp::Vec3 end, float endDepth, const std::vector<rp::GameObject*>& crashZones,
                        const Clearance& k = {}, std::vector<rp::Vec3> line = {}, float halfWidth = 10.0f);

}  // namespace autopilot
