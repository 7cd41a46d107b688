#include "play/lerpcamera.h"

#include <algorithm>

void lerpcamera::Reflect(rp::ClassBuilder<lerpcamera>& c) {
    c.field("from", &lerpcamera::from).field("to", &lerpcamera::to).field("speed", &lerpcamera::speed);
}
RP_COMPONENT(lerpcamera)

namespace {
rp::Quat nlerp(rp::Quat a, rp::Quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;  // the short way round
    return glm::normalize(a * (1.0f - t) + b * t);
}
}  // namespace

void lerpcamera::Update() {
    if (!from || !to) return;
    // The fraction runs on the game clock since start-up, so a scene entered late starts at the end.
    float t = std::clamp(rp::Time::time() * speed, 0.0f, 1.0f);
    go().setRotation(nlerp(from->rotation(), to->rotation(), t));
}
