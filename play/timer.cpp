/*
 * Takes 1 off remaningTime about once a second and stores it, so the next Start resumes from
 * there. At zero or below, Update raises triger, which blocks further steps.
 */
#include "play/timer.h"

#include <fmt/format.h>

#include "core/keys.h"
#include "engine/log.h"
#include "engine/prefs.h"

void Timer::Reflect(rp::ClassBuilder<Timer>& c) {
    c.field("remaningTime", &Timer::remaningTime)
        .state("triger", &Timer::triger)
        .state("trigerTimer", &Timer::trigerTimer)
        .state("delay", &Timer::delay)
        .state("nextUsage", &Timer::nextUsage)
        .method("showCounter", &Timer::showCounter);
}
RP_COMPONENT(Timer)

void Timer::Start() {
    triger = false;
    delay = 1.0f;
    trigerTimer = 600.0f;
    remaningTime = rp::PlayerPrefs::GetFloat(keys::RemaningTime);
}

void Timer::Update() {
    // The refill to trigerTimer stays in memory; the store keeps the last counted value.
    if (remaningTime <= 0.0f) {
        triger = true;
        remaningTime = trigerTimer;
    }
    float clock = rp::Time::time();
    if (clock > nextUsage && !triger) {
        // Timed from now, so a late frame delays later steps.
        nextUsage = clock + delay;
        remaningTime -= 1.0f;
        rp::PlayerPrefs::SetFloat(keys::RemaningTime, remaningTime);
    }
}

void Timer::showCounter() { rp::log::line(fmt::format("Current Timer = {}", nextUsage)); }
