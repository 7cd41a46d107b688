#include "play/rotatecamera.h"

void rotatecamera::Reflect(rp::ClassBuilder<rotatecamera>& c) {
    c.field("target", &rotatecamera::target).field("speedMod", &rotatecamera::speedMod);
}
RP_COMPONENT(rotatecamera)

void rotatecamera::Start() {
    // The pivot is taken once: a target that moves later is not followed.
    if (target) point = target->position();
    go().lookAt(point, rp::kUp);
}

void rotatecamera::Update() { go().rotateAround(point, rp::kUp, 20.0f * rp::Time::deltaTime() * speedMod); }
