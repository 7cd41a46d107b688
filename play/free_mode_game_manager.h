#pragma once
#include <vector>

#include "core/attempt_outcome.h"
#include "core/score_event.h"
#include "engine/engine.h"
#include "engine/ui.h"

// The manager of a level scene ("Level1" … "Level15"): shows the chosen bike, picks the intro
// or the main camera, holds the game still under the objective dialog, counts the level time
// down, shows the score, and ends the attempt by writing the outcome keys and loading
// "Game Over". Other level components reach it through `instance`; the score holders tell it
// of their rewards through the score event (core/score_event.h): it shows the burst effects
// and plays the score sound.
class FreeModeGameManager : public rp::Component, public score::Listener {
public:
    static void Reflect(rp::ClassBuilder<FreeModeGameManager>& c);
    // Empty once the level scene that held it is gone.
    static rp::Ref<FreeModeGameManager> instance;

    std::vector<rp::Ref<rp::GameObject>> CarsList;  // entry (vehicle number − 1) is vehicle n
    rp::Ref<rp::GameObject> Loader;                 // the chosen bike; child 0 arrow, child 1 finish view
    int levelpref = 0;
    rp::Ref<rp::GameObject> maincamera;
    rp::Ref<rp::GameObject> animcamera;
    rp::Ref<rp::GameObject> objectivedialoge;
    rp::Ref<rp::GameObject> skip;
    rp::Ref<rp::GameObject> controls;
    rp::Ref<rp::GameObject> pauseMenu;
    rp::Ref<rp::GameObject> Loading;
    rp::Ref<rp::ProgressBar> loadingbar;
    bool check = false;
    float mytime = 0.0f;
    float totalTime = 0.0f;
    rp::Ref<rp::Text> timeRemaning;
    rp::Ref<rp::Text> scoreshow;
    rp::Ref<rp::Text> totalpoints;
    int scoress = 0;
    rp::Ref<rp::GameObject> FinalPoint;
    std::vector<rp::Ref<rp::GameObject>> Particles;
    rp::AudioClipRef sound;
    rp::AudioClipRef click;
    int cameraPosition = 0;
    rp::Ref<rp::GameObject> CameraTarget;

    void Awake() override;
    void Start() override;
    void Update() override;

    void objectiveok();
    void SkipIntro();
    void switchCameraFunction();
    void pauseFunction();
    void resumeFunction();
    void restart();
    void Menu();
    void LevelComplete();
    void TimeOver();
    void TimeCalcultion();
    void playClickSound();

    rp::Sequence Wait();
    rp::Sequence waitformenu();

    // score::Listener: the burst effects of `Particles` and the score sound.
    void burstAt(int burst, rp::Vec3 at) override;
    void burstOver(int burst) override;
    void scoreSound() override;

    // Why an attempt ended, with this attempt's score and the level's target.
    outcome::Why why(const char* reason) const;

private:
    rp::GameObject* burst(int index) const;  // the burst effect `index` of Particles, if any
    const char* goKey_ = nullptr;  // the throttle key that said GO over an intro, while held
    float goHeld_ = 0.0f;          // how long it has been held since
};
