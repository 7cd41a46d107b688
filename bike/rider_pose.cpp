/*
 * Start records the rest pose; each LateUpdate then works out a wanted roll and pitch from the
 * bike's lean, speed, throttle and time in the air. The current angles ease toward those and are
 * applied on top of the rest pose, so turns do not pile up from frame to frame.
 */
#include "bike/rider_pose.h"

#include <algorithm>
#include <cmath>

#include "bike/bike_controller.h"
#include "bike/touch_drive_button.h"

namespace rp {

void RiderPose::Reflect(ClassBuilder<RiderPose>& c) {
    c.field("upper", &RiderPose::upper)
        .field("forwardLean", &RiderPose::forwardLean)
        .field("hangOff", &RiderPose::hangOff)
        .field("tuck", &RiderPose::tuck)
        .field("sitUp", &RiderPose::sitUp)
        .field("rise", &RiderPose::rise)
        .state("roll", &RiderPose::roll)
        .state("pitch", &RiderPose::pitch);
}
RP_COMPONENT(RiderPose)

void RiderPose::Start() {
    restRotation_ = go().localRotation();
    restPosition_ = go().localPosition();
    if (upper) upperRest_ = upper->localRotation();
}

void RiderPose::LateUpdate() {
    GameObject* bikeObject = go().parent();
    const BikeController* bike = bikeObject ? bikeObject->GetComponent<BikeController>() : nullptr;
    if (!bike) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;  // paused: hold the pose
    // The bike's lean from its own up axis: right side down is positive.
    const float lean = std::asin(std::clamp(-glm::dot(bikeObject->right(), kUp), -1.0f, 1.0f));
    const float share = std::clamp(std::abs(bike->speed) / std::max(bike->topSpeed, 1.0f), 0.0f, 1.0f);
    const float throttle = TouchDriveButton::combined().throttle;
    // Seconds since the bike was last grounded; the 0.3 test below keeps short hops from changing
    // the posture.
    airTime_ = bike->grounded ? 0.0f : airTime_ + dt;

    // At the default 0.45 a lean of 40 degrees asks for 18, and the limit is met at about 55.
    float wantRoll = std::clamp(glm::degrees(lean) * hangOff, -25.0f, 25.0f);
    // Squared, so the tuck comes in late: half of top speed gives a quarter of it, 3 of the
    // default 12 degrees.
    float wantPitch = tuck * share * share;
    if (throttle < -0.5f && bike->speed > 15.0f && bike->grounded) wantPitch -= sitUp;
    if (airTime_ > 0.3f) {
        wantPitch -= rise;
        wantRoll = 0.0f;
    }
    // A body moves smoothly, not frame by frame.
    const float k = 1.0f - std::exp(-8.0f * dt);
    // The exponential keeps the easing the same at any frame rate; at 60 frames a second about an
    // eighth of the gap closes each frame.
    roll += (wantRoll - roll) * k;
    pitch += (wantPitch - pitch) * k;

    go().setLocalRotation(restRotation_ * glm::angleAxis(glm::radians(-roll), kForward));
    // Hanging off moves the hips to the inside of the turn as well.
    go().setLocalPosition(restPosition_ + Vec3(0.12f * std::sin(glm::radians(roll)), 0.0f, 0.0f));
    if (upper) upper->setLocalRotation(upperRest_ * glm::angleAxis(glm::radians(pitch), kRight));
}

}  // namespace rp
