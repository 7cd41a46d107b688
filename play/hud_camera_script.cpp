/*
 * Runs the chosen level in a scene that holds them all. Start turns the stored vehicle and level
 * numbers into a bike, a spawn point and a time limit; Update then shows the score, keeps this
 * object at the bike's position and counts the time down. Completing, running out of time and
 * skipping each store an outcome before loading the game over scene. The buttons share the global
 * time scale, so whatever stops it relies on another handler to set it back to 1.
 */
#include "play/hud_camera_script.h"

#include <fmt/format.h>

#include "core/attempt_outcome.h"
#include "core/keys.h"
#include "core/scene_refs.h"
#include "play/countdown.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "play/get_points.h"
#include "play/smooth_follow_csharp.h"

// Set in Awake, so other components can reach the manager from their Start; a manager that wakes
// later replaces it.
rp::Ref<HudCameraScript> HudCameraScript::instance;

namespace {
void reflectLevelInfo(rp::RecordBuilder<LevelInfo>& r) {
    r.field("levelno", &LevelInfo::levelno)
        .field("startPoint", &LevelInfo::startPoint)
        .field("checkPoints", &LevelInfo::checkPoints)
        .field("EndPoint", &LevelInfo::EndPoint)
        .field("levelTime", &LevelInfo::levelTime)
        .field("levelscore", &LevelInfo::levelscore);
}

using scene_refs::setActive;
using scene_refs::setText;

// A stored number the scene has no entry for would index past the list: play the first entry
// instead and say so once, so a bad save shows up in the log rather than as a crash.
// The wording follows the per-level manager's line for the same fault.
int checkedNumber(int number, size_t entries, const char* what, const char* list, const char* instead) {
    // Numbers count from 1: with 5 entries 1 to 5 pass, while 0 and 6 become 1. An empty list
    // gives 1 as well, so callers still have to check that there is an entry before indexing.
    if (number >= 1 && number <= static_cast<int>(entries)) return number;
    rp::log::line(fmt::format("{} {} is not in {} ({} entries); {}", what, number, list, entries, instead));
    return 1;
}
}  // namespace
RP_RECORD(LevelInfo, reflectLevelInfo)

void HudCameraScript::Reflect(rp::ClassBuilder<HudCameraScript>& c) {
    c.staticField("instance", &HudCameraScript::instance)
        .field("levels", &HudCameraScript::levels)
        .field("BicycleList", &HudCameraScript::BicycleList)
        .state("Loader", &HudCameraScript::Loader)
        .state("target", &HudCameraScript::target)
        .field("loaderspawnobj", &HudCameraScript::loaderspawnobj)
        .state("Spawnpoints", &HudCameraScript::Spawnpoints)
        .state("levelpref", &HudCameraScript::levelpref)
        .field("OutSideCamera", &HudCameraScript::OutSideCamera)
        .state("smoothFollowScript", &HudCameraScript::smoothFollowScript)
        .field("cameraPosition", &HudCameraScript::cameraPosition)
        .field("mytime", &HudCameraScript::mytime)
        .field("timeRemaning", &HudCameraScript::timeRemaning)
        .field("scoreshow", &HudCameraScript::scoreshow)
        .field("scoress", &HudCameraScript::scoress)
        .field("totalpoints", &HudCameraScript::totalpoints)
        .field("pauseMenu", &HudCameraScript::pauseMenu)
        .field("Loading", &HudCameraScript::Loading)
        .field("skipintrobtn", &HudCameraScript::skipintrobtn)
        .field("settingtoggle", &HudCameraScript::settingtoggle)
        .field("click", &HudCameraScript::click)
        .method("TimeCalcultion", &HudCameraScript::TimeCalcultion)
        .method("switchCameraFunction", &HudCameraScript::switchCameraFunction)
        .method("ResetCar1", &HudCameraScript::ResetCar1)
        .method("PauseButton", &HudCameraScript::PauseButton)
        .method("pauseFunction", &HudCameraScript::pauseFunction)
        .method("resumeFunction", &HudCameraScript::resumeFunction)
        .method("restart", &HudCameraScript::restart)
        .method("Menu", &HudCameraScript::Menu)
        .method("skipLevelButtonClick", &HudCameraScript::skipLevelButtonClick)
        .method("skipLevelyesButton", &HudCameraScript::skipLevelyesButton)
        .method("skipLevelNoButton", &HudCameraScript::skipLevelNoButton)
        .method("objectiveokbutton", &HudCameraScript::objectiveokbutton)
        .method("skipintro", &HudCameraScript::skipintro)
        .method("SettingTootgle", &HudCameraScript::SettingTootgle)
        .method("LevelComplete", &HudCameraScript::LevelComplete)
        .method("TimeOver", &HudCameraScript::TimeOver)
        .method("playClickSound", &HudCameraScript::playClickSound);
}
RP_COMPONENT(HudCameraScript)

void HudCameraScript::Awake() { instance = this; }

void HudCameraScript::Start() {
    int vehicle = checkedNumber(rp::PlayerPrefs::GetInt(keys::Vehicle), BicycleList.size(), "Vehicle", "BicycleList",
                                "riding vehicle 1");
    if (!BicycleList.empty()) target = BicycleList[vehicle - 1];
    // Has to be set before levelGroup() is called below, which finds the level through it.
    levelpref = checkedNumber(rp::PlayerPrefs::GetInt(keys::Level), levels.size(), "Level", "levels",
                              "playing level 1");
    rp::Screen::setSleepTimeout(rp::Screen::kNeverSleep);
    if (auto* group = levelGroup()) group->SetActive(true);
    // Loader and target are the same bike: Loader is shown, placed and searched for its onboard
    // view, target is followed and reset.
    if (!BicycleList.empty()) Loader = BicycleList[vehicle - 1];
    setActive(Loader, true);

    // Spawn points are matched to levels by child order alone, so reordering the children moves
    // the starts.
    if (loaderspawnobj)
        for (auto& child : loaderspawnobj->children()) Spawnpoints.emplace_back(child.get());
    // checkedNumber never returns less than 1 for a list index, so this cannot wrap below zero;
    // the comparisons that follow cover lists that are empty or shorter than the level number.
    size_t levelIndex = static_cast<size_t>(levelpref - 1);
    if (levelIndex < Spawnpoints.size() && Spawnpoints[levelIndex] && Loader) {
        // The place is taken from the spawn point's first child, not from the spawn point itself;
        // without one the bike stays where the scene put it.
        if (rp::GameObject* spot = Spawnpoints[levelIndex]->child(0)) {
            Loader->setPosition(spot->position());
            Loader->setRotation(spot->rotation());
        }
    }
    // The level's own time replaces the value set on the component, which counts only when there
    // are no levels.
    if (levelIndex < levels.size()) mytime = levels[levelIndex].levelTime;
    // Stays null when the camera lacks the component, which is why the view switch tests it before
    // setting distances.
    if (OutSideCamera)
        smoothFollowScript = dynamic_cast<SmoothFollowCSharp*>(OutSideCamera->GetComponent("SmoothFollowCSharp"));
    if (levelIndex < levels.size()) scoress = levels[levelIndex].levelscore;
    setText(totalpoints, fmt::format("{}/", scoress));

    // Applies the first view through the same path as the button, which leaves cameraPosition at
    // 2, ready for the first press.
    cameraPosition = 1;
    switchCameraFunction();
}

void HudCameraScript::Update() {
    setText(scoreshow, std::to_string(score()));
    // ResetCar1 depends on this: the manager's own position is the bike's last known place.
    if (target) go().setPosition(target->position());
    TimeCalcultion();
}

void HudCameraScript::TimeCalcultion() {
    // Written as "not at least 0" so that a time that is not a number also ends the level.
    if (!(mytime >= 0.0f)) {
        TimeOver();
        return;
    }
    // The check above comes before the subtraction, so the level ends one call after the time
    // drops below zero: with 0.01 s left, a 0.02 s frame shows -0.01 and the next call ends it.
    mytime -= rp::Time::deltaTime();
    setText(timeRemaning, countdownText(mytime));
}

// cameraPosition names the view the next call will apply, not the one on screen. The views run 1,
// 2, 3 and back to 1.
void HudCameraScript::switchCameraFunction() {
    playClickSound();
    rp::GameObject* onboard = Loader ? Loader->findChild("Onboard") : nullptr;
    switch (cameraPosition) {
    case 1:
        setActive(OutSideCamera, true);
        if (onboard) onboard->SetActive(false);
        if (smoothFollowScript) {
            smoothFollowScript->distance = 3.0f;
            smoothFollowScript->height = 1.5f;
        }
        cameraPosition = 2;
        break;
    // Only raises and draws back the follow camera; it relies on view 1 having switched that
    // camera on.
    case 2:
        if (smoothFollowScript) {
            smoothFollowScript->distance = 3.36f;
            smoothFollowScript->height = 4.75f;
        }
        cameraPosition = 3;
        break;
    // The outside camera goes off as the onboard one comes on; view 1 reverses both.
    case 3:
        setActive(OutSideCamera, false);
        if (onboard) onboard->SetActive(true);
        cameraPosition = 1;
        break;
    default:
        break;
    }
}

void HudCameraScript::ResetCar1() {
    if (!target) return;
    // Lifts the bike 3 units above the place Update last saw it and leaves its rotation alone:
    // from a height of 2 it goes to 5.
    target->setPosition(go().position() + rp::Vec3(0.0f, 3.0f, 0.0f));
}

void HudCameraScript::PauseButton() {
    playClickSound();
    pauseFunction();
}

// Kept apart from PauseButton so that the game can be paused without the click sound.
void HudCameraScript::pauseFunction() {
    rp::Time::setTimeScale(0.0f);
    setActive(pauseMenu, true);
}

void HudCameraScript::resumeFunction() {
    setActive(pauseMenu, false);
    rp::Time::setTimeScale(1.0f);
}

void HudCameraScript::restart() {
    playClickSound();
    // Restart can be pressed while paused; the scale is put back first so that a stopped clock is
    // not carried into the wait or the next scene.
    rp::Time::setTimeScale(1.0f);
    setActive(Loading, true);
    StartCoroutine(Wait());
}

void HudCameraScript::Menu() {
    playClickSound();
    rp::Time::setTimeScale(1.0f);
    setActive(Loading, true);
    StartCoroutine(menuWait());
}

// Keeps the loading screen up for two seconds before the scene is loaded again. Being a coroutine,
// it lets the frames go on meanwhile.
rp::Sequence HudCameraScript::Wait() {
    co_await rp::WaitForSeconds{2.0f};
    rp::SceneManager::LoadScene(scenes::GamePlay);
}

rp::Sequence HudCameraScript::menuWait() {
    co_await rp::WaitForSeconds{2.0f};
    rp::SceneManager::LoadScene(scenes::MainMenu);
}

// Only stops time; the yes and no buttons each start it again.
void HudCameraScript::skipLevelButtonClick() {
    playClickSound();
    rp::Time::setTimeScale(0.0f);
}

// Stores the outcome alone, without the two numbers that the other endings pass to outcome::save.
void HudCameraScript::skipLevelyesButton() {
    rp::Time::setTimeScale(1.0f);
    rp::PlayerPrefs::SetString(keys::GameOver, outcome::LevelSkipped);
    rp::SceneManager::LoadScene(scenes::GameOver);
}

void HudCameraScript::skipLevelNoButton() {
    rp::Time::setTimeScale(1.0f);
    // Also hides the pause menu, so declining leads straight back to the ride even if it was open.
    resumeFunction();
}

void HudCameraScript::objectiveokbutton() { rp::Time::setTimeScale(1.0f); }

void HudCameraScript::skipintro() {
    setActive(skipintrobtn, false);
    setActive(OutSideCamera, true);
    // The intro is found by its place as the group's second child, so that order has to be kept in
    // the scene.
    if (auto* group = levelGroup())
        if (auto* intro = group->child(1)) intro->SetActive(false);
}

void HudCameraScript::SettingTootgle() {
    if (!settingtoggle) return;
    // The stored value is the reverse of the switch: on is 0, off is 1.
    rp::PlayerPrefs::SetInt(keys::Control, settingtoggle->isOn() ? 0 : 1);
}

void HudCameraScript::LevelComplete() {
    // mytime counts down, so the seconds saved are those left, not those taken.
    outcome::save(outcome::LevelComplete, 150, wholeSeconds(mytime));
    rp::SceneManager::LoadScene(scenes::GameOver);
}

void HudCameraScript::TimeOver() {
    outcome::save(outcome::TimeUp, 0, 0);
    rp::SceneManager::LoadScene(scenes::GameOver);
}

void HudCameraScript::playClickSound() {
    if (auto* source = go().GetComponent<rp::AudioSource>()) source->PlayOneShot(click);
}

// Returns null when the level has no entry or no end point, so callers test the result. Before
// Start, levelpref is 0 and the index wraps to the largest size_t, which the range check turns
// away.
rp::GameObject* HudCameraScript::levelGroup() const {
    size_t index = static_cast<size_t>(levelpref - 1);
    if (index >= levels.size() || !levels[index].EndPoint) return nullptr;
    return levels[index].EndPoint->parent();
}

// Reads 0 while no GetPoints exists, so the display needs no check of its own.
int HudCameraScript::score() const {
    GetPoints* holder = GetPoints::instance.get();
    return holder ? holder->score : 0;
}
