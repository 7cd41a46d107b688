/*
 * Orbits the object about a target while a drag lasts. Start takes yaw and pitch from the object's
 * present rotation and subscribes to drag events, which only switch isDrag; Update reads the mouse
 * axes while that is set. The angles give a goal rotation and position, and the object eases
 * toward both.
 */
#include "play/mouse_orbit_script.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"

void MouseOrbitScript::Reflect(rp::ClassBuilder<MouseOrbitScript>& c) {
    c.field("target", &MouseOrbitScript::target)
        .field("distance", &MouseOrbitScript::distance)
        .field("lerpSpeed", &MouseOrbitScript::lerpSpeed)
        .field("xSpeed", &MouseOrbitScript::xSpeed)
        .field("ySpeed", &MouseOrbitScript::ySpeed)
        .field("yMinLimit", &MouseOrbitScript::yMinLimit)
        .field("yMaxLimit", &MouseOrbitScript::yMaxLimit)
        .field("isDrag", &MouseOrbitScript::isDrag)
        .state("x", &MouseOrbitScript::x)
        .state("y", &MouseOrbitScript::y);
}
RP_COMPONENT(MouseOrbitScript)

void MouseOrbitScript::Start() {
    rp::Vec3 angles = go().eulerAngles();
    x = angles.y;
    y = angles.x;
    if (auto* trigger = rp::Engine::current().findComponent<rp::EventTrigger>()) {
        // The trigger may outlive this camera: reach it only through a weak reference.
        rp::Ref<MouseOrbitScript> self = this;
        trigger->add(rp::EventTrigger::Type::Drag, [self](const rp::PointerEvent& e) {
            if (self) self->OnPointerDrag(e);
        });
        trigger->add(rp::EventTrigger::Type::EndDrag, [self](const rp::PointerEvent& e) {
            if (self) self->OnEndDrag(e);
        });
    }
    if (auto* body = go().GetComponent<rp::Rigidbody>()) body->freezeRotation = true;
    rp::Time::setTimeScale(1.0f);
}

void MouseOrbitScript::Update() {
    if (isDrag) {
        // Degrees per update, not scaled by deltaTime: an axis value of 1 at the default xSpeed of
        // 250 adds 5.
        x += rp::Input::GetAxis("Mouse X") * xSpeed * 0.02f;
        y -= rp::Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
    }
    // The clamped pitch is stored back, so dragging on past a limit builds up no excess to undo.
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    rotation = rp::eulerDegrees(rp::Vec3(y, x, 0.0f));
    if (!target) return;
    position = rotation * rp::Vec3(0.0f, 0.0f, -distance) + target->position();

    // At lerpSpeed 15 a 0.02 s frame covers 0.3 of the remaining way; the upper clamp stops a long
    // frame overshooting the goal.
    float t = std::clamp(lerpSpeed * rp::Time::deltaTime(), 0.0f, 1.0f);
    rp::Quat from = go().rotation();
    rp::Quat to = rotation;
    // A quaternion and its negative are the same rotation; flipping the sign blends the short way
    // round.
    if (glm::dot(from, to) < 0.0f) to = -to;
    go().setRotation(glm::normalize(from * (1.0f - t) + to * t));
    go().setPosition(go().position() + (position - go().position()) * t);
}

void MouseOrbitScript::OnPointerDrag(const rp::PointerEvent&) {
    rp::log::line("Drag");
    isDrag = true;
}

void MouseOrbitScript::OnEndDrag(const rp::PointerEvent&) { isDrag = false; }

float MouseOrbitScript::ClampAngle(float angle, float min, float max) {
    // Takes off one turn at most: 370 becomes 10, but 800 becomes 440 and then meets the max
    // limit.
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    // Not std::clamp: limits set the wrong way round in a scene must not be undefined.
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}
