#pragma once
// A motorbike on the physics world: two ray-cast wheels under the body of the object it sits
// on (which carries the Rigidbody and the colliders of frame and rider), a roll hold that
// keeps it upright and leans it into turns, air control on jumps, and a reset onto its
// wheels after it has lain on its side or roof for two seconds.
//
// Controls come from rp::Input::drive() plus the on-screen TouchDriveButtons: throttle
// forward accelerates; backward brakes while rolling forward and then reverses; steer
// turns the front wheel and leans the bike. All-or-nothing steering (keys, buttons) eases in
// over `steerRampIn` and back over `steerRampOut`; a stick's steering is taken as it is. With
// the bars centred the bike straightens up and holds the heading it has.
//
// How hard it turns is a smooth function of speed (`turnRadius`): tight at walking pace, a
// road-wide bend at top speed. On the ground the bike is held to the turn the bars ask for,
// so banking, crests, bumps and the throttle let go mid-bend do not turn it, and it goes where
// it points, as far as its tyres grip. A kerb or wall met at a glancing angle turns it along;
// met head-on it stops it. A full throttle never lifts the front wheel. A kerb is met by the
// guards round the wheels (colliders of the bike's object in the scene), so the wheels do not
// ride up it as up a ramp.
//
// Everything runs on the fixed physics step, so the ride is the same at any frame rate.
#include <memory>

#include "engine/engine.h"

namespace rp {

class MovingBody;
class Rigidbody;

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
    float grip = 1.2f;            // sideways pull the tyres hold, in g
    float weight = 190.0f;        // kg, bike and rider; sets the body's mass
    float steerAngle = 32.0f;     // degrees of front wheel at walking pace; less at speed
    float turnRate = 55.0f;       // degrees a second: the quickest turn at full steer
    float steerRampIn = 0.25f;    // seconds from centre to full steer, for keys and buttons
    float steerRampOut = 0.12f;   // seconds back to centre when they are let go
    float leanAngle = 30.0f;      // most lean into a turn, degrees
    float airControl = 3.0f;      // pitch and yaw authority in the air, rad/s²
    float stability = 60.0f;      // stiffness of the roll hold, 1/s²
    float headingHold = 12.0f;    // 1/s: how fast the bike takes up the turn the bars ask for
    float wheelRadius = 0.34f;
    float suspensionLength = 0.25f;
    float suspensionStiffness = 40.0f;
    float suspensionDamping = 4.0f;
    Ref<GameObject> frontWheel;  // wheel models; their places under the bike set the axles
    Ref<GameObject> rearWheel;
    Ref<GameObject> handlebar;   // turns with the steering (fork and bars)

    // State, for tools and tests.
    float speed = 0.0f;  // km/h along the bike's heading, negative when reversing
    float steering = 0.0f;  // the steer in use after easing, −1 to 1
    bool grounded = false;       // a wheel on the ground
    bool frontGrounded = false;  // the front one
    float lyingTime = 0.0f;  // seconds spent on its side or roof
    int resets = 0;

    // Sets the bike back on its wheels where it lies, heading kept, at rest.
    void SetUpright();
    // Wheels turning as if rolling at `metresPerSecond` (a bike launched into the air keeps
    // them spinning; on the ground they follow the road anyway).
    void SpinWheels(float metresPerSecond);

    // The model, for a rider that plans with it. Front wheel angle of full steer, in
    // radians, at `forwardSpeed` m/s; the radius of the circle it turns on, m.
    float steerLimit(float forwardSpeed) const;
    float turnRadius(float forwardSpeed) const;
    // Distance between the axles, m.
    float wheelbase() const;
    // The engine's push at `forwardSpeed` m/s and full throttle, m/s² (0 at top speed).
    float driveAccel(float forwardSpeed) const;

    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

    struct Impl;

private:
    struct Step;
    bool fitWheels(Rigidbody& rb, Step& st);
    void readControls(Step& st);
    void drive(Step& st);
    void rollWheels(Step& st);
    void steerOnGround(Step& st);
    void glanceOffWalls(Step& st);
    void knockAway(Step& st, MovingBody& thing, float nearest);
    void probeWalls(Step& st, Vec3& push);
    void holdAttitude(Step& st);
    void holdGrip(Step& st);
    void watchForLying(Step& st);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rp
