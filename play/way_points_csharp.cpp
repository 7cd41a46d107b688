/*
 * Moves an object along its waypoints by choosing between speeding up and slowing down in each
 * Update. Three forward rays and the "signal" triggers set functionState, and the state then picks
 * Accelerate or Brake. A signal also advances WPindexPointer. The waypoint is fetched last in
 * Update, so a frame steers by the one fetched in the frame before.
 */
#include "play/way_points_csharp.h"

#include <algorithm>

void WayPointsCSharp::Reflect(rp::ClassBuilder<WayPointsCSharp>& c) {
    c.field("accel", &WayPointsCSharp::accel)
        .field("inertia", &WayPointsCSharp::inertia)
        .field("speedLimit", &WayPointsCSharp::speedLimit)
        .field("minSpeed", &WayPointsCSharp::minSpeed)
        .field("rotationDamping", &WayPointsCSharp::rotationDamping)
        .field("smoothRotation", &WayPointsCSharp::smoothRotation)
        .field("targetPoints", &WayPointsCSharp::targetPoints)
        .field("waypoints", &WayPointsCSharp::waypoints)
        .state("currentSpeed", &WayPointsCSharp::currentSpeed)
        .state("functionState", &WayPointsCSharp::functionState)
        .state("WPindexPointer", &WayPointsCSharp::WPindexPointer)
        .method("Slow", &WayPointsCSharp::Slow)
        .method("Stop", &WayPointsCSharp::Stop)
        .method("loadTargets", &WayPointsCSharp::loadTargets);
}
RP_COMPONENT(WayPointsCSharp)

void WayPointsCSharp::Start() { functionState = 0; }

void WayPointsCSharp::Update() {
    float dt = rp::Time::deltaTime();
    rp::Vec3 p = go().position();
    rp::Vec3 fwd = go().forward();
    // World-x offsets whatever the heading: the rays fan out only when driving along z.
    const rp::Vec3 origins[3] = {{p.x + 0.6f, p.y + 0.5f, p.z}, {p.x, p.y + 0.5f, p.z}, {p.x - 0.6f, p.y + 0.5f, p.z}};
    for (int i = 0; i < 3; ++i) {
        auto h = rp::Physics::Raycast(origins[i], fwd, 8.0f);
        if (h) {
            hit = *h;
            // A hit on something with neither tag leaves functionState as it was.
            if (hit.gameObject && (hit.gameObject->CompareTag("Hardle") || hit.gameObject->CompareTag("Truck")))
                functionState = 1;
        } else if (i == 2) {
            // A clear left-hand ray lets the object go on, whatever the other two saw.
            functionState = 0;
        }
    }
    if (functionState == 0) Accelerate(dt);
    if (functionState == 1) Brake(dt);
    // An index outside the list, as with an empty list, keeps the waypoint already held.
    if (WPindexPointer >= 0 && WPindexPointer < static_cast<int>(waypoints.size()))
        waypoint = waypoints[WPindexPointer];
}

void WayPointsCSharp::Accelerate(float dt) {
    if (waypoint && smoothRotation) {
        rp::Quat wanted = rp::lookRotation(waypoint->position() - go().position(), rp::kUp);
        // The share of the turn made in this frame: 0.02 s at damping 6 gives 0.12. The clamp
        // stops a long frame from turning past the wanted heading.
        go().setRotation(glm::slerp(go().rotation(), wanted, std::clamp(dt * rotationDamping, 0.0f, 1.0f)));
    }
    currentSpeed += accel * accel;
    go().setPosition(go().position() + go().forward() * (dt * currentSpeed));
    if (currentSpeed >= speedLimit) currentSpeed = speedLimit;
}

void WayPointsCSharp::Brake(float dt) {
    currentSpeed *= inertia;
    go().setPosition(go().position() + go().forward() * (dt * currentSpeed));
    // Multiplying alone would only approach zero. From speed 10 with inertia 0.9 and minSpeed 1,
    // the 22nd call reaches about 0.98 and stops the object.
    if (currentSpeed <= minSpeed) currentSpeed = 0.0f;
}

void WayPointsCSharp::Slow() { Brake(rp::Time::deltaTime()); }
void WayPointsCSharp::Stop() { Brake(rp::Time::deltaTime()); }

void WayPointsCSharp::OnTriggerEnter(rp::GameObject& other) {
    if (!other.CompareTag("signal")) return;
    functionState = 1;
    ++WPindexPointer;
    if (WPindexPointer >= static_cast<int>(waypoints.size())) WPindexPointer = 0;
}

void WayPointsCSharp::loadTargets() {
    if (!targetPoints) return;
    // Fills the slots that exist, so the length of waypoints decides how many children are taken.
    for (size_t i = 0; i < waypoints.size(); ++i) waypoints[i] = targetPoints->child(i);
}
