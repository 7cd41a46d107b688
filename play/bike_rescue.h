#pragma once
// Brings the bike back onto the course when the ride has gone wrong: stuck (hardly moving for
// `stuckSeconds` with the throttle held), on its side or roof for `lyingSeconds`, or ridden
// back along the course (facing back, faster than `wrongWaySpeed`) for `wrongWaySeconds` and
// by then more than `wrongWayMetres` behind the farthest place it reached: a player who turns
// back for a scoring object just missed is left to it. It is put on the course's line `backOff`
// metres behind the last place it was on the road, facing along the course, at rest, while
// `fade` (a black screen-wide image) clears. The R and Backspace keys and the HUD's rescue
// button (`Rescue`) do the same on demand.
//
// Only while the ride is on: not in the intro flight, under the objective dialog or the pause
// panel, nor once the finish view has begun. The level's clock runs on through a rescue, and
// the points stay: what a rescue costs is the time lost. Water stays a crash (its trigger ends
// the attempt before anything here sees the bike).
#include "engine/engine.h"
#include "engine/ui.h"

class CourseRoad;

class BikeRescue : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<BikeRescue>& c);

    float stuckSeconds = 2.0f;
    float stuckSpeed = 1.0f;  // m/s: slower than this counts as hardly moving
    float lyingSeconds = 1.0f;
    float wrongWaySeconds = 3.0f;
    float wrongWaySpeed = 2.0f;    // m/s back along the course
    float wrongWayMetres = 30.0f;  // behind the farthest place reached
    float backOff = 4.0f;       // m behind where it left the road
    float fadeSeconds = 0.6f;   // the fade back in after the move
    rp::Ref<rp::Image> fade;

    // State, for tools and tests.
    int rescues = 0;
    float onRoadAt = -1.0f;  // course distance where the bike was last on the road
    float farthest = -1.0f;  // the farthest course distance it has been on the road at

    void Update() override;
    // Rescues the bike now, if the ride is on.
    void Rescue();
    // Whether a rescue may happen now.
    bool riding() const;

private:
    void putBack(const char* why);
    void watch(float dt);
    float stuck_ = 0.0f, lying_ = 0.0f, wrongWay_ = 0.0f, fadeLeft_ = 0.0f;
};
