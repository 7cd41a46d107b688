#pragma once
// The built-in rider behind the automation's "autopilot on": rides the level's chosen bike
// (`FreeModeGameManager::instance->Loader`) as a player would, only through the drive
// controls: it surveys the course once the countdown runs, collects scoring objects on its
// way until the score holder will meet the level's target with a margin, then rides to the
// end point, keeping off crash zones, obstacles and edges. It backs out when stuck, waits
// for a fallen bike to right itself, and backs up for a run-up when a jump lies too close.
//
// Its keyboard mode ("autopilot keyboard [DELAY] [RATE]") is limited like a player on keys or
// touch buttons: throttle, brake and steer each all or nothing (the bike eases the steering in
// as it does for keys), a decision at most RATE times a second (default 5), each on what it
// saw DELAY seconds before (default 0.25). Otherwise it plans as the full rider does.
//
// It lives on a persistent object of its own while switched on, so it carries on through
// the results screen into the next level; until a level's countdown runs it does nothing.
// It rides on the physics step, so a ride does not depend on the frame rate.
#include <memory>
#include <string>

#include "engine/engine.h"

class FreeModeGameManager;

class Autopilot : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<Autopilot>& c);
    Autopilot();
    ~Autopilot() override;

    static void switchOn(bool keyboard = false, float reaction = 0.25f, float decisionRate = 5.0f);
    static void switchOff();
    static Autopilot* current();

    // What the rider is doing. Riding follows the route; RunUp backs up for a jump it would
    // take slow or crooked; Reversing backs out after getting stuck; Fallen waits for the bike
    // to right itself; Holding stops where no route leads on; Finishing brakes past the end.
    enum class Phase { Waiting, Riding, RunUp, Reversing, Fallen, Holding, Finishing };

    // State, for tools and tests.
    std::string phase = "waiting";  // the phase's name: waiting, riding, runup, reversing, ...
    int goal = 0;                   // points wanted before heading for the end point
    int plannedPoints = 0;          // points of the pickups on the current route
    int reversals = 0;              // times it backed out or backed up
    bool keyboard = false;          // limited to what a player on keys has
    float reaction = 0.25f;         // s between what the keyboard rider sees and its decision
    float decisionRate = 5.0f;      // the keyboard rider's decisions a second
    bool trace = false;             // a line of its reckoning to standard error every half second

    float decisionSeconds() const;

    void FixedUpdate() override;
    void OnDisable() override;

    struct Ride;

private:
    void enter(Phase p);
    void startOver(FreeModeGameManager* m);
    Phase phase_ = Phase::Waiting;
    std::unique_ptr<Ride> ride_;
};
