#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

class SmoothFollowCSharp;

// One level of the "Game Play" scene. Its end point's parent is the level group that holds
// all of the level's objects.
struct LevelInfo {
    std::string levelno;
    rp::Ref<rp::GameObject> startPoint;
    std::vector<rp::Ref<rp::GameObject>> checkPoints;
    rp::Ref<rp::GameObject> EndPoint;
    float levelTime = 0.0f;
    int levelscore = 0;
};

// The level manager of "Game Play", where every level lives in one scene: shows the chosen
// level and vehicle, counts the level time down, cycles three camera views and ends the
// level as completed, timed out or skipped.
class HudCameraScript : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<HudCameraScript>& c);
    static rp::Ref<HudCameraScript> instance;

    std::vector<LevelInfo> levels;
    std::vector<rp::Ref<rp::GameObject>> BicycleList;
    rp::Ref<rp::GameObject> Loader;
    rp::Ref<rp::GameObject> target;
    rp::Ref<rp::GameObject> loaderspawnobj;
    std::vector<rp::Ref<rp::GameObject>> Spawnpoints;
    int levelpref = 0;
    rp::Ref<rp::GameObject> OutSideCamera;
    rp::Ref<SmoothFollowCSharp> smoothFollowScript;
    int cameraPosition = 1;
    float mytime = 0.0f;
    rp::Ref<rp::Text> timeRemaning;
    rp::Ref<rp::Text> scoreshow;
    int scoress = 0;
    rp::Ref<rp::Text> totalpoints;
    rp::Ref<rp::GameObject> pauseMenu;
    rp::Ref<rp::GameObject> Loading;
    rp::Ref<rp::GameObject> skipintrobtn;
    rp::Ref<rp::Toggle> settingtoggle;
    rp::AudioClipRef click;

    void Awake() override;
    void Start() override;
    void Update() override;

    void TimeCalcultion();
    void switchCameraFunction();
    void ResetCar1();
    void PauseButton();
    void pauseFunction();
    void resumeFunction();
    void restart();
    void Menu();
    void skipLevelButtonClick();
    void skipLevelyesButton();
    void skipLevelNoButton();
    void objectiveokbutton();
    void skipintro();
    void SettingTootgle();
    void LevelComplete();
    void TimeOver();
    void playClickSound();

    rp::Sequence Wait();
    rp::Sequence menuWait();

private:
    // The level group of the level being played: the parent of its end point.
    rp::GameObject* levelGroup() const;
    int score() const;
};
