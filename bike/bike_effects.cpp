#include "bike/bike_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/particles.h"
#include "bike/surface.h"
#include "engine/physics.h"
#include "bike/bike_controller.h"
#include "bike/touch_drive_button.h"

namespace rp {
namespace {
int gNextStrip = 1;
}

void BikeEffects::Reflect(ClassBuilder<BikeEffects>& c) {
    c.field("dustPerSecond", &BikeEffects::dustPerSecond)
        .field("sparksPerSecond", &BikeEffects::sparksPerSecond)
        .field("tyreWidth", &BikeEffects::tyreWidth)
        .field("widening", &BikeEffects::widening)
        .state("onDust", &BikeEffects::onDust)
        .state("skidding", &BikeEffects::skidding)
        .state("fieldOfView", &BikeEffects::fieldOfView);
}
RP_COMPONENT(BikeEffects)

void BikeEffects::Start() {
    bike_ = go().GetComponent<BikeController>();
    body_ = go().GetComponent<Rigidbody>();
    strips_[0] = gNextStrip++;
    strips_[1] = gNextStrip++;
}

void BikeEffects::OnDisable() {
    for (int s : strips_) SkidMarks::lift(s);
    // The view goes back to what it was when the bike is put away.
    if (camera_ && camera_->fieldOfView == fieldOfView) camera_->fieldOfView = baseFov_;
    camera_ = nullptr;
}

void BikeEffects::widen(float share) {
    Camera* cam = Camera::main();
    if (cam != camera_ || (cam && cam->fieldOfView != fieldOfView)) {
        // A new camera, or its view was set by someone else since: that is the view to widen.
        if (camera_ && camera_->fieldOfView == fieldOfView) camera_->fieldOfView = baseFov_;
        camera_ = cam;
        baseFov_ = cam ? cam->fieldOfView : 0.0f;
    }
    if (!camera_) return;
    fieldOfView = baseFov_ * (1.0f + widening * share * share);
    camera_->fieldOfView = fieldOfView;
}

// What each tyre rolls on (rear, front), straight below its axle.
struct BikeEffects::Ground {
    Vec3 contact[2];
    const Surface* under[2] = {nullptr, nullptr};
    bool touching[2] = {false, false};
};

void BikeEffects::LateUpdate() {
    if (!bike_) return;
    const float dt = Time::deltaTime();
    const float share = std::clamp(std::abs(bike_->speed) / std::max(bike_->topSpeed, 1.0f), 0.0f, 1.0f);
    widen(share);
    if (dt <= 0.0f) return;  // paused
    // How fast it goes from the bike's own reckoning; which way from its body (sliding).
    const Vec3 v = body_ ? body_->velocity() : go().forward() * (bike_->speed / 3.6f);
    const float speed = std::abs(bike_->speed) / 3.6f;
    const Vec3 up = go().up(), fwd = go().forward(), right = go().right();

    const Ground ground = feelGround(up);
    raiseDust(ground, speed, up, fwd, dt);
    markSkids(ground, v, right);
    grindSparks(v, speed, dt);
}

BikeEffects::Ground BikeEffects::feelGround(Vec3 up) const {
    GameObject* wheels[2] = {bike_->rearWheel.get(), bike_->frontWheel.get()};
    Ground g;
    for (int i = 0; i < 2; ++i) {
        Vec3 axle = wheels[i] ? wheels[i]->position() : go().position();
        g.contact[i] = axle - up * bike_->wheelRadius;
        if (!bike_->grounded) continue;
        // From just below the bike's own colliders (the wheel guards reach nearly to the road).
        Vec3 from = axle - up * (bike_->wheelRadius - 0.1f);
        if (auto hit = Physics::Raycast(from, -up, 0.45f)) {
            g.contact[i] = hit->point;
            g.under[i] = Surface::of(hit->gameObject);
            g.touching[i] = true;
        }
    }
    return g;
}

// Dust off the rear wheel on sand, more the faster it turns.
void BikeEffects::raiseDust(const Ground& g, float speed, Vec3 up, Vec3 fwd, float dt) {
    onDust = g.touching[0] && g.under[0] && g.under[0]->dusty() && speed > 2.0f;
    if (!onDust) return;
    owedDust_ += dustPerSecond * std::min(speed / 20.0f, 1.0f) * dt;
    int n = static_cast<int>(owedDust_);
    if (n <= 0) return;
    owedDust_ -= static_cast<float>(n);
    ParticleBurst b;
    b.kind = ParticleKind::Dust;
    b.position = g.contact[0] + up * 0.1f;
    b.velocity = -fwd * std::min(speed, 25.0f) * 0.25f + up * 0.8f;
    b.spread = 0.8f;
    b.count = n;
    b.color = g.under[0]->dustColor;
    b.size = 0.35f;
    b.floor = g.contact[0].y;
    Particles::emit(b);
}

// Locked or sliding tyres on a hard road leave their marks.
void BikeEffects::markSkids(const Ground& g, Vec3 v, Vec3 right) {
    const float throttle = TouchDriveButton::combined().throttle;
    const float sideways = std::abs(glm::dot(v, right));
    const bool braking = throttle < -0.5f && bike_->speed > 20.0f;
    skidding = false;
    for (int i = 0; i < 2; ++i) {
        bool hard = g.touching[i] && (!g.under[i] || g.under[i]->marks());
        bool slides = hard && (braking || sideways > 2.0f);
        if (slides) {
            skidding = true;
            float strength = std::clamp(0.5f + 0.1f * sideways + (braking ? 0.3f : 0.0f), 0.0f, 1.0f);
            SkidMarks::extend(strips_[i], g.contact[i], right, tyreWidth, strength);
        } else {
            SkidMarks::lift(strips_[i]);
        }
    }
}

// On its side and still going: steel grinding on the road.
void BikeEffects::grindSparks(Vec3 v, float speed, float dt) {
    if (!(bike_->lyingTime > 0.0f && speed > 3.0f)) {
        owedSparks_ = 0.0f;
        return;
    }
    owedSparks_ += sparksPerSecond * std::min(speed / 15.0f, 1.0f) * dt;
    int n = static_cast<int>(owedSparks_);
    if (n <= 0) return;
    owedSparks_ -= static_cast<float>(n);
    ParticleBurst b;
    b.kind = ParticleKind::Spark;
    b.position = go().position() + Vec3(0.0f, 0.15f, 0.0f);
    b.velocity = -v * 0.3f + Vec3(0.0f, 1.5f, 0.0f);
    b.spread = 2.5f;
    b.count = n;
    b.color = Vec4(1.0f, 0.75f, 0.3f, 1.0f);
    b.size = 0.06f;
    b.floor = go().position().y;
    Particles::emit(b);
}

}  // namespace rp
