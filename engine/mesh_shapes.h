#pragma once
// Shapes that scene files describe by a few numbers, for the game's models (the bikes'
// fairings and tanks, helmets, palms, rocks, barrels, cranes): the tools in tools/ write the
// numbers, the engine builds the mesh when the scene loads. Objects that describe the same
// shape share one mesh (and one GPU copy); a MeshFilter's own copy, made to dent it, is its own.
//
//   "extrude"  an outline in the side view (`points`: z forward, y up, in metres, scaled by
//              size.z and size.y) extruded across x, size.x wide; `bevel` metres narrow its
//              outline at both sides, for rounded edges. Caps map the texture over the
//              outline's bounds.
//   "lathe"    a profile (`points`: radius, height from the bottom up, in metres) turned
//              about the y axis in `segments` steps (16 by default); size.x and size.z scale
//              the radius, size.y the height. Open ends are closed with flat caps.
//   "rock"     a lumpy, faceted boulder filling a box of `size`, its shape from `seed`;
//              `segments` 1 to 3 sets how finely it is cut (2 by default).
//   "leaf"     a palm frond from the origin along +z: size.x wide at most, drooping size.y
//              at its tip, size.z long, folded along its vein, seen from both sides;
//              `segments` along its length (8 by default).
//   "crown"    a palm's crown: `segments` fronds (8 by default) like "leaf", size.x long,
//              drooping size.y, size.z wide, spread round the origin, varied by `seed`.
//   "tyre"     a tyre filling its box as the torus primitive does (size.x wide, size.y
//              across), with `segments` blocks of tread round its crown (none: smooth).
//   "spokes"   `segments` flat bars through the middle of a wheel size.y across, turned
//              evenly about the x axis, size.x thick.
//   "box"      with `segments` of 2 or more: a box whose faces are cut into that many
//              squares a side, so that a dent bends it instead of moving a corner.
#include <memory>
#include <string>
#include <vector>

#include "engine/mesh.h"

namespace rp::Shapes {

struct Params {
    std::vector<Vec2> points;
    int segments = 0;
    int seed = 0;
    float bevel = 0.0f;
};

// Whether `name` with these parameters is one of the shapes above (a plain "box" is not).
bool isShape(const std::string& name, const Params& p);
// The shape, shared with every other request for the same one; nullptr, with `why` set, when
// the numbers make no shape (too few points, an outline that crosses itself).
std::shared_ptr<Mesh> make(const std::string& name, Vec3 size, const Params& p, std::string* why = nullptr);

}  // namespace rp::Shapes
