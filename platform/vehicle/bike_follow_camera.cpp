/*
 * Keeps its own object trailing a target in LateUpdate. The heading is smoothed first, then the
 * position is smoothed toward the point that heading gives, so the two lags add up. ReadTarget
 * finds the target by reflection and clears placed_, which makes the next LateUpdate jump into
 * place instead of gliding there.
 */
#include "platform/vehicle/bike_follow_camera.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/log.h"

namespace rp {

void BikeFollowCamera::Reflect(ClassBuilder<BikeFollowCamera>& c) {
    c.field("targetComponent", &BikeFollowCamera::targetComponent)
        .field("targetField", &BikeFollowCamera::targetField)
        .field("target", &BikeFollowCamera::target)
        .field("distance", &BikeFollowCamera::distance)
        .field("height", &BikeFollowCamera::height)
        .field("lookHeight", &BikeFollowCamera::lookHeight)
        .field("positionDamping", &BikeFollowCamera::positionDamping)
        .field("headingDamping", &BikeFollowCamera::headingDamping)
        .method("ReadTarget", &BikeFollowCamera::ReadTarget);
}
RP_COMPONENT(BikeFollowCamera)

void BikeFollowCamera::ReadTarget() {
    if (targetComponent.empty() || targetField.empty()) return;
    Component* holder = Engine::current().findComponentByClass(targetComponent);
    if (!holder) return;
    const ClassInfo* info = holder->classInfo();
    const FieldInfo* f = info ? info->findField(targetField) : nullptr;
    // The value is read as a bare void*, so the kind must be known before the casts below.
    if (!f || (f->type->kind != FieldKind::Object && f->type->kind != FieldKind::Component)) {
        log::line(fmt::format("BikeFollowCamera: {} has no object field '{}'", targetComponent, targetField));
        return;
    }
    void* field = f->access(f->isStatic ? nullptr : info->self(holder));
    void* value = f->type->read(field);
    // An empty field leaves the former target and the smoothing untouched.
    if (!value) return;
    if (f->type->kind == FieldKind::Object)
        target = static_cast<GameObject*>(value);
    else
        target = static_cast<Component*>(value)->gameObject();
    placed_ = false;
}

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
    Vec3 f = t->forward();
    f.y = 0.0f;
    // A bike pointing straight up or down has no heading: keep the last one.
    float wanted = glm::length(f) > 1e-3f ? glm::degrees(std::atan2(f.x, f.z)) : heading_;
    float dt = Time::deltaTime();
    if (!placed_) {
        heading_ = wanted;
    } else {
        // Takes the shorter way round: from 170 to -170 degrees the difference of -340 becomes 20.
        float diff = std::remainder(wanted - heading_, 360.0f);
        // The exponential makes smoothing independent of frame rate: at damping 3, a 0.02 s step
        // closes about 6% of the gap, as do two of 0.01 s.
        heading_ += diff * (1.0f - std::exp(-headingDamping * dt));
    }
    float h = glm::radians(heading_);
    Vec3 behind(std::sin(h), 0.0f, std::cos(h));
    Vec3 aim = t->position() + Vec3(0.0f, lookHeight, 0.0f);
    Vec3 desired = t->position() - behind * distance + Vec3(0.0f, height, 0.0f);
    Vec3 p = placed_ ? go().position() + (desired - go().position()) * (1.0f - std::exp(-positionDamping * dt)) : desired;
    placed_ = true;
    go().setPosition(p);
    // Turned after the move, because the direction to the aim point depends on the new position.
    go().lookAt(aim);
}

}  // namespace rp
