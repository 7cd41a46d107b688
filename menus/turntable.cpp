/*
 * Turns its object by frame time, so 20 degrees a second makes a full turn in 18 seconds at any
 * frame rate.
 */
#include "menus/turntable.h"

void Turntable::Reflect(rp::ClassBuilder<Turntable>& c) {
    c.field("degreesPerSecond", &Turntable::degreesPerSecond);
}
RP_COMPONENT(Turntable)

void Turntable::Update() { go().rotateLocal(rp::kUp, degreesPerSecond * rp::Time::deltaTime()); }
