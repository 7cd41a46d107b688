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

    // What the rear tyre rolls on, straight below its axle.
    GameObject* wheels[2] = {bike_->rearWheel.get(), bike_->frontWheel.get()};
    Vec3 contact[2];
    const Surface* under[2] = {nullptr, nullptr};
    bool touching[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        Vec3 axle = wheels[i] ? wheels[i]->position() : go().position();
        contact[i] = axle - up * bike_->wheelRadius;
        if (!bike_->grounded) continue;
        // From just below the bike's own colliders (the wheel guards reach nearly to the road).
        Vec3 from = axle - up * (bike_->wheelRadius - 0.1f);
        if (auto hit = Physics::Raycast(from, -up, 0.45f)) {
            contact[i] = hit->point;
            under[i] = Surface::of(hit->gameObject);
            touching[i] = true;
        }
    }

    // Dust off the rear wheel on sand, more the faster it turns.
    onDust = touching[0] && under[0] && under[0]->dusty() && speed > 2.0f;
    if (onDust) {
        owedDust_ += dustPerSecond * std::min(speed / 20.0f, 1.0f) * dt;
        int n = static_cast<int>(owedDust_);
        if (n > 0) {
            owedDust_ -= static_cast<float>(n);
            ParticleBurst b;
            b.kind = ParticleKind::Dust;
            b.position = contact[0] + up * 0.1f;
            b.velocity = -fwd * std::min(speed, 25.0f) * 0.25f + up * 0.8f;
            b.spread = 0.8f;
            b.count = n;
            b.color = under[0]->dustColor;
            b.size = 0.35f;
            b.floor = contact[0].y;
            Particles::emit(b);
        }
    }

    // Locked or sliding tyres on a hard road leave their marks.
    const float throttle = TouchDriveButton::combined().throttle;
    const float sideways = std::abs(glm::dot(v, right));
    const bool braking = throttle < -0.5f && bike_->speed > 20.0f;
    skidding = false;
    for (int i = 0; i < 2; ++i) {
        bool hard = touching[i] && (!under[i] || under[i]->marks());
        bool slides = hard && (braking || sideways > 2.0f);
        if (slides) {
            skidding = true;
            float strength = std::clamp(0.5f + 0.1f * sideways + (braking ? 0.3f : 0.0f), 0.0f, 1.0f);
            SkidMarks::extend(strips_[i], contact[i], right, tyreWidth, strength);
        } else {
            SkidMarks::lift(strips_[i]);
        }
    }

    // On its side and still going: steel grinding on the road.
    if (bike_->lyingTime > 0.0f && speed > 3.0f) {
        owedSparks_ += sparksPerSecond * std::min(speed / 15.0f, 1.0f) * dt;
        int n = static_cast<int>(owedSparks_);
        if (n > 0) {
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
    } else {
        owedSparks_ = 0.0f;
    }
}

}  // namespace rp
