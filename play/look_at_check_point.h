#pragma once
#include "engine/engine.h"

// On the player's bike: keeps the guide arrow aimed at the level's end point, and decides the
// arrival: too low a score is a crash, enough score plays the finish view for 2 seconds and
// completes the level. A "GameOver" zone is a crash whatever the score: into the water where
// the zone splashes (a SplashZone), a fall onto dry ground where it does not.
class LookAtCheckPoint : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<LookAtCheckPoint>& c);

    float lerpSpeed = 100.0f;  // degrees per second of the finish view's spin
    bool isGameCompleted = false;

    void Update() override;
    void OnTriggerEnter(rp::GameObject& other) override;
    rp::Sequence waitforlevelComplete();

private:
    // Ends the attempt as a crash, for the reason given (reason::...), once.
    void Crash(const char* why);
    bool crashed_ = false;
};
