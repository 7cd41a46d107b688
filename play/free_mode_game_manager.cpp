#include "play/free_mode_game_manager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/ad_service.h"
#include "core/attempt_outcome.h"
#include "core/keys.h"
#include "core/scene_refs.h"
#include "core/sound_settings.h"
#include "play/countdown.h"
#include "core/scene_load.h"
#include "play/get_points.h"
#include "play/ghost_rider.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"

rp::Ref<FreeModeGameManager> FreeModeGameManager::instance;

void FreeModeGameManager::Reflect(rp::ClassBuilder<FreeModeGameManager>& c) {
    c.staticField("instance", &FreeModeGameManager::instance)
        .field("CarsList", &FreeModeGameManager::CarsList)
        .state("Loader", &FreeModeGameManager::Loader)
        .state("levelpref", &FreeModeGameManager::levelpref)
        .field("maincamera", &FreeModeGameManager::maincamera)
        .field("animcamera", &FreeModeGameManager::animcamera)
        .field("objectivedialoge", &FreeModeGameManager::objectivedialoge)
        .field("skip", &FreeModeGameManager::skip)
        .field("controls", &FreeModeGameManager::controls)
        .field("pauseMenu", &FreeModeGameManager::pauseMenu)
        .field("Loading", &FreeModeGameManager::Loading)
        .field("loadingbar", &FreeModeGameManager::loadingbar)
        .state("check", &FreeModeGameManager::check)
        .field("mytime", &FreeModeGameManager::mytime)
        .field("totalTime", &FreeModeGameManager::totalTime)
        .field("timeRemaning", &FreeModeGameManager::timeRemaning)
        .field("scoreshow", &FreeModeGameManager::scoreshow)
        .field("totalpoints", &FreeModeGameManager::totalpoints)
        .field("scoress", &FreeModeGameManager::scoress)
        .field("FinalPoint", &FreeModeGameManager::FinalPoint)
        .field("Particles", &FreeModeGameManager::Particles)
        .field("sound", &FreeModeGameManager::sound)
        .field("click", &FreeModeGameManager::click)
        .state("cameraPosition", &FreeModeGameManager::cameraPosition)
        .state("CameraTarget", &FreeModeGameManager::CameraTarget)
        .method("objectiveok", &FreeModeGameManager::objectiveok)
        .method("SkipIntro", &FreeModeGameManager::SkipIntro)
        .method("switchCameraFunction", &FreeModeGameManager::switchCameraFunction)
        .method("pauseFunction", &FreeModeGameManager::pauseFunction)
        .method("resumeFunction", &FreeModeGameManager::resumeFunction)
        .method("restart", &FreeModeGameManager::restart)
        .method("Menu", &FreeModeGameManager::Menu)
        .method("LevelComplete", &FreeModeGameManager::LevelComplete)
        .method("TimeOver", &FreeModeGameManager::TimeOver)
        .method("TimeCalcultion", &FreeModeGameManager::TimeCalcultion)
        .method("playClickSound", &FreeModeGameManager::playClickSound);
}
RP_COMPONENT(FreeModeGameManager)

namespace {
using scene_refs::setActive;
// Longer than a tap on the throttle key: the press that says GO and is held this long starts
// the ride rather than the intro flight.
constexpr float kHoldToRide = 0.3f;
using scene_refs::setText;
}  // namespace

void FreeModeGameManager::Awake() {
    instance = this;
    score::listen(this);
}

rp::GameObject* FreeModeGameManager::burst(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Particles.size()) return nullptr;
    return Particles[static_cast<size_t>(index)].get();
}

void FreeModeGameManager::burstAt(int index, rp::Vec3 at) {
    if (rp::GameObject* b = burst(index)) {
        b->setLocalPosition(at);
        b->SetActive(true);
    }
}

void FreeModeGameManager::burstOver(int index) {
    if (rp::GameObject* b = burst(index)) b->SetActive(false);
}

void FreeModeGameManager::scoreSound() {
    if (auto* source = go().GetComponent<rp::AudioSource>()) source->PlayOneShot(sound);
}

void FreeModeGameManager::Start() {
    if (AdService* ads = AdService::Instance()) ads->HideBanner();
    levelpref = rp::PlayerPrefs::GetInt(keys::Level);
    if (levelpref < 4) {
        setActive(maincamera, false);
        setActive(animcamera, true);
    } else {
        setActive(maincamera, true);
        setActive(animcamera, false);
    }
    rp::Time::setTimeScale(0.0f);
    rp::Screen::setSleepTimeout(rp::Screen::kNeverSleep);

    // A vehicle number from a hand-edited store or an old save must not leave the level
    // without a bike: say so once and ride the first one.
    int vehicle = rp::PlayerPrefs::GetInt(keys::Vehicle);
    // Checked before the subtraction: INT_MIN - 1 is undefined.
    size_t index = vehicle >= 1 ? static_cast<size_t>(vehicle) - 1 : CarsList.size();
    if (index >= CarsList.size()) {
        rp::log::line(fmt::format("Vehicle {} is not in CarsList ({} entries); riding vehicle 1", vehicle,
                                  CarsList.size()));
        index = 0;
    }
    Loader = index < CarsList.size() ? CarsList[index] : rp::Ref<rp::GameObject>();
    setActive(Loader, true);

    // The scene's own mytime, before totalTime replaces it below.
    setText(timeRemaning, fmt::format(" {} Sec", wholeSeconds(mytime)));
    cameraPosition = 1;
    mytime = totalTime;
    switchCameraFunction();
    setText(totalpoints, fmt::format("/{}", scoress));
    // Records this ride and shows the best one kept.
    GhostRider* ghost = go().GetComponent<GhostRider>();
    if (!ghost) ghost = go().AddComponent<GhostRider>();
    ghost->level = levelpref;
    ghost->bikes = CarsList;
    ghost->bike = Loader;
    ghost->finish = FinalPoint;
}

void FreeModeGameManager::Update() {
    bool objective = objectivedialoge && objectivedialoge->activeSelf();
    bool loading = Loading && Loading->activeSelf();
    // The throttle key is the objective's GO (Return, Space and the pad's A press it as the
    // focused button): the player's thumb is already there.
    if (objective && !loading && (rp::Input::GetKeyDown("Up") || rp::Input::GetKeyDown("W"))) {
        goKey_ = rp::Input::GetKeyDown("Up") ? "Up" : "W";
        objectiveok();
        objective = false;
        // With an intro flight to watch, a tap that said GO does not also ride it off; held
        // on, it does (below). Until then the bike does not see it.
        if (skip && skip->activeSelf()) {
            rp::Input::useKey("Up");
            rp::Input::useKey("W");
            goHeld_ = 0.0f;
        } else {
            goKey_ = nullptr;
        }
    }
    // The back key pauses the ride and, pressed again, resumes it, in every state of the ride
    // the objective dialog included, as the pause button does; not once a scene load has begun,
    // nor while the sound panel is up over the pause panel (the back key shuts that first).
    if (rp::Input::GetKeyDown("Escape") && !loading && !SoundSettings::anyOpen()) {
        if (pauseMenu && pauseMenu->activeSelf())
            resumeFunction();
        else
            pauseFunction();
    }
    // A player who rides off during the intro flight means to start: the first press of a
    // drive key or stick ends the intro as its skip button does, so the bike never moves, or
    // scores, while the clock stands still.
    if (!check && skip && skip->activeSelf() && !(pauseMenu && pauseMenu->activeSelf())) {
        // The throttle that said GO, still held a moment later: the player means to ride, as
        // with a fresh press, and the bike takes the throttle from here on.
        if (goKey_ && !rp::Input::heldDown(goKey_)) goKey_ = nullptr;
        if (goKey_ && (goHeld_ += rp::Time::unscaledDeltaTime()) >= kHoldToRide) {
            goKey_ = nullptr;
            rp::Input::restoreKey("Up");
            rp::Input::restoreKey("W");
            SkipIntro();
        }
        rp::Input::DriveInput d = rp::Input::drive();
        if (std::abs(d.throttle) > 0.2f || std::abs(d.steer) > 0.2f) SkipIntro();
    }
    GetPoints* holder = GetPoints::instance.get();
    setText(scoreshow, std::to_string(holder ? holder->score : 0));
    if (check) TimeCalcultion();
    if (GhostRider* ghost = go().GetComponent<GhostRider>()) {
        ghost->clock = std::max(0.0f, totalTime - mytime);
        ghost->clockRunning = check;
    }
}

void FreeModeGameManager::objectiveok() {
    rp::log::line("objective");
    // Needed on both paths below: the intro flight moves by game time as much as the ride does.
    rp::Time::setTimeScale(1.0f);
    setActive(objectivedialoge, false);
    setActive(skip, true);
    if (levelpref < 4) {
        // The intro flies on animcamera; the countdown waits for SkipIntro.
        rp::log::line("objective skip");
        setActive(skip, true);
        return;
    }
    // Reached only from level 4 on, where no intro plays, so the clock and the controls start
    // together here.
    check = true;
    setActive(skip, false);
    setActive(controls, true);
    rp::log::line("objective3");
}

// Both the skip button and Update's drive-input test end up here. Setting check starts the
// countdown and also stops Update from calling this again.
void FreeModeGameManager::SkipIntro() {
    setActive(maincamera, true);
    setActive(animcamera, false);
    check = true;
    setActive(skip, false);
    setActive(controls, true);
}

void FreeModeGameManager::TimeCalcultion() {
    // Written as a negated >= so that a NaN time, which fails every comparison, ends the attempt
    // instead of counting on for ever. The subtraction below may pass zero; the next call then
    // ends the level.
    if (!(mytime >= 0.0f)) {
        TimeOver();
        return;
    }
    mytime -= rp::Time::deltaTime();
    setText(timeRemaning, countdownText(mytime));
}

// Pairs the reason with the score at the moment of the call and the level's target. Without a
// holder the score counts as 0.
outcome::Why FreeModeGameManager::why(const char* reason) const {
    GetPoints* holder = GetPoints::instance.get();
    return {reason, holder ? holder->score : 0, scoress};
}

void FreeModeGameManager::LevelComplete() {
    GhostRider* ghost = go().GetComponent<GhostRider>();
    outcome::save(outcome::LevelComplete, 150, wholeSeconds(mytime), why(reason::Complete),
                  ghost ? ghost->recording() : std::string());
    rp::SceneManager::LoadSceneAsync(scenes::GameOver)->allowSceneActivation = true;
}

void FreeModeGameManager::TimeOver() {
    // The remaining time is given as 0, not as the slightly negative mytime that led here.
    outcome::save(outcome::TimeUp, 0, 0, why(reason::TimeUp));
    // Asked again every frame until the results land; the engine hands back the load in flight.
    rp::SceneManager::LoadSceneAsync(scenes::GameOver)->allowSceneActivation = true;
}

// Steps cameraPosition through 1, 2, 3 and back to 1. Any other value stays as it is, and the
// field begins at 0, so Start has to set it to 1 before the first call.
void FreeModeGameManager::switchCameraFunction() {
    playClickSound();
    CameraTarget = rp::GameObject::FindWithTag("MainCamera");
    if (cameraPosition == 1)
        cameraPosition = 2;
    else if (cameraPosition == 2)
        cameraPosition = 3;
    else if (cameraPosition == 3)
        cameraPosition = 1;
}

// Whatever this changes, resumeFunction() has to put back: volume, controls, time scale and menu.
void FreeModeGameManager::pauseFunction() {
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    rp::AudioListener::setVolume(0.0f);
    playClickSound();
    setActive(controls, false);
    rp::Time::setTimeScale(0.0f);
    setActive(pauseMenu, true);
}

void FreeModeGameManager::resumeFunction() {
    rp::AudioListener::setVolume(1.0f);
    setActive(controls, true);
    setActive(pauseMenu, false);
    rp::Time::setTimeScale(1.0f);
}

void FreeModeGameManager::restart() {
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    rp::AudioListener::setVolume(1.0f);
    playClickSound();
    // The player may come here from the pause menu, where time is stopped and the sound is off.
    // Both are restored before the load begins, since neither belongs to the scene being left.
    rp::Time::setTimeScale(1.0f);
    setActive(Loading, true);
    StartCoroutine(Wait());
}

void FreeModeGameManager::Menu() {
    if (AdService* ads = AdService::Instance()) ads->ShowInterstitial();
    rp::AudioListener::setVolume(1.0f);
    playClickSound();
    rp::Time::setTimeScale(1.0f);
    // Besides covering the view, the active Loading object makes Update ignore the back key, so
    // the ride can't be paused during the load.
    setActive(Loading, true);
    StartCoroutine(waitformenu());
}

rp::Sequence FreeModeGameManager::Wait() {
    // Loading the active scene by its own name starts the same level again.
    return sceneload::LoadWithBar(rp::SceneManager::activeSceneName(), loadingbar, Loading);
}

rp::Sequence FreeModeGameManager::waitformenu() {
    return sceneload::LoadWithBar(scenes::MainMenu, loadingbar, Loading);
}

void FreeModeGameManager::playClickSound() {
    // The click needs an AudioSource on the manager's own object; without one it is skipped.
    if (auto* source = go().GetComponent<rp::AudioSource>()) source->PlayOneShot(click);
}
