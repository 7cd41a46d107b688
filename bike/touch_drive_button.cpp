/*
 * Pointer events on the button's object call Press and Release, which keep one list of held
 * buttons shared by all instances. total() sums that list by axis, and combined() adds the sum to
 * the device input. The list holds raw pointers, so a button has to leave it on release, on
 * disable and on destruction.
 */
#include "bike/touch_drive_button.h"

#include <algorithm>
#include <vector>

#include "engine/ui.h"

namespace rp {

namespace {
// The buttons held now, in the order they were pressed.
std::vector<TouchDriveButton*>& heldButtons() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<TouchDriveButton*> held;
    return held;
}
}  // namespace

void TouchDriveButton::Reflect(ClassBuilder<TouchDriveButton>& c) {
    c.field("axis", &TouchDriveButton::axis)
        .field("value", &TouchDriveButton::value)
        .state("held", &TouchDriveButton::held)
        .method("Press", &TouchDriveButton::Press)
        .method("Release", &TouchDriveButton::Release);
}
RP_COMPONENT(TouchDriveButton)

TouchDriveButton::~TouchDriveButton() { std::erase(heldButtons(), this); }

void TouchDriveButton::Start() {
    auto* trigger = go().GetComponent<EventTrigger>();
    if (!trigger) trigger = go().AddComponent<EventTrigger>();
    Ref<TouchDriveButton> self(this);
    // The handler holds a Ref and tests it, so an event that comes after the component is gone
    // does nothing.
    trigger->add(EventTrigger::Type::PointerDown, [self](const PointerEvent&) {
        if (self) self->Press();
    });
    trigger->add(EventTrigger::Type::PointerUp, [self](const PointerEvent&) {
        if (self) self->Release();
    });
}

void TouchDriveButton::Press() {
    // Without the held test a second press would list the button twice and count its value double.
    if (held || !isActiveAndEnabled()) return;
    held = true;
    heldButtons().push_back(this);
}

// Does no harm on a button that is not held: the erase finds nothing.
void TouchDriveButton::Release() {
    held = false;
    std::erase(heldButtons(), this);
}

void TouchDriveButton::OnDisable() { Release(); }

Input::DriveInput TouchDriveButton::total() {
    Input::DriveInput d;
    for (TouchDriveButton* b : heldButtons()) {
        if (b->axis == "throttle") d.throttle += b->value;
        else if (b->axis == "steer") d.steer += b->value;
    }
    // Two held buttons of value 1 still give 1, while 1 and -1 cancel to 0.
    d.throttle = std::clamp(d.throttle, -1.0f, 1.0f);
    d.steer = std::clamp(d.steer, -1.0f, 1.0f);
    return d;
}

Input::DriveInput TouchDriveButton::combined() {
    Input::DriveInput d = Input::drive();
    if (Input::blocked()) return d;  // an ad covers the screen: no touch either
    Input::DriveInput t = total();
    // A finger on a steering button steers all or nothing, like a key.
    if (t.steer != 0.0f && d.steer == 0.0f) d.digitalSteer = true;
    d.throttle = std::clamp(d.throttle + t.throttle, -1.0f, 1.0f);
    d.steer = std::clamp(d.steer + t.steer, -1.0f, 1.0f);
    return d;
}

}  // namespace rp
