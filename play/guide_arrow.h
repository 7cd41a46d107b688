#pragma once
#include <vector>

#include "engine/engine.h"

// The guide arrow a player follows: its `pointer` floats a few metres ahead of the bike, above
// the road where the chase camera sees it, and points where the road goes: at a point on the
// course's line some way ahead of the bike (further the faster it rides), so that in a bend,
// on a bridge, it points along the deck and never over the edge at a gate beyond. Its
// direction is taken in the horizontal plane, so a crest or a dip does not tip it; its face is
// turned part way toward the camera, so that it keeps its shape and size whichever way it
// points. Where a level has no course line it points at the next gate still to pass, or after
// the last at the end point. It sits on the bike's arrow object, which the end point's
// component turns and hides (the pointer goes with it).
class GuideArrow : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<GuideArrow>& c);
    rp::Ref<rp::GameObject> pointer;
    float ahead = 7.0f;          // m in front of the bike
    float height = 1.1f;         // m above it
    float lookAhead = 12.0f;     // m along the course beyond the pointer it points at, at rest
    float lookSeconds = 0.8f;    // and this many seconds of the bike's travel further
    float lookFarthest = 40.0f;  // m, at most
    float faceCamera = 0.6f;     // 0: lies flat, 1: faces the camera square on
    rp::Ref<rp::GameObject> aim;  // the next gate, or the end point (state, for tools and tests)
    rp::Vec3 aimPoint{0.0f};      // where it points now (state, for tools and tests)
    rp::Vec3 heading{0.0f};       // and that way, level, unit (state)

    void Start() override;
    void LateUpdate() override;

private:
    std::vector<rp::Ref<rp::GameObject>> gates_;  // in course order
    rp::Vec3 start_{0.0f};
    float courseS_ = -1.0f;  // the bike's distance along the road, where the level has one
};
