#include "bike/bike_follow_camera.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/physics.h"

namespace rp {

namespace {

constexpr int kViews = 3;
constexpr float kMinLook = 2.0f, kMaxLook = 9.0f;  // m ahead of the bike the chase views look
constexpr float kTravelSpeed = 3.0f;               // m/s: slower than this the heading counts

float flatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

Vec3 camera::clearPlace(Vec3 from, Vec3 to, float radius, float floor) {
    to.y = std::max(to.y, floor + radius);
    if (glm::length(to - from) < 1e-3f) return to;
    // Only what stands still and is solid: a bike, a ball or a crate rolling past the lens is
    // not worth a jump of the camera, and a trigger is not there to be seen.
    std::optional<float> hit = Physics::SphereCastFixed(from, to, radius);
    if (!hit) return to;
    Vec3 p = from + (to - from) * *hit;
    p.y = std::max(p.y, floor + radius);
    return p;
}

void BikeFollowCamera::Reflect(ClassBuilder<BikeFollowCamera>& c) {
    c.field("targetComponent", &BikeFollowCamera::targetComponent)
        .field("targetField", &BikeFollowCamera::targetField)
        .field("target", &BikeFollowCamera::target)
        .field("distance", &BikeFollowCamera::distance)
        .field("height", &BikeFollowCamera::height)
        .field("nearDistance", &BikeFollowCamera::nearDistance)
        .field("nearHeight", &BikeFollowCamera::nearHeight)
        .field("onboardHeight", &BikeFollowCamera::onboardHeight)
        .field("onboardAhead", &BikeFollowCamera::onboardAhead)
        .field("slideLook", &BikeFollowCamera::slideLook)
        .field("lookHeight", &BikeFollowCamera::lookHeight)
        .field("lookAhead", &BikeFollowCamera::lookAhead)
        .field("headingDamping", &BikeFollowCamera::headingDamping)
        .field("heightDamping", &BikeFollowCamera::heightDamping)
        .field("radius", &BikeFollowCamera::radius)
        .field("floor", &BikeFollowCamera::floor)
        .field("view", &BikeFollowCamera::view)
        .method("ReadTarget", &BikeFollowCamera::ReadTarget)
        .method("NextView", &BikeFollowCamera::NextView)
        .method("Snap", &BikeFollowCamera::Snap);
}
RP_COMPONENT(BikeFollowCamera)

void BikeFollowCamera::ReadTarget() {
    if (targetComponent.empty() || targetField.empty()) return;
    Component* holder = Engine::current().findComponentByClass(targetComponent);
    if (!holder) return;
    const ClassInfo* info = holder->classInfo();
    const FieldInfo* f = info ? info->findField(targetField) : nullptr;
    if (!f || (f->type->kind != FieldKind::Object && f->type->kind != FieldKind::Component)) {
        log::line(fmt::format("BikeFollowCamera: {} has no object field '{}'", targetComponent, targetField));
        return;
    }
    void* field = f->access(f->isStatic ? nullptr : info->self(holder));
    void* value = f->type->read(field);
    if (!value) return;
    if (f->type->kind == FieldKind::Object)
        target = static_cast<GameObject*>(value);
    else
        target = static_cast<Component*>(value)->gameObject();
    placed_ = false;
}

void BikeFollowCamera::NextView() {
    view = (std::clamp(view, 0, kViews - 1) + 1) % kViews;
    placed_ = false;  // a new view starts where it belongs, not swinging in from the last
}

void BikeFollowCamera::Snap() { placed_ = false; }

void BikeFollowCamera::Start() {
    if (!target) ReadTarget();
}

void BikeFollowCamera::LateUpdate() {
    if (!lateTried_) {
        lateTried_ = true;
        if (!target) ReadTarget();
    }
    GameObject* t = target.get();
    if (!t) return;
    const float dt = Time::deltaTime();
    const Vec3 base = t->position();
    Vec3 fwd = t->forward();
    Vec3 vel(0.0f);
    // As the bike is drawn: the look ahead then glides with it instead of jumping at each step.
    if (auto* rb = t->GetComponent<Rigidbody>()) vel = rb->shownVelocity();

    // The bike's heading, drawn toward its direction of travel by half the angle between
    // them and no more than `slideLook` degrees, so a slide does not swing the view round to
    // the bike's side; the heading alone when slow or rolling back (a bike pointing straight
    // up or down has none: keep the last).
    Vec3 flatFwd(fwd.x, 0.0f, fwd.z), flatVel(vel.x, 0.0f, vel.z);
    Vec3 travel = flatLength(flatFwd) > 1e-3f ? flatFwd / flatLength(flatFwd) : Vec3(0.0f);
    float wanted = flatLength(travel) > 1e-3f ? glm::degrees(std::atan2(travel.x, travel.z)) : heading_;
    if (flatLength(travel) > 1e-3f && flatLength(flatVel) > kTravelSpeed && glm::dot(flatVel, travel) > 0.0f) {
        float moving = glm::degrees(std::atan2(flatVel.x, flatVel.z));
        wanted += std::clamp(0.5f * std::remainder(moving - wanted, 360.0f), -slideLook, slideLook);
        float w = glm::radians(wanted);
        travel = Vec3(std::sin(w), 0.0f, std::cos(w));
    }
    if (!placed_) {
        heading_ = wanted;
        baseY_ = base.y;
    } else {
        heading_ += std::remainder(wanted - heading_, 360.0f) * (1.0f - std::exp(-headingDamping * dt));
        baseY_ += (base.y - baseY_) * (1.0f - std::exp(-heightDamping * dt));
    }
    placed_ = true;

    if (view == 2) {
        // Onboard: at the height of the rider's eyes, just ahead of the helmet's visor and
        // over the screen, so nothing of the bike's own body is in view.
        Vec3 eye = base + t->up() * onboardHeight + fwd * onboardAhead;
        go().setPosition(eye);
        go().lookAt(eye + fwd * 10.0f + Vec3(0.0f, -0.4f, 0.0f));
        return;
    }
    const float behind = view == 1 ? nearDistance : distance;
    const float above = view == 1 ? nearHeight : height;
    float h = glm::radians(heading_);
    Vec3 back(std::sin(h), 0.0f, std::cos(h));
    Vec3 desired(base.x, baseY_ + above, base.z);
    desired -= back * behind;
    // Looked at a little ahead: along the travel itself (not the camera's lagging heading),
    // so a bend opens up before the bike is round it, and with the fall of a jump.
    float speed = glm::length(vel);
    float ahead = std::clamp(speed * lookAhead, kMinLook, kMaxLook);
    float drop = speed > 1.0f ? std::clamp(vel.y * ahead / speed, -3.0f, 1.5f) : 0.0f;
    Vec3 aim = base + Vec3(0.0f, lookHeight + drop, 0.0f) + travel * ahead;
    Vec3 pivot = base + Vec3(0.0f, lookHeight + 0.3f, 0.0f);
    Vec3 p = camera::clearPlace(pivot, desired, radius, floor);
    go().setPosition(p);
    go().lookAt(aim);
}

}  // namespace rp
