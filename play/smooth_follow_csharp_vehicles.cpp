/*
 * Follows one entry of cameraTaget by calling follow::step in LateUpdate with the component's own
 * distances and damping. Start selects entry 1 and SwitchCameraTarget changes it later.
 */
#include "play/smooth_follow_csharp_vehicles.h"

void SmoothFollowCSharpVehicles::Reflect(rp::ClassBuilder<SmoothFollowCSharpVehicles>& c) {
    c.field("target", &SmoothFollowCSharpVehicles::target)
        .field("distance", &SmoothFollowCSharpVehicles::distance)
        .field("height", &SmoothFollowCSharpVehicles::height)
        .field("heightDamping", &SmoothFollowCSharpVehicles::heightDamping)
        .field("rotationDamping", &SmoothFollowCSharpVehicles::rotationDamping)
        .field("cameraTaget", &SmoothFollowCSharpVehicles::cameraTaget)
        .method("SwitchCameraTarget", &SmoothFollowCSharpVehicles::SwitchCameraTarget);
}
RP_COMPONENT(SmoothFollowCSharpVehicles)

void SmoothFollowCSharpVehicles::Start() { SwitchCameraTarget(1); }

void SmoothFollowCSharpVehicles::LateUpdate() {
    follow::step(go(), target.get(), {distance, height, heightDamping, rotationDamping}, rp::Time::deltaTime());
}

void SmoothFollowCSharpVehicles::SwitchCameraTarget(int id) {
    // Checked before the index is formed, since id 0 would read element -1. A refused id keeps the
    // target already held.
    if (id < 1 || id > static_cast<int>(cameraTaget.size())) return;
    target = cameraTaget[id - 1];
}
