#pragma once
#include "engine/engine.h"
#include "engine/ui.h"

// What the level's HUD shows beside the manager's countdown and score: the bike's speed, a
// thin bar of how far along the course (its road, where it has one) the bike is, and a cue the moment the score reaches
// the level's target ("Target reached: now to the finish"), shown for a few seconds.
class RideHud : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<RideHud>& c);
    rp::Ref<rp::Text> speed;           // "42 km/h"
    rp::Ref<rp::ProgressBar> progress;  // 0 at the start, 1 at the end point
    rp::Ref<rp::GameObject> cue;       // shown when the target is reached
    float cueSeconds = 3.0f;
    bool cued = false;  // state, for tools and tests

    void Update() override;

private:
    bool started_ = false;
    rp::Vec3 start_{0.0f};
    float cueLeft_ = 0.0f;
    float startS_ = -1.0f, endS_ = -1.0f, courseS_ = -1.0f;  // along the course's road, where it has one
};
