/*
 * Moves its object along a polyline at constant speed and keeps it facing a focus point. Enabling
 * rewinds the distance and places the object at once; each Update then adds speed times frame
 * time, and place() turns that running total into a position.
 */
#include "play/camera_flight.h"

#include <cmath>

void CameraFlight::Reflect(rp::ClassBuilder<CameraFlight>& c) {
    c.field("points", &CameraFlight::points)
        .field("focus", &CameraFlight::focus)
        .field("speed", &CameraFlight::speed)
        .state("travelled", &CameraFlight::travelled);
}
RP_COMPONENT(CameraFlight)

void CameraFlight::OnEnable() {
    travelled = 0.0f;
    place();
}

void CameraFlight::Update() {
    travelled += speed * rp::Time::deltaTime();
    place();
}

void CameraFlight::place() {
    if (points.empty()) return;
    float length = 0.0f;
    for (size_t k = 1; k < points.size(); ++k) length += glm::length(points[k] - points[k - 1]);
    if (length <= 0.0f) {
        go().setPosition(points[0]);
    } else {
        // On a 10 m path, 23 m travelled gives 3. With a negative speed, -3 stays -3 after fmod
        // and is lifted to 7, so the flight runs backwards from the end.
        float along = std::fmod(travelled, length);
        if (along < 0.0f) along += length;
        for (size_t k = 1; k < points.size(); ++k) {
            float segment = glm::length(points[k] - points[k - 1]);
            if (along <= segment || k + 1 == points.size()) {
                float t = segment > 0.0f ? std::fmin(along / segment, 1.0f) : 0.0f;
                go().setPosition(points[k - 1] + (points[k] - points[k - 1]) * t);
                break;
            }
            along -= segment;
        }
    }
    // At the focus itself there is no direction to look in, so the rotation is left alone.
    if (glm::length(focus - go().position()) > 1e-3f) go().lookAt(focus, rp::kUp);
}
