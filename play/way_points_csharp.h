/*
 * Declares a waypoint driver whose settings can be changed from outside, while its speed, state
 * and waypoint index are private and read through const getters.
 */
#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"

// Drives its object along a chain of waypoints, slowing for obstacles ahead and at signals.
class WayPointsCSharp : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<WayPointsCSharp>& c);

    float accel = 0.8f;
    float inertia = 0.9f;
    float speedLimit = 10.0f;
    float minSpeed = 1.0f;
    float rotationDamping = 6.0f;
    bool smoothRotation = true;
    rp::Ref<rp::GameObject> targetPoints;
    std::vector<rp::Ref<rp::GameObject>> waypoints;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(rp::GameObject& other) override;
    // Unlike the overrides above, these three are the class's own public methods and need an
    // explicit call.
    void Slow();
    void Stop();
    void loadTargets();

    float speed() const { return currentSpeed; }
    // Gives 0 while accelerating and 1 while slowing down.
    int state() const { return functionState; }
    int waypointIndex() const { return WPindexPointer; }

private:
    void Accelerate(float dt);
    void Brake(float dt);

    float currentSpeed = 0.0f;
    int functionState = 0;  // 0 accelerate, 1 slow down
    rp::Ref<rp::GameObject> waypoint;
    int WPindexPointer = 0;
    rp::RaycastHit hit;
};
