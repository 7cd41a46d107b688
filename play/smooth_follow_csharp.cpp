/*
 * Start picks the target from the stored vehicle number, and each Update hands it to follow::step
 * with the four settings. They are read afresh every time, so a new distance or height counts from
 * the next step.
 */
#include "play/smooth_follow_csharp.h"

#include "core/keys.h"
#include "engine/prefs.h"

void SmoothFollowCSharp::Reflect(rp::ClassBuilder<SmoothFollowCSharp>& c) {
    c.field("target", &SmoothFollowCSharp::target)
        .field("distance", &SmoothFollowCSharp::distance)
        .field("height", &SmoothFollowCSharp::height)
        .field("heightDamping", &SmoothFollowCSharp::heightDamping)
        .field("rotationDamping", &SmoothFollowCSharp::rotationDamping)
        .field("vehicles", &SmoothFollowCSharp::vehicles)
        .method("ResetCar1", &SmoothFollowCSharp::ResetCar1);
}
RP_COMPONENT(SmoothFollowCSharp)

void SmoothFollowCSharp::Start() {
    // Numbers start at 1: a stored 2 picks vehicles[1].
    int vehicle = rp::PlayerPrefs::GetInt(keys::Vehicle);
    // A number the scene has no vehicle for keeps the target the scene set.
    if (vehicle >= 1 && vehicle <= static_cast<int>(vehicles.size())) target = vehicles[vehicle - 1];
}

void SmoothFollowCSharp::Update() {
    follow::step(go(), target.get(), {distance, height, heightDamping, rotationDamping}, rp::Time::deltaTime());
}

// Sets the position alone; the next Update carries on from there.
void SmoothFollowCSharp::ResetCar1() {
    if (!target) return;
    go().setPosition(target->position() + rp::Vec3(0.0f, 3.0f, 0.0f));
}
