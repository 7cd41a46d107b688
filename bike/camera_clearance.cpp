/*
 * LateUpdate puts the camera back at the local place recorded in Start, then moves it to what
 * clearPlace returns for that spot.
 */
#include "bike/camera_clearance.h"

#include "bike/bike_follow_camera.h"

namespace rp {

void CameraClearance::Reflect(ClassBuilder<CameraClearance>& c) {
    c.field("pivotHeight", &CameraClearance::pivotHeight)
        .field("radius", &CameraClearance::radius)
        .field("floor", &CameraClearance::floor);
}
RP_COMPONENT(CameraClearance)

void CameraClearance::Start() { rest_ = go().localPosition(); }

void CameraClearance::LateUpdate() {
    GameObject* parent = go().parent();
    if (!parent) return;
    // Begin from the rest place, not last frame's pulled-in one, or the camera would stay close
    // after the obstacle is gone.
    go().setLocalPosition(rest_);
    Vec3 pivot = parent->position() + Vec3(0.0f, pivotHeight, 0.0f);
    go().setPosition(camera::clearPlace(pivot, go().position(), radius, floor));
}

}  // namespace rp
