#pragma once
// A motorbike on the physics world: two ray-cast wheels under the body of the object it sits
// on (which carries the Rigidbody and the colliders of frame and rider), a roll hold that
// keeps it upright and leans it into turns, wheelies, air control on jumps, and a reset onto
// its wheels after it has lain on its side or roof for two seconds.
//
// Controls come from rp::Input::drive() plus the on-screen TouchDriveButtons: throttle
// forward accelerates; backward brakes while rolling forward and then reverses; steer
// turns the front wheel and leans the bike.
#include <memory>

#include "platform/engine.h"

namespace rp {

class BikeController : public Component {
public:
    static void Reflect(ClassBuilder<BikeController>& c);
    BikeController();
    ~BikeController() override;

    // Tuning, from the scene (cheapest bike to the best).
    float topSpeed = 90.0f;       // km/h
    float acceleration = 7.0f;    // m/s² at standstill with full throttle
    float brakeForce = 9.0f;      // m/s² of deceleration at full brake
    float reverseSpeed = 12.0f;   // km/h
    float grip = 2.5f;            // tyre friction: how hard the wheels hold before sliding
    float weight = 190.0f;        // kg, bike and rider; sets the body's mass
    float steerAngle = 32.0f;     // degrees of front wheel at walking pace; less at speed
    float leanAngle = 25.0f;      // most lean into a turn, degrees
    float wheelie = 5.0f;         // nose-up push of full throttle at low speed, rad/s²
    float airControl = 3.0f;      // pitch and yaw authority in the air, rad/s²
    float stability = 60.0f;      // stiffness of the roll hold, 1/s²
    float wheelRadius = 0.34f;
    float suspensionLength = 0.25f;
    float suspensionStiffness = 40.0f;
    float suspensionDamping = 4.0f;
    Ref<GameObject> frontWheel;  // wheel models; their places under the bike set the axles
    Ref<GameObject> rearWheel;
    Ref<GameObject> handlebar;   // turns with the steering (fork and bars)

    // State, for tools and tests.
    float speed = 0.0f;  // km/h along the bike's heading, negative when reversing
    bool grounded = false;
    float lyingTime = 0.0f;  // seconds spent on its side or roof
    int resets = 0;

    // Sets the bike back on its wheels where it lies, heading kept, at rest.
    void SetUpright();
    // Wheels turning as if rolling at `metresPerSecond` (a bike launched into the air keeps
    // them spinning; on the ground they follow the road anyway).
    void SpinWheels(float metresPerSecond);

    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace rp
