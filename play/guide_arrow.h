#pragma once
#include <vector>

#include "engine/engine.h"

// The guide arrow a player follows: its `pointer` floats a few metres ahead of the bike, above
// the road where the chase camera sees it, and points at the next gate still to pass (a
// pass-through marker ahead on the course) or, after the last gate, at the end point, whichever
// way the bike happens to face. It sits on the bike's arrow object, which the end point's
// component turns and hides (the pointer goes with it).
class GuideArrow : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<GuideArrow>& c);
    rp::Ref<rp::GameObject> pointer;
    float ahead = 7.0f;   // m in front of the bike
    float height = 1.1f;  // m above it
    float tilt = -40.0f;  // degrees its tip dips (rises, below 0): its face turned back to the chase camera
    rp::Ref<rp::GameObject> aim;  // what it points at now (state, for tools and tests)

    void Start() override;
    void LateUpdate() override;

private:
    std::vector<rp::Ref<rp::GameObject>> gates_;  // in course order
    rp::Vec3 start_{0.0f};
    float courseS_ = -1.0f;  // the bike's distance along the road, where the level has one
};
