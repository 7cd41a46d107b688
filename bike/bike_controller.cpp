#include "bike/bike_controller.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "backends/physics/physics_internal.h"
#include "bike/touch_drive_button.h"

namespace rp {

using physics::toBt;
using physics::toRp;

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

// Wheel rays see the world but not the bike's own body.
class BikeRaycaster : public btVehicleRaycaster {
public:
    BikeRaycaster(btDynamicsWorld* world, const btCollisionObject* self) : world_(world), self_(self) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Skip : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Skip(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
            bool needsCollision(btBroadphaseProxy* p) const override {
                if (p->m_clientObject == self || !ClosestRayResultCallback::needsCollision(p)) return false;
                // A wheel does not roll onto a loose box or ball: it would squeeze it away from
                // under the tyre. The bike's frame and guards meet it, and the wheel keeps to
                // the road beneath.
                const btRigidBody* body = btRigidBody::upcast(static_cast<const btCollisionObject*>(p->m_clientObject));
                return !body || body->getInvMass() < 1.0f / kLooseMass;
            }
        } cb(from, to, self_);
        // The default convex ray test loses precision on large boxes (a ground slab).
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world_->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }

private:
    btDynamicsWorld* world_;
    const btCollisionObject* self_;
};

// Bars this close to centre count as centred: the bike holds its heading.
constexpr float kCentred = 0.02f;
// The steering asks a little less than the tyres hold, so full steer turns rather than slides.
constexpr float kSteerShare = 0.9f;
constexpr float kGravity = 9.81f;

}  // namespace

struct BikeController::Impl {
    std::uint64_t serial = 0;
    btRigidBody* chassis = nullptr;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<BikeRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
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

    WheelPose now(int i) const {
        const btWheelInfo& w = vehicle->getWheelInfo(i);
        return {static_cast<float>(w.m_rotation), static_cast<float>(w.m_steering),
                static_cast<float>(w.m_raycastInfo.m_suspensionLength)};
    }

    void drop() {
        beforeKnown = stepped = false;
        vehicle.reset();
        raycaster.reset();
        chassis = nullptr;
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

// A bike turns by leaning, and leans only as far as the tyres hold: at speed the front wheel
// turns just enough for the sideways pull the tyres can give.
// At low speed the tyres would allow more than a rider can place: there the turn is held to
// `turnRate`.
float BikeController::steerLimit(float forwardSpeed) const {
    float v = std::max(std::abs(forwardSpeed), 0.03f);
    float pull = kSteerShare * std::max(grip, 0.0f) * kGravity;
    float rate = std::min(pull / v, glm::radians(turnRate));  // rad/s of heading
    return std::min(glm::radians(steerAngle), std::atan(wheelbase() * rate / v));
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
    for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i) {
        btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
        w.m_deltaRotation = metresPerSecond * Time::fixedDeltaTime() / std::max(w.m_wheelsRadius, 0.05f);
    }
}

void BikeController::FixedUpdate() {
    auto* rb = go().GetComponent<Rigidbody>();
    if (!rb) return;
    Impl& m = *impl_;
    std::uint64_t serial = 0;
    btRigidBody* body = physics::rigidBodyOf(*rb, &serial);
    btDiscreteDynamicsWorld* world = physics::world();
    if (!body || !world) {
        m.drop();
        return;
    }
    if (!m.vehicle || serial != m.serial) {
        // A new life of the body (first step, or it was switched off and on): new wheels.
        m.drop();
        m.serial = serial;
        m.chassis = body;
        if (weight > 0.0f && rb->mass != weight) {
            rb->mass = weight;
            rb->Refresh();
            body = physics::rigidBodyOf(*rb, &serial);
        }
        body->setActivationState(DISABLE_DEACTIVATION);
        m.tuning.m_suspensionStiffness = suspensionStiffness;
        m.tuning.m_suspensionDamping = suspensionDamping;
        m.tuning.m_suspensionCompression = suspensionDamping * 0.8f;
        m.tuning.m_maxSuspensionTravelCm = suspensionLength * 150.0f;
        // Tyres hold what the steering asks with room to spare for bumps and the brakes.
        m.tuning.m_frictionSlip = std::max(grip, 0.1f) * 1.5f;
        m.tuning.m_maxSuspensionForce = weight * 9.81f * 12.0f;
        m.raycaster = std::make_unique<BikeRaycaster>(world, body);
        m.vehicle = std::make_unique<btRaycastVehicle>(m.tuning, body, m.raycaster.get());
        m.vehicle->setCoordinateSystem(0, 1, 2);
        Vec3 com = rb->centerOfMass;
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
            btWheelInfo& w = m.vehicle->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                 suspensionLength, wheelRadius, m.tuning, i == kFront);
            // Side forces act where the tyre meets the road: in a turn they hold the lean
            // against gravity, as on a real bike.
            w.m_rollInfluence = 1.0f;
        }
        if (handlebar) m.barRest = handlebar->localRotation();
        if (m.spinPending) {
            m.spinPending = false;
            SpinWheels(m.pendingSpin);
        }
    }
    if (rb->isKinematic) return;

    const float dt = Time::fixedDeltaTime();
    const btTransform& t = body->getWorldTransform();
    Quat q = toRp(t.getRotation());
    Vec3 fwd = q * kForward, right = q * kRight, up = q * kUp;
    Vec3 v = toRp(body->getLinearVelocity());
    float forwardSpeed = glm::dot(v, fwd);
    speed = forwardSpeed * kKmh;

    Input::DriveInput in = TouchDriveButton::combined();
    float throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    float wantSteer = std::clamp(in.steer, -1.0f, 1.0f);
    float mass = weight > 0.0f ? weight : rb->mass;

    // Keys and buttons are all or nothing: ease the bars over, and back to centre quicker,
    // so that a short tap is a small correction and a held key a full turn. The square keeps
    // the first part of a tap gentle. A stick is already as gentle as the thumb on it.
    if (in.digitalSteer) {
        float& r = m.steerRamp;
        bool back = wantSteer == 0.0f || (r != 0.0f && (wantSteer > 0.0f) != (r > 0.0f));
        float goal = back ? 0.0f : wantSteer;
        float rate = dt / std::max(back ? steerRampOut : steerRampIn, 1e-3f);
        r += std::clamp(goal - r, -rate, rate);
        steering = r * std::abs(r);
    } else {
        m.steerRamp = std::copysign(std::sqrt(std::abs(wantSteer)), wantSteer);
        steering = wantSteer;
    }

    // Engine, brakes, reverse. Past top speed (downhill, off a ramp) the engine stops pushing
    // and a governor brakes the excess away.
    float engine = 0.0f, brake = mass * 0.6f * dt * 0.5f;  // rolling resistance when coasting
    float top = topSpeed / kKmh;
    if (throttle > 0.0f) {
        engine = mass * driveAccel(forwardSpeed) * throttle;
        brake = 0.0f;
    } else if (throttle < 0.0f) {
        if (forwardSpeed > 1.0f) {
            brake = mass * brakeForce * -throttle * dt * 0.5f;
        } else {
            float rtop = std::max(reverseSpeed / kKmh, 0.1f);
            float left = 1.0f - std::clamp(-forwardSpeed / rtop, 0.0f, 1.0f);
            engine = -mass * acceleration * 0.5f * -throttle * left;
            brake = 0.0f;
        }
    }
    if (forwardSpeed > 1.02f * top) brake = std::max(brake, mass * 2.0f * (forwardSpeed - 1.02f * top) * dt * 0.5f);
    if (m.stepped) {
        for (int i = 0; i < 2; ++i) m.before[i] = m.now(i);
        m.beforeKnown = true;
    }
    m.vehicle->applyEngineForce(engine, kRear);
    m.vehicle->setBrake(brake, kFront);
    m.vehicle->setBrake(brake, kRear);
    m.vehicle->setSteeringValue(steerLimit(forwardSpeed) * steering, kFront);
    m.vehicle->updateVehicle(dt);
    m.stepped = true;
    int contacts = 0;
    for (int i = 0; i < m.vehicle->getNumWheels(); ++i)
        if (m.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++contacts;
    grounded = contacts > 0;
    // A wheel skipping over a bump is not a jump: air control waits a moment.
    m.airTime = grounded ? 0.0f : m.airTime + dt;
    bool flying = m.airTime > 0.15f;
    const btWheelInfo::RaycastInfo& rearRay = m.vehicle->getWheelInfo(kRear).m_raycastInfo;
    bool rearDown = rearRay.m_isInContact;
    bool frontDown = m.vehicle->getWheelInfo(kFront).m_raycastInfo.m_isInContact;
    frontGrounded = frontDown;

    // Attitude: lean (right side down is positive) and pitch (nose up is positive), and
    // their rates. Corrections go straight into the angular velocity, as accelerations, so
    // they do not depend on the body's inertia.
    Vec3 w = toRp(body->getAngularVelocity());
    float lean = std::asin(std::clamp(-glm::dot(right, kUp), -1.0f, 1.0f));
    float leanRate = -glm::dot(w, fwd);
    float pitch = std::asin(std::clamp(glm::dot(fwd, kUp), -1.0f, 1.0f));
    float pitchRate = -glm::dot(w, right);
    float yawRate = glm::dot(w, kUp);
    bool centred = std::abs(steering) <= kCentred;

    float leanAccel = 0.0f, pitchAccel = 0.0f, yawAccel = 0.0f;
    if (std::abs(lean) < kGiveUpLean && glm::dot(up, kUp) > kLyingUp) {
        // The lean that balances the turn being made (not the one asked for: the bike
        // leans as it turns), as far as it may lean.
        // With the bars straight it holds itself upright and on its heading.
        float sideways = !centred ? yawRate * forwardSpeed : 0.0f;
        float wanted = !flying ? std::clamp(std::atan(sideways / kGravity), -glm::radians(leanAngle), glm::radians(leanAngle)) : 0.0f;
        float kp = !flying ? stability : stability * 0.3f;
        float kd = 1.6f * std::sqrt(kp);
        leanAccel = kp * (wanted - lean) - kd * leanRate;
    }
    if (!flying) {
        if (centred) yawAccel = -headingHold * yawRate;
        // The front wheel stays on the ground: with the rear wheel down and the front up, the
        // nose is brought back down to the ground under the rear wheel.
        if (rearDown && !frontDown) {
            Vec3 n = toRp(rearRay.m_contactNormalWS);
            Vec3 flat = glm::length(Vec3(fwd.x, 0.0f, fwd.z)) > 1e-3f ? glm::normalize(Vec3(fwd.x, 0.0f, fwd.z)) : kForward;
            float groundPitch = std::atan2(-glm::dot(n, flat), std::max(glm::dot(n, kUp), 1e-3f));
            float lifted = pitch - groundPitch;
            if (lifted > 0.02f) pitchAccel = -30.0f * lifted - 6.0f * pitchRate;
        }
    } else {
        // In the air the bike levels itself for the landing, a little nose up; throttle
        // tips the nose down toward a downslope, brake lifts it.
        float wantedPitch = glm::radians(5.0f) - throttle * glm::radians(12.0f);
        pitchAccel = 2.0f * airControl * (wantedPitch - pitch) - 2.5f * pitchRate;
        yawAccel = steering * airControl * 0.7f - 1.0f * yawRate;
    }
    Vec3 dw = (fwd * -leanAccel + right * -pitchAccel + kUp * yawAccel) * dt;
    if (glm::length(dw) > 0.0f) body->setAngularVelocity(toBt(w + dw));

    // Lying on its side or roof: back on its wheels after a while.
    if (glm::dot(up, kUp) < kLyingUp) {
        lyingTime += dt;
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
