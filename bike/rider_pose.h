#pragma once
// The rider's posture on a BikeController's bike (this component sits on the rider, a child
// of the bike): hanging off into a turn beyond the bike's own lean, tucking in toward top
// speed, sitting up under hard braking and rising off the seat in the air. The upper body
// turns about the hips; the whole rider rolls about the bike's length.
#include "engine/engine.h"

namespace rp {

class RiderPose : public Component {
public:
    static void Reflect(ClassBuilder<RiderPose>& c);

    Ref<GameObject> upper;      // the upper body, its pivot at the hips
    float forwardLean = 15.0f;  // degrees the model is built leaning forward (for tools)
    float hangOff = 0.45f;      // extra lean into a turn, as a share of the bike's lean
    float tuck = 12.0f;         // degrees further forward at top speed
    float sitUp = 8.0f;         // degrees back under hard braking
    float rise = 6.0f;          // degrees back (standing on the pegs) in the air

    // State, for tools and tests: degrees now applied.
    float roll = 0.0f;
    float pitch = 0.0f;

    void Start() override;
    void LateUpdate() override;

private:
    Quat restRotation_{1, 0, 0, 0};
    Quat upperRest_{1, 0, 0, 0};
    Vec3 restPosition_{0.0f};
    float airTime_ = 0.0f;
};

}  // namespace rp
