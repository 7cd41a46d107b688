#pragma once
#include <vector>

#include "engine/engine.h"

// The intro flight of the first levels: the object glides along `points` at `speed` metres
// per second of game-speed time, looking at `focus`, and loops back to the start so a player
// who waits before skipping keeps seeing the course.
class CameraFlight : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<CameraFlight>& c);

    std::vector<rp::Vec3> points;
    rp::Vec3 focus{0.0f};
    float speed = 12.0f;
    float travelled = 0.0f;  // metres along the path

    void OnEnable() override;
    void Update() override;

private:
    void place();
};
