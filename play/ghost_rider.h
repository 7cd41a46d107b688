#pragma once
// The level's ghost: records the ride while the level's clock runs, for the results screen to
// keep when it is the best finish (core/ghost_record.h), and shows the best finish kept
// before as a see-through bike and rider riding its line in step with the clock. The ghost is
// only drawn: it has no body and no colliders, so it touches nothing and scores nothing.
// The level manager adds it to its own object when the level starts and tells it the bikes,
// the level and, every frame, its clock.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ghost_record.h"
#include "engine/engine.h"

class GhostRider : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<GhostRider>& c);

    float opacity = 0.35f;  // of the ghost's paint
    // From the level manager.
    int level = 0;
    std::vector<rp::Ref<rp::GameObject>> bikes;  // entry (bike number − 1) is bike n
    rp::Ref<rp::GameObject> bike;                // the one ridden
    rp::Ref<rp::GameObject> finish;              // the end point
    float clock = 0.0f;                          // seconds the level's clock has run
    bool clockRunning = false;
    // State, for scripts and tests.
    bool replaying = false;  // a ghost was read for this level and is being shown
    int samples = 0;         // recorded so far in this ride

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The ride so far, as the store keeps it; empty when nothing was recorded (or it is too
    // long to keep). Takes the pose of this moment first.
    std::string recording();

    // The level's course as a ghost names it: a hash of its road line and its end point.
    std::uint64_t courseHash() const;

private:
    struct Part {
        rp::GameObject* object = nullptr;
        rp::Quat rest{1, 0, 0, 0};
        rp::Vec3 restPosition{0.0f};
    };
    void record(float t);
    ghost::Pose poseNow() const;
    void loadStored();
    void buildLook(rp::GameObject& bike);

    ghost::Recording ride_;
    ghost::Pose lastPose_;
    float lastT_ = -1.0f;
    bool full_ = false;

    ghost::Recording best_;
    rp::Ref<rp::GameObject> look_;  // the see-through copy of the ghost's bike
    Part rider_, upper_;
};
