#include "bike/bike_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/physics.h"
#include "bike/touch_drive_button.h"

namespace rp {

namespace {

constexpr int kFront = 0;
constexpr int kRear = 1;
constexpr float kKmh = 3.6f;
// Tipped past this (up axis this close to level) the bike counts as lying down.
constexpr float kLyingUp = 0.35f;
constexpr float kLyingSeconds = 2.0f;
// Past this lean the roll hold gives up: the bike has crashed and may fall.
constexpr float kGiveUpLean = glm::radians(65.0f);

// Objects lighter than this (scoring objects, crates) are not ground for a wheel.
constexpr float kLooseMass = 50.0f;

// Bars this close to centre count as centred: the bike holds its heading.
constexpr float kCentred = 0.02f;
// 1/s: how firmly it comes back to that heading, and the most it comes back by.
constexpr float kHeadingPull = 2.5f;
constexpr float kHeadingKept = glm::radians(4.0f);
constexpr float kHeadingSettled = 0.02f;  // rad/s: the turn has died away
// The steering asks a little less than the tyres hold, so full steer turns rather than slides.
constexpr float kSteerShare = 0.9f;
constexpr float kGravity = 9.81f;
// Off the throttle: the engine's braking above walking pace, the tyres' rolling below it, m/s².
constexpr float kEngineBraking = 1.2f;
constexpr float kRolling = 0.6f;
// A wall met at up to this angle turns the bike along it; steeper, it stops the bike.
constexpr float kGlancing = glm::radians(60.0f);
constexpr float kGlanceMaxRate = 3.0f;  // rad/s at most
constexpr float kGlanceHold = 0.6f;
// A contact whose normal points up less than this is a wall or a kerb's edge, not the ground.
constexpr float kWallNormalUp = 0.85f;
constexpr float kKerbLift = 1.0f;
constexpr float kProbeLow = 0.07f;   // m above the road: the low probe, for a kerb below the axles
constexpr float kProbeReach = 0.3f;  // m beside the wheels' centres (and before the front one) that counts as touching  // m/s: the most a kerb or wall may throw the bike upward     // s after the contact that it goes on turning it
constexpr float kGlanceBounce = 1.0f;   // m/s it may spring back off the wall
// Turned along the wall this little away from it (about a degree): enough not to grind on
// it, too little to carry the bike across a straight road once it holds that heading.
constexpr float kGlanceAway = 0.02f;
constexpr float kRollInfluence = 0.4f;
// A light thing struck above this speed (m/s) is knocked off ahead of the bike at this share
// of its speed, aside and up at these.
constexpr float kKnockFrom = 2.0f;
constexpr float kKnockAhead = 1.3f;
constexpr float kKnockAside = 0.6f;
constexpr float kKnockUp = 0.15f;
// A wheel skipping over a bump is not a jump: this long off the ground it is.
constexpr float kJumpSeconds = 0.15f;
// 1/s: how quickly the tyres take back a sideways slide, as far as their grip allows.
constexpr float kSlipHold = 8.0f;

}  // namespace

struct BikeController::Impl {
    std::uint64_t serial = 0;
    WheelTuning tuning;
    std::unique_ptr<WheelVehicle> vehicle;
    Vec3 wheelLocal[2];  // wheel centres under the bike's own weight, in the bike's own space
    float rideHeight = 0.0f;  // wheel centre to its ray's start at that weight
    Quat wheelRest[2];
    Quat barRest{1, 0, 0, 0};
    float airTime = 0.0f;
    float steerRamp = 0.0f;  // the eased steering before its curve, −1 to 1
    float pendingSpin = 0.0f;  // m/s asked of the wheels before they existed
    bool spinPending = false;
    // Each wheel's spin, steer and suspension before the last step, for a bike drawn between
    // steps (its Rigidbody's `interpolate`).
    struct WheelPose {
        float spin = 0.0f, steer = 0.0f, suspension = 0.0f;
    };
    WheelPose before[2];
    bool beforeKnown = false;
    bool stepped = false;  // the wheels have been cast at least once (their contact is set)
    Vec3 com{0.0f};         // the body's centre of mass in the bike's own space
    Vec3 wallNormal{0.0f};  // the kerb or wall last glanced off, and for how long still
    float wallTime = 0.0f;
    // The heading the bike holds with the bars centred, once it has one.
    float heldHeading = 0.0f;
    bool holdingHeading = false;
    Vec3 lastPlace{0.0f};  // where the body was at the last step: a jump from there is a teleport

    WheelPose now(int i) const {
        const WheelState w = vehicle->wheel(i);
        return {w.rotation, w.steering, w.suspensionLength};
    }

    void drop() {
        beforeKnown = stepped = false;
        holdingHeading = false;
        wallTime = 0.0f;
        vehicle.reset();
        serial = 0;
    }
};

void BikeController::Reflect(ClassBuilder<BikeController>& c) {
    c.field("topSpeed", &BikeController::topSpeed)
        .field("acceleration", &BikeController::acceleration)
        .field("brakeForce", &BikeController::brakeForce)
        .field("reverseSpeed", &BikeController::reverseSpeed)
        .field("grip", &BikeController::grip)
        .field("weight", &BikeController::weight)
        .field("steerAngle", &BikeController::steerAngle)
        .field("turnRate", &BikeController::turnRate)
        .field("steerRampIn", &BikeController::steerRampIn)
        .field("steerRampOut", &BikeController::steerRampOut)
        .field("leanAngle", &BikeController::leanAngle)
        .field("airControl", &BikeController::airControl)
        .field("stability", &BikeController::stability)
        .field("headingHold", &BikeController::headingHold)

        .field("wheelRadius", &BikeController::wheelRadius)
        .field("suspensionLength", &BikeController::suspensionLength)
        .field("suspensionStiffness", &BikeController::suspensionStiffness)
        .field("suspensionDamping", &BikeController::suspensionDamping)
        .field("frontWheel", &BikeController::frontWheel)
        .field("rearWheel", &BikeController::rearWheel)
        .field("handlebar", &BikeController::handlebar)
        .state("speed", &BikeController::speed)
        .state("steering", &BikeController::steering)
        .state("grounded", &BikeController::grounded)
        .state("frontGrounded", &BikeController::frontGrounded)
        .state("lyingTime", &BikeController::lyingTime)
        .state("resets", &BikeController::resets)
        .method("SetUpright", &BikeController::SetUpright);
}
RP_COMPONENT(BikeController)

BikeController::BikeController() : impl_(std::make_unique<Impl>()) {}
BikeController::~BikeController() = default;

void BikeController::OnDisable() { impl_->drop(); }

void BikeController::SetUpright() {
    auto* rb = go().GetComponent<Rigidbody>();
    if (!rb) return;
    Vec3 f = go().forward();
    f.y = 0.0f;
    float yaw = glm::length(f) > 1e-3f ? std::atan2(f.x, f.z) : 0.0f;
    Vec3 p = go().position() + Vec3(0.0f, wheelRadius + suspensionLength + 0.3f, 0.0f);
    rb->Teleport(p, glm::angleAxis(yaw, kUp));
    lyingTime = 0.0f;
    ++resets;
}

float BikeController::wheelbase() const {
    const Impl& m = *impl_;
    if (m.vehicle) return std::max(glm::length(m.wheelLocal[kFront] - m.wheelLocal[kRear]), 0.5f);
    if (frontWheel && rearWheel) return std::max(glm::length(frontWheel->localPosition() - rearWheel->localPosition()), 0.5f);
    return 1.4f;
}

// How tight full steer turns is a smooth function of speed: the radius grows with the square
// of the speed, as the tyres' sideways pull of `grip` g allows, from a tight turn at walking
// pace (as tight as the quickest turn, `turnRate`, allows at its speed) to a road-wide bend
// at top speed. The front wheel turns as much as that circle needs, never past `steerAngle`.
float BikeController::turnRadius(float forwardSpeed) const {
    float v = std::abs(forwardSpeed);
    float pull = kSteerShare * std::max(grip, 0.1f) * kGravity;
    float quickest = std::max(glm::radians(turnRate), 0.05f);
    // The tightest radius: with it the fastest turn, at speed sqrt(r0 * pull), is `turnRate`.
    float r0 = pull / (4.0f * quickest * quickest);
    return r0 + v * v / pull;
}

float BikeController::steerLimit(float forwardSpeed) const {
    return std::min(glm::radians(steerAngle), std::atan(wheelbase() / turnRadius(forwardSpeed)));
}

float BikeController::driveAccel(float forwardSpeed) const {
    // Full push at low speed, fading smoothly to none at top speed (a curve that does not
    // steepen at the top, so the bike settles there instead of surging).
    float x = std::clamp(forwardSpeed / std::max(topSpeed / kKmh, 0.1f), 0.0f, 1.0f);
    return acceleration * (1.0f - x * x * x);
}

void BikeController::SpinWheels(float metresPerSecond) {
    speed = metresPerSecond * kKmh;
    if (!impl_->vehicle) {
        impl_->pendingSpin = metresPerSecond;
        impl_->spinPending = true;
        return;
    }
    for (int i = 0; i < impl_->vehicle->wheelCount(); ++i)
        impl_->vehicle->setWheelTurn(i, metresPerSecond * Time::fixedDeltaTime() / std::max(impl_->vehicle->wheel(i).radius, 0.05f));
}

// What one physics step of the bike works with: its body, where it points, how it moves.
struct BikeController::Step {
    WheelVehicle* body = nullptr;  // the bike's body and wheels
    float dt = 0.0f;
    float mass = 0.0f;
    Vec3 fwd{0.0f}, right{0.0f}, up{0.0f};
    Vec3 v{0.0f};
    float forwardSpeed = 0.0f;
    float throttle = 0.0f;
    bool flying = false;
    bool rearDown = false, frontDown = false;
    // The yaw rate the bike is held to on the ground, rad/s (left positive, about world up).
    float wantedYawRate = 0.0f;
};

void BikeController::FixedUpdate() {
    auto* rb = go().GetComponent<Rigidbody>();
    if (!rb) return;
    Step st;
    if (!fitWheels(*rb, st)) return;
    if (rb->isKinematic) return;
    // The drive keys are the rider's now, not the menus' focus.
    Input::noteRiding();
    readControls(st);
    drive(st);
    steerOnGround(st);
    glanceOffWalls(st);
    holdGrip(st);
    rollWheels(st);
    holdAttitude(st);
    watchForLying(st);
}

bool BikeController::fitWheels(Rigidbody& rb, Step& st) {
    Impl& m = *impl_;
    std::uint64_t serial = 0;
    if (!Physics::BodyLife(rb, serial)) {
        m.drop();
        return false;
    }
    if (!m.vehicle || serial != m.serial) {
        // A new life of the body (first step, or it was switched off and on): new wheels.
        m.drop();
        m.serial = serial;
        if (weight > 0.0f && rb.mass != weight) {
            rb.mass = weight;
            rb.Refresh();
            Physics::BodyLife(rb, serial);
            m.serial = serial;
        }
        m.tuning.suspensionStiffness = suspensionStiffness;
        m.tuning.suspensionDamping = suspensionDamping;
        m.tuning.suspensionCompression = suspensionDamping * 0.8f;
        m.tuning.maxSuspensionTravelCm = suspensionLength * 150.0f;
        // Tyres hold what the steering asks with room to spare for bumps and the brakes.
        m.tuning.frictionSlip = std::max(grip, 0.1f) * 1.5f;
        m.tuning.maxSuspensionForce = weight * 9.81f * 12.0f;
        // A wheel does not roll onto a loose box or ball: it would squeeze it away from under
        // the tyre. The bike's frame and guards meet it, and the wheel keeps to the road beneath.
        m.tuning.looseMass = kLooseMass;
        m.vehicle = Physics::MakeWheelVehicle(rb, m.tuning);
        if (!m.vehicle) {
            m.drop();
            return false;
        }
        Vec3 com = rb.centerOfMass;
        m.com = com;
        // The wheel models sit where the loaded suspension puts them, so the bike looks
        // right standing still: each wheel carries half the weight.
        float sagAtRest = std::clamp(9.81f / (2.0f * std::max(suspensionStiffness, 1.0f)), 0.0f, 0.8f * suspensionLength);
        m.rideHeight = suspensionLength - sagAtRest;
        GameObject* wheels[2] = {frontWheel.get(), rearWheel.get()};
        for (int i = 0; i < 2; ++i) {
            Vec3 fallback(0.0f, wheelRadius, i == kFront ? 0.7f : -0.7f);
            m.wheelLocal[i] = wheels[i] ? wheels[i]->localPosition() : fallback;
            m.wheelRest[i] = wheels[i] ? wheels[i]->localRotation() : Quat(1, 0, 0, 0);
            Vec3 connection = m.wheelLocal[i] + Vec3(0.0f, m.rideHeight, 0.0f) - com;
            // Side forces act partly where the tyre meets the road: in a turn they help hold
            // the lean against gravity, as on a real bike, but a slide (a knock off a kerb)
            // does not throw the bike onto its side.
            m.vehicle->addWheel(connection, suspensionLength, wheelRadius, i == kFront, kRollInfluence);
        }
        if (handlebar) m.barRest = handlebar->localRotation();
        if (m.spinPending) {
            m.spinPending = false;
            SpinWheels(m.pendingSpin);
        }
    }
    st.body = m.vehicle.get();
    st.dt = Time::fixedDeltaTime();
    st.mass = weight > 0.0f ? weight : rb.mass;
    Quat q = st.body->rotation();
    st.fwd = q * kForward;
    st.right = q * kRight;
    st.up = q * kUp;
    st.v = st.body->linearVelocity();
    st.forwardSpeed = glm::dot(st.v, st.fwd);
    speed = st.forwardSpeed * kKmh;
    st.flying = m.airTime > kJumpSeconds;  // as of the last step, until the wheels are cast again
    return true;
}

void BikeController::readControls(Step& st) {
    Impl& m = *impl_;
    Input::DriveInput in = TouchDriveButton::combined();
    st.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    float wantSteer = std::clamp(in.steer, -1.0f, 1.0f);
    // Keys and buttons are all or nothing: ease the bars over, and back to centre quicker,
    // so that a short tap is a small correction and a held key a full turn. A stick is
    // already as gentle as the thumb on it.
    if (in.digitalSteer) {
        float& r = m.steerRamp;
        bool back = wantSteer == 0.0f || (r != 0.0f && (wantSteer > 0.0f) != (r > 0.0f));
        float goal = back ? 0.0f : wantSteer;
        float rate = st.dt / std::max(back ? steerRampOut : steerRampIn, 1e-3f);
        r += std::clamp(goal - r, -rate, rate);
        steering = r;
    } else {
        m.steerRamp = wantSteer;
        steering = wantSteer;
    }
}

void BikeController::drive(Step& st) {
    // Engine, brakes, reverse. Off the throttle the engine brakes a little. Past top speed
    // (downhill, off a ramp) the engine stops pushing and a governor brakes the excess away.
    const float dt = st.dt, mass = st.mass, v = st.forwardSpeed, throttle = st.throttle;
    float engine = 0.0f, brake = v > 2.0f ? mass * kEngineBraking * dt * 0.5f : mass * kRolling * dt * 0.5f;
    float top = topSpeed / kKmh;
    if (throttle > 0.0f) {
        engine = mass * driveAccel(v) * throttle;
        brake = 0.0f;
    } else if (throttle < 0.0f) {
        if (v > 1.0f) {
            brake = mass * brakeForce * -throttle * dt * 0.5f;
        } else {
            float rtop = std::max(reverseSpeed / kKmh, 0.1f);
            float left = 1.0f - std::clamp(-v / rtop, 0.0f, 1.0f);
            engine = -mass * acceleration * 0.5f * -throttle * left;
            brake = 0.0f;
        }
    }
    if (v > 1.02f * top) brake = std::max(brake, mass * 2.0f * (v - 1.02f * top) * dt * 0.5f);
    Impl& m = *impl_;
    if (m.stepped) {
        for (int i = 0; i < 2; ++i) m.before[i] = m.now(i);
        m.beforeKnown = true;
    }
    m.vehicle->applyEngineForce(engine, kRear);
    m.vehicle->setBrake(brake, kFront);
    m.vehicle->setBrake(brake, kRear);
    m.vehicle->setSteering(steerLimit(v) * steering, kFront);
}

void BikeController::rollWheels(Step& st) {
    Impl& m = *impl_;
    m.vehicle->update(st.dt);
    m.stepped = true;
    st.rearDown = m.vehicle->wheel(kRear).inContact;
    st.frontDown = m.vehicle->wheel(kFront).inContact;
    grounded = st.rearDown || st.frontDown;
    frontGrounded = st.frontDown;
    // A wheel skipping over a bump is not a jump: air control waits a moment.
    m.airTime = grounded ? 0.0f : m.airTime + st.dt;
    st.flying = m.airTime > kJumpSeconds;
}

// On the ground the bike turns at the rate the bars ask for at its speed, and no other:
// the road's banking, a crest, a bump or a deck joint, the throttle let go in a bend, none of
// them turns it. With the bars centred it holds its heading.
void BikeController::steerOnGround(Step& st) {
    Impl& m = *impl_;
    float v = st.forwardSpeed;
    float delta = steerLimit(v) * steering;
    bool centred = std::abs(steering) <= kCentred;
    st.wantedYawRate = centred ? 0.0f : v * std::tan(delta) / wheelbase();
    // With the bars centred the bike keeps the heading it settles on, not just
    // a zero turn rate: each small knock (a bank's edge, a joint) would otherwise add up to a
    // slow drift off the line. A bigger change (a kerb, a rescue, a place) is a new heading.
    Vec3 flat(st.fwd.x, 0.0f, st.fwd.z);
    Vec3 at = st.body->position();
    bool moved = glm::length(at - m.lastPlace) > glm::length(st.v) * st.dt * 2.0f + 0.5f;
    m.lastPlace = at;
    if (!centred || st.flying || moved || glm::length(flat) < 0.3f) {
        m.holdingHeading = false;
        return;
    }
    float heading = std::atan2(flat.x, flat.z);
    // The heading is taken once the turn has died away after the bars came back, so that the
    // hold only stops a later drift and never shortens the turn the rider gave.
    if (!m.holdingHeading) {
        if (std::abs(st.body->angularVelocity().y) > kHeadingSettled) return;
        m.heldHeading = heading;
        m.holdingHeading = true;
    }
    float off = std::remainder(m.heldHeading - heading, glm::two_pi<float>());
    if (std::abs(off) > kHeadingKept) {
        m.heldHeading = heading;
        m.holdingHeading = true;
        off = 0.0f;
    }
    st.wantedYawRate = kHeadingPull * off;
}

// A kerb or a wall met at a glancing angle turns the bike along it: the part of its travel
// into the wall is taken away, the rest kept, and its heading brought round to the wall's
// line, for a moment after the contact too, so that the knock does not bounce it across the
// road. Met head-on it stops the bike, as a wall does.
void BikeController::glanceOffWalls(Step& st) {
    Impl& m = *impl_;
    m.wallTime = std::max(0.0f, m.wallTime - st.dt);
    if (st.flying) {
        m.wallTime = 0.0f;
        return;
    }
    Vec3 flatFwd(st.fwd.x, 0.0f, st.fwd.z);
    if (glm::length(flatFwd) < 0.3f) return;
    flatFwd = glm::normalize(flatFwd);
    st.body->movingContacts([&](MovingBody& thing, float nearest) { knockAway(st, thing, nearest); });
    Vec3 push(0.0f);
    // Only what is fixed is a wall or a kerb. Each contact's normal points from the wall
    // toward the bike.
    st.body->fixedContacts([&](Vec3 n, float distance) {
        if (distance > 0.03f) return;
        if (std::abs(n.y) > kWallNormalUp) return;  // the ground under it, not a wall or a kerb's edge
        n.y = 0.0f;
        if (glm::length(n) < 1e-3f) return;
        push += glm::normalize(n);
    });
    // A kerb or wall about to be met in this step counts as met: at speed the bike would be
    // into it, its wheel up on the kerb, before the contact was seen.
    probeWalls(st, push);
    bool touching = glm::length(push) > 1e-3f;
    if (touching && st.v.y > kKerbLift) {
        // A kerb's rounded edge is no ramp: the bike does not leap off it.
        st.v.y = kKerbLift;
        st.body->setLinearVelocity(st.v);
    }
    if (touching) {
        Vec3 n = glm::normalize(push);
        Vec3 travel(st.v.x, 0.0f, st.v.z);
        Vec3 dir = glm::length(travel) > 1.0f ? glm::normalize(travel) : flatFwd;
        // Head-on (by its heading and by its travel): the wall stops it.
        if (-glm::dot(flatFwd, n) > std::sin(kGlancing) && -glm::dot(dir, n) > std::sin(kGlancing)) return;
        m.wallNormal = n;
        m.wallTime = kGlanceHold;
    }
    if (m.wallTime <= 0.0f) return;
    const Vec3 n = m.wallNormal;
    // Along the wall on the side the bike is heading, a shade away from it.
    Vec3 tangent(-n.z, 0.0f, n.x);
    if (glm::dot(tangent, flatFwd) < 0.0f) tangent = -tangent;
    Vec3 along = glm::normalize(tangent + n * kGlanceAway);
    float turn = std::atan2(flatFwd.z * along.x - flatFwd.x * along.z, glm::dot(flatFwd, along));
    // Only a bike pointing into the wall is turned: one already pointing along it or away
    // (steered off it, or turned by the last knock) keeps the heading the rider gave it, or
    // the wall would pull it back against the kerb each time the key is let go.
    bool pointingIn = glm::dot(flatFwd, along) < 0.9999f && glm::dot(flatFwd, n) < glm::dot(along, n);
    if (!pointingIn) turn = 0.0f;
    // Steered away from the wall, the rider has it: the wall only takes its travel into it.
    float towardRoad = std::atan2(flatFwd.z * n.x - flatFwd.x * n.z, glm::dot(flatFwd, n));
    bool steeringAway = std::abs(steering) > kCentred && std::abs(st.wantedYawRate) > 1e-3f &&
                        (st.wantedYawRate > 0.0f) == (towardRoad > 0.0f);
    if (steeringAway && glm::dot(flatFwd, n) > -std::sin(glm::radians(20.0f))) turn = 0.0f;
    if (turn != 0.0f) {
        // Turned straight, at a bounded rate, and held there: no spin is left over to carry
        // it past the wall's line.
        float step = std::clamp(turn, -kGlanceMaxRate * st.dt, kGlanceMaxRate * st.dt);
        st.body->turnAboutUp(step);
        Vec3 w = st.body->angularVelocity();
        st.body->setAngularVelocity(w - Vec3(0, w.y, 0));
        st.wantedYawRate = 0.0f;
        m.holdingHeading = false;
        const Vec3 turned = st.body->forward();
        flatFwd = glm::normalize(Vec3(turned.x, 0.0f, turned.z));
    }
    // Nothing of its travel into the wall, and away from it no more than the bike points
    // away: the knock turns it, it does not throw it back across the road.
    float across = glm::dot(st.v, n);
    float kept = std::max(across, touching ? 0.0f : across);
    float flat = glm::length(Vec3(st.v.x, 0.0f, st.v.z));
    kept = std::min(kept, std::max(kGlanceBounce, glm::dot(flatFwd, n) * flat + kGlanceBounce));
    if (kept != across) {
        st.v += n * (kept - across);
        st.body->setLinearVelocity(st.v);
    }
}

// A light thing met (a cone, a box, a bottle, a ball) flies off ahead and aside, faster than
// the bike, as a struck thing does; the solver alone would only match it to the bike's speed
// and leave it pushed along in front of the wheel. The bike pays for it in speed by the
// weights of the two.
void BikeController::knockAway(Step& st, MovingBody& thing, float nearest) {
    float theirs = thing.mass();
    if (theirs >= kLooseMass) return;
    bool touching = nearest < 0.03f;
    Vec3 travel(st.v.x, 0.0f, st.v.z);
    float v = glm::length(travel);
    if (!touching || v < kKnockFrom) return;
    Vec3 dir = travel / v;
    Vec3 vt = thing.linearVelocity();
    float ahead = glm::dot(vt, dir);
    if (ahead >= kKnockAhead * v * 0.9f) return;  // on its way already
    Vec3 side(-dir.z, 0.0f, dir.x);
    Vec3 off = thing.position() - st.body->position();
    float aside = glm::dot(off, side) >= 0.0f ? 1.0f : -1.0f;
    Vec3 flung = dir * (kKnockAhead * v) + side * (aside * kKnockAside * v) + kUp * std::min(kKnockUp * v, 3.0f);
    thing.fling(flung, side * (aside * 4.0f) + kUp * (aside * 2.0f));
    float given = glm::dot(flung - vt, dir) * theirs / std::max(st.mass, 1.0f);
    st.v -= dir * std::min(given, 0.5f * v);
    st.body->setLinearVelocity(st.v);
}

void BikeController::probeWalls(Step& st, Vec3& push) {
    Impl& m = *impl_;
    Vec3 side(st.right.x, 0.0f, st.right.z), travel(st.v.x, 0.0f, st.v.z);
    if (glm::length(side) < 0.3f) return;
    side = glm::normalize(side);
    float across = glm::dot(travel, side);
    Vec3 out = across >= 0.0f ? side : -side;
    // At the wheels' centres, and low down, for a kerb lower than the axles.
    Vec3 low = st.up * -(wheelRadius - kProbeLow);
    for (int k = 0; k < 4; ++k) {
        int i = k % 2;
        Vec3 from = st.body->pointToWorld(m.wheelLocal[i] - m.com) + (k >= 2 ? low : Vec3(0.0f));
        Vec3 rays[2] = {out * (kProbeReach + std::abs(across) * st.dt * 3.0f), Vec3(0.0f)};
        if (i == kFront && glm::length(travel) > 1.0f) rays[1] = travel * (st.dt * 2.0f) + glm::normalize(travel) * kProbeReach;
        for (const Vec3& ray : rays) {
            if (glm::length(ray) < 1e-3f) continue;
            std::optional<Vec3> hit = st.body->fixedRay(from, from + ray);
            if (!hit) continue;
            Vec3 n = *hit;
            if (std::abs(n.y) > kWallNormalUp) continue;
            n.y = 0.0f;
            if (glm::length(n) > 1e-3f) push += glm::normalize(n);
        }
    }
}

void BikeController::holdAttitude(Step& st) {
    WheelVehicle* body = st.body;
    const Vec3 fwd = st.fwd, right = st.right, up = st.up;
    const float dt = st.dt;
    // Attitude: lean (right side down is positive) and pitch (nose up is positive), and
    // their rates. Corrections go straight into the angular velocity, as accelerations, so
    // they do not depend on the body's inertia.
    Vec3 w = body->angularVelocity();
    float lean = std::asin(std::clamp(-glm::dot(right, kUp), -1.0f, 1.0f));
    float leanRate = -glm::dot(w, fwd);
    float pitch = std::asin(std::clamp(glm::dot(fwd, kUp), -1.0f, 1.0f));
    float pitchRate = -glm::dot(w, right);
    float yawRate = glm::dot(w, kUp);
    float leanAccel = 0.0f, pitchAccel = 0.0f, yawAccel = 0.0f;
    if (std::abs(lean) < kGiveUpLean && glm::dot(up, kUp) > kLyingUp) {
        // The lean that balances the turn being made (not the one asked for: the bike
        // leans as it turns), as far as it may lean; upright with the bars straight.
        float sideways = std::abs(steering) > kCentred ? yawRate * st.forwardSpeed : 0.0f;
        float wanted = !st.flying ? std::clamp(std::atan(sideways / kGravity), -glm::radians(leanAngle), glm::radians(leanAngle)) : 0.0f;
        float kp = !st.flying ? stability : stability * 0.3f;
        float kd = 1.6f * std::sqrt(kp);
        leanAccel = kp * (wanted - lean) - kd * leanRate;
    }
    if (!st.flying) {
        if (glm::dot(up, kUp) > kLyingUp) yawAccel = headingHold * (st.wantedYawRate - yawRate);
        // The front wheel stays on the ground: with the rear wheel down and the front up, the
        // nose is brought back down to the ground under the rear wheel.
        if (st.rearDown && !st.frontDown) {
            Vec3 n = impl_->vehicle->wheel(kRear).contactNormal;
            Vec3 flat = glm::length(Vec3(fwd.x, 0.0f, fwd.z)) > 1e-3f ? glm::normalize(Vec3(fwd.x, 0.0f, fwd.z)) : kForward;
            float groundPitch = std::atan2(-glm::dot(n, flat), std::max(glm::dot(n, kUp), 1e-3f));
            float lifted = pitch - groundPitch;
            if (lifted > 0.02f) pitchAccel = -30.0f * lifted - 6.0f * pitchRate;
        }
        // And the other way round: braked hard, the rear wheel stays on the ground, so that a
        // stop does not pitch the bike over its front wheel.
        if (st.frontDown && !st.rearDown && st.throttle < 0.0f) {
            Vec3 n = impl_->vehicle->wheel(kFront).contactNormal;
            Vec3 flat = glm::length(Vec3(fwd.x, 0.0f, fwd.z)) > 1e-3f ? glm::normalize(Vec3(fwd.x, 0.0f, fwd.z)) : kForward;
            float groundPitch = std::atan2(-glm::dot(n, flat), std::max(glm::dot(n, kUp), 1e-3f));
            float dropped = groundPitch - pitch;
            if (dropped > 0.02f) pitchAccel = 30.0f * dropped - 6.0f * pitchRate;
        }
    } else {
        // In the air the bike levels itself for the landing, a little nose up; throttle
        // tips the nose down toward a downslope, brake lifts it.
        float wantedPitch = glm::radians(5.0f) - st.throttle * glm::radians(12.0f);
        pitchAccel = 2.0f * airControl * (wantedPitch - pitch) - 2.5f * pitchRate;
        yawAccel = steering * airControl * 0.7f - 1.0f * yawRate;
    }
    Vec3 dw = (fwd * -leanAccel + right * -pitchAccel + kUp * yawAccel) * dt;
    if (glm::length(dw) > 0.0f) body->setAngularVelocity(w + dw);
}

// On the ground the bike goes where it points: what it slides sideways (off a bump, down a
// banking, out of a bend) the tyres take back, as much as they grip.
void BikeController::holdGrip(Step& st) {
    if (st.flying || !grounded || glm::dot(st.up, kUp) < kLyingUp) return;
    Vec3 side(st.right.x, 0.0f, st.right.z);
    if (glm::length(side) < 0.3f) return;
    side = glm::normalize(side);
    Vec3 v = st.body->linearVelocity();
    float slip = glm::dot(v, side);
    // A cambered or banked road pulls the bike down its slope: the tyres hold against that
    // pull as well, or a bike with the bars centred would creep toward the low side.
    Vec3 ground(0.0f);
    for (int i = 0; i < 2; ++i) {
        const WheelState w = impl_->vehicle->wheel(i);
        if (w.inContact) ground += w.contactNormal;
    }
    float downhill = 0.0f;
    if (glm::length(ground) > 1e-3f) {
        ground = glm::normalize(ground);
        if (ground.y > kWallNormalUp) downhill = kGravity * ground.y * glm::dot(ground, side) * st.dt;
    }
    float most = std::max(grip, 0.1f) * kGravity * st.dt;
    float take = std::clamp(slip * kSlipHold * st.dt + downhill, -most, most);
    st.body->setLinearVelocity(v - side * take);
}

void BikeController::watchForLying(Step& st) {
    // Lying on its side or roof: back on its wheels after a while.
    if (glm::dot(st.up, kUp) < kLyingUp) {
        lyingTime += st.dt;
        if (lyingTime + 1e-4f >= kLyingSeconds) SetUpright();
    } else {
        lyingTime = 0.0f;
    }
}

void BikeController::Update() {
    Impl& m = *impl_;
    if (!m.vehicle) return;
    // A bike drawn between steps turns its wheels and bars between steps too, or they would
    // stand still one frame and jump the next while the bike glides on.
    auto* rb = go().GetComponent<Rigidbody>();
    const float f = rb && rb->interpolate && m.beforeKnown ? Engine::current().fixedStepFraction() : 1.0f;
    Impl::WheelPose shown[2];
    for (int i = 0; i < 2; ++i) {
        Impl::WheelPose a = f < 1.0f ? m.before[i] : m.now(i), b = m.now(i);
        shown[i] = {a.spin + (b.spin - a.spin) * f, a.steer + (b.steer - a.steer) * f,
                    a.suspension + (b.suspension - a.suspension) * f};
    }
    GameObject* wheels[2] = {frontWheel.get(), rearWheel.get()};
    for (int i = 0; i < 2; ++i) {
        if (!wheels[i]) continue;
        float sag = m.rideHeight - shown[i].suspension;
        wheels[i]->setLocalPosition(m.wheelLocal[i] + Vec3(0.0f, sag, 0.0f));
        Quat spin = glm::angleAxis(-shown[i].spin, kRight);
        Quat turn = glm::angleAxis(shown[i].steer, kUp);
        wheels[i]->setLocalRotation(turn * spin * m.wheelRest[i]);
    }
    if (GameObject* bar = handlebar.get()) bar->setLocalRotation(glm::angleAxis(shown[kFront].steer, kUp) * m.barRest);
}

}  // namespace rp
