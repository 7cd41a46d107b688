/*
 * Hands the object and its current target to follow::step in each LateUpdate. SwitchTarget decides
 * which entry of cameraTargets that is, and Start selects the first.
 */
#include "play/smooth_follow_arrow.h"

void SmoothFollowArrow::Reflect(rp::ClassBuilder<SmoothFollowArrow>& c) {
    c.field("target", &SmoothFollowArrow::target)
        .field("distance", &SmoothFollowArrow::distance)
        .field("height", &SmoothFollowArrow::height)
        .field("heightDamping", &SmoothFollowArrow::heightDamping)
        .field("rotationDamping", &SmoothFollowArrow::rotationDamping)
        .field("cameraTargets", &SmoothFollowArrow::cameraTargets)
        .field("CameraTarget", &SmoothFollowArrow::CameraTarget)
        .method("SwitchTarget", &SmoothFollowArrow::SwitchTarget);
}
RP_COMPONENT(SmoothFollowArrow)

void SmoothFollowArrow::Start() { SwitchTarget(1); }

void SmoothFollowArrow::LateUpdate() {
    follow::step(go(), target.get(), {distance, height, heightDamping, rotationDamping}, rp::Time::deltaTime());
}

void SmoothFollowArrow::SwitchTarget(int id) {
    // The ids count from 1, so with three targets 1 to 3 map to indexes 0 to 2; 0, 4 or an empty
    // list leaves the current target as it is.
    if (id < 1 || id > static_cast<int>(cameraTargets.size())) return;
    CameraTarget = cameraTargets[id - 1];
    target = CameraTarget;
}
