#pragma once
#include <string>

#include "engine/engine.h"

// The end point of a level in the "Game Play" scene: the first time the rider's vehicle
// enters its trigger it raises `onLevelComplete` (bound in the scene to the manager's
// LevelComplete).
class LevelFinishTrigger : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<LevelFinishTrigger>& c);

    std::string vehicleTag = "Player";  // empty: any object finishes the level
    rp::EventList onLevelComplete;

    void OnTriggerEnter(rp::GameObject& other) override;

private:
    bool fired = false;
};
