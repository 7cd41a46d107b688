// The level components on a small level scene: a manager, two bikes with their arrow and
// finish view, the HUD labels, five burst effects and a few scoring objects. Contacts are
// delivered by hand; no physics world is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/keys.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "play/items.h"
#include "play/look_at_check_point.h"
#include "play/next_position.h"
#include "play/timer.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "tests/engine_fixture.h"

namespace {

using rp::PlayerPrefs::GetFloat;
using rp::PlayerPrefs::GetInt;
using rp::PlayerPrefs::GetString;
using rp::PlayerPrefs::SetInt;

// Thirty-two frames make one second, so the tests turn frame counts into game time by hand:
// frames(16) is 0.5 s and a single frame takes 0.03125 s off the countdown.
constexpr double kFrame = 1.0 / 32.0;  // exact in binary, so waits end on a known frame

// Both bikes name the same root objects Foot and Tri, so an effect shows up under the same path
// whichever bike is ridden. The bikes start inactive; a test that sees one shown knows the manager
// chose it. Arrow and Finish are children, hence paths such as "Bike1/Arrow".
std::string bike(int n) {
    return R"({"name": "Bike)" + std::to_string(n) + R"(", "active": false,
      "components": [{"type": "GetPoints", "foot": "@Foot", "tri": "@Tri", "prefab": "Pickup"},
                     {"type": "LookAtCheckPoint"}],
      "children": [{"name": "Arrow"}, {"name": "Finish", "active": false}]})";
}

// The values are picked to be told apart: mytime 90 against totalTime 125.7 shows which one a
// label was made from, and Crash and Sea share the GameOver tag but only Sea carries a SplashZone.
// A test refers to objects by these names, so renaming one here means changing the paths below as
// well.
std::string levelText() {
    return R"({
  "templates": {"Pickup": {"name": "PickupCopy"}},
  "objects": [
    {"name": "Manager", "components": [{"type": "AudioSource"}, {"type": "FreeModeGameManager",
      "CarsList": ["@Bike1", "@Bike2"], "maincamera": "@MainCam", "animcamera": "@IntroCam",
      "objectivedialoge": "@Canvas/Objective", "skip": "@Canvas/Skip", "controls": "@Canvas/Controls",
      "pauseMenu": "@Canvas/Pause", "Loading": "@Canvas/Loading", "loadingbar": "@Canvas/Loading/Bar",
      "mytime": 90.0, "totalTime": 125.7, "timeRemaning": "@Canvas/Time", "scoreshow": "@Canvas/Score",
      "totalpoints": "@Canvas/Target", "scoress": 20, "FinalPoint": "@End",
      "Particles": ["@P0", "@P1", "@P2", "@P3", "@P4"], "sound": "score", "click": "click"}]},
    {"name": "MainCam", "tag": "MainCamera", "active": false},
    {"name": "IntroCam", "active": false},
    )" + bike(1) + "," + bike(2) + R"(,
    {"name": "Foot", "active": false}, {"name": "Tri", "active": false},
    {"name": "P0", "active": false}, {"name": "P1", "active": false}, {"name": "P2", "active": false},
    {"name": "P3", "active": false}, {"name": "P4", "active": false},
    {"name": "End", "tag": "EndPoint", "position": [0, 0, 100]},
    {"name": "Crash", "tag": "GameOver"},
    {"name": "Sea", "tag": "GameOver", "components": [{"type": "SplashZone"}]},
    {"name": "Canvas", "children": [
      {"name": "Objective"}, {"name": "Skip", "active": false}, {"name": "Controls", "active": false},
      {"name": "Pause", "active": false},
      {"name": "Loading", "active": false, "children": [{"name": "Bar", "components": [{"type": "ProgressBar"}]}]},
      {"name": "Time", "components": [{"type": "Text"}]},
      {"name": "Score", "components": [{"type": "Text"}]},
      {"name": "Target", "components": [{"type": "Text"}]}]},
    {"name": "Timer", "components": [{"type": "Timer"}]}
  ]})";
}

// Counts the scenes that land, to tell one load from several.
struct LoadCounter : rp::EngineModule {
    // Names are kept in the order the scenes land, the opened level included. A test that counts
    // loads therefore clears the list after open() and before the step it measures.
    std::vector<std::string> loaded;
    void sceneLoaded(rp::Scene& s) override { loaded.push_back(s.name()); }
};

// Fixture for one level at a time. Stored settings go in first, open() builds an engine and runs
// the first frame, play() leaves the objective dialog, and collide() or trigger() then hand
// contacts to the bike being ridden. Skipping play() leaves the game frozen under the dialog,
// which some tests want.
class PlayTest : public EngineFixture {
public:
    // Only the store is filled here; the scene is not opened. That leaves each test room to
    // overwrite Vehicle or Level before open(), since the first frame already acts on them.
    void SetUp() override {
        SetInt(keys::Vehicle, 1);
        SetInt(keys::Level, 4);
    }
    void TearDown() override {
        // The engine holds the address of counter, a member of this fixture. It is taken out and
        // the engine destroyed here, before the fixture's own members go.
        if (engine) engine->removeModule(&counter);
        engine.reset();
    }

    // May be called again within a test for a fresh level: score, effects and tags start over,
    // while the player prefs carry across. The level argument only picks the scene, so a test for
    // another level sets keys::Level to match.
    void open(const std::string& level = "Level4") {
        rp::EngineConfig cfg;
        cfg.frameTime = kFrame;
        // The counter must leave the old engine before makeEngine puts a new one in its place; it
        // is then added to the new one.
        if (engine) engine->removeModule(&counter);
        makeEngine(cfg);
        engine->addModule(&counter);
        // All three levels share one text, so a difference between levels in these tests comes
        // from the level number and not from the scene's content.
        for (const char* name : {"Level2", "Level3", "Level4"}) engine->registerSceneText(name, levelText());
        engine->registerSceneText(scenes::GameOver, R"({"objects": [{"name": "Results"}]})");
        engine->registerSceneText(scenes::MainMenu, R"({"objects": [{"name": "Menu"}]})");
        // A failed ASSERT returns from open() only, and the calling test carries on. The single
        // frame after it lets the components start up and raises the dialog.
        ASSERT_TRUE(engine->openScene(level));
        frame();
    }

    // The path lookup also reaches inactive objects, which is what lets shown() answer false for a
    // hidden one. A missing path is reported as a failure but still returns null, so shown() and
    // text() need a path that exists in the current scene.
    rp::GameObject* find(const std::string& path) {
        rp::GameObject* o = engine->findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // The object and all its parents have to be active: a child of a hidden panel counts as hidden
    // even if its own flag is set.
    bool shown(const std::string& path) { return find(path)->activeInHierarchy(); }
    std::string text(const std::string& path) { return find(path)->GetComponent<rp::Text>()->text; }
    // Looked up afresh on each call, because a restart or a new open() replaces the manager. A
    // reference kept from it is good only for the scene it came from.
    FreeModeGameManager& manager() { return *engine->findComponent<FreeModeGameManager>(); }
    // Both bikes carry a GetPoints, and the instance is the one on the chosen bike. Contacts sent
    // through rider() thus reach the bike in play without the test naming it.
    GetPoints& holder() { return *GetPoints::instance; }
    rp::GameObject& rider() { return holder().go(); }
    // A scoring object of the level with `tag`, and a physics body when asked.
    rp::GameObject& target(const std::string& tag, bool body = false) {
        rp::GameObject* o = engine->createObject("Target_" + tag);
        o->setTag(tag);
        // A fixed spot away from the origin, so a test can tell that something was placed at the
        // object hit and not left at its default position.
        o->setPosition({3.0f, 1.0f, 7.0f});
        // Kinematic means physics does not move the body. Starting that way makes it visible when
        // a hit or a volume hands the object over to physics.
        if (body) o->AddComponent<rp::Rigidbody>()->isKinematic = true;
        return *o;
    }
    // The contact is handled before the call returns, so score and tag can be checked on the next
    // line. Labels are different: they follow on the next frame.
    void collide(rp::GameObject& other) {
        rp::Collision c;
        c.gameObject = &other;
        engine->dispatchCollision(rider(), c);
    }
    void trigger(rp::GameObject& other) { engine->dispatchTrigger(rider(), other); }
    // Counts everything since the record was last cleared. Opening a level already plays one
    // click, so tests that count later sounds call clearPlayedSounds() first.
    int played(const std::string& clip) {
        int n = 0;
        for (auto& s : rp::playedSounds())
            if (s.clip == clip) ++n;
        return n;
    }
    // Past the objective dialog into play on a level of 4 or more.
    void play() { frame([&] { manager().objectiveok(); }); }

    LoadCounter counter;
};

// ---- the level manager ---------------------------------------------------------------------

TEST_F(PlayTest, FirstFrameShowsChosenBikeAndFreezesUnderTheObjective) {
    // Vehicle numbers start at 1, so 2 picks the second CarsList entry, Bike2. It has to be stored
    // before open(), whose first frame makes the choice.
    SetInt(keys::Vehicle, 2);
    open();
    auto& m = manager();
    EXPECT_EQ(FreeModeGameManager::instance.get(), &m);
    EXPECT_EQ(m.levelpref, 4);
    EXPECT_TRUE(shown("Bike2"));
    EXPECT_FALSE(shown("Bike1"));
    EXPECT_EQ(m.Loader.get(), find("Bike2"));
    EXPECT_TRUE(shown("MainCam"));
    EXPECT_FALSE(shown("IntroCam"));
    EXPECT_EQ(rp::Time::timeScale(), 0.0f);
    EXPECT_EQ(rp::headlessDevice().sleepTimeout, rp::Screen::kNeverSleep);
    // The first text comes from the scene's own mytime, before totalTime replaces it.
    EXPECT_EQ(text("Canvas/Time"), " 90 Sec");
    EXPECT_FLOAT_EQ(m.mytime, 125.7f);
    // The target label is built from scoress, which the scene sets to 20.
    EXPECT_EQ(text("Canvas/Target"), "/20");
    EXPECT_EQ(m.cameraPosition, 2);
    EXPECT_EQ(m.CameraTarget.get(), find("MainCam")) << "inactive objects are not found by tag";
    EXPECT_EQ(played("click"), 1);
    // Frozen: neither the countdown nor the score move under the dialog.
    frames(10);
    EXPECT_EQ(text("Canvas/Time"), " 90 Sec");
    EXPECT_EQ(text("Canvas/Score"), "0");
    EXPECT_EQ(GetPoints::instance.get(), find("Bike2")->GetComponent<GetPoints>());
}

TEST_F(PlayTest, StoredVehicleOutsideTheListFallsBackToTheFirstBike) {
    // The valid range is 1 to the number of entries, here 2. The values 0 and 3 lie just outside
    // either end; -3 and 1000 lie far out.
    for (int stored : {0, -3, 3, 1000}) {
        SCOPED_TRACE(stored);
        SetInt(keys::Vehicle, stored);
        // Capturing starts before open(), because the message is logged during the level's first
        // frame.
        rp::log::Capture log;
        open();
        EXPECT_TRUE(shown("Bike1"));
        EXPECT_FALSE(shown("Bike2"));
        EXPECT_TRUE(log.contains("Vehicle " + std::to_string(stored) +
                                 " is not in CarsList (2 entries); riding vehicle 1"));
    }
}

TEST_F(PlayTest, ObjectiveStartsTheIntroBelowLevelFourAndPlayFromFourOn) {
    // Levels 3 and 4 sit on either side of the boundary. Below it the dialog leads to the intro
    // with the Skip button and no countdown; from it on, straight to the controls with the clock
    // running.
    struct Case {
        int level;
        bool counting, skipShown, controlsShown, mainCam;
        std::vector<std::string> logs;
    };
    for (const Case& c : {Case{3, false, true, false, false, {"objective", "objective skip"}},
                          Case{4, true, false, true, true, {"objective", "objective3"}}}) {
        SCOPED_TRACE(c.level);
        SetInt(keys::Level, c.level);
        open("Level" + std::to_string(c.level));
        // Started after open(), so the exact comparison below sees only the lines logged by
        // leaving the dialog.
        rp::log::Capture log;
        play();
        EXPECT_EQ(log.lines(), c.logs);
        EXPECT_EQ(rp::Time::timeScale(), 1.0f);
        EXPECT_FALSE(shown("Canvas/Objective"));
        EXPECT_EQ(manager().check, c.counting);
        EXPECT_EQ(shown("Canvas/Skip"), c.skipShown);
        EXPECT_EQ(shown("Canvas/Controls"), c.controlsShown);
        EXPECT_EQ(shown("MainCam"), c.mainCam);
        EXPECT_EQ(shown("IntroCam"), !c.mainCam);
        // Sampled after play() has run its frame. On level 3 the clock stands still and the value
        // stays equal; on level 4 four frames take off 0.125 s.
        float before = manager().mytime;
        frames(4);
        EXPECT_EQ(manager().mytime < before, c.counting);
    }
}

TEST_F(PlayTest, SkipIntroSwitchesToTheMainCameraAndStartsTheCountdown) {
    SetInt(keys::Level, 3);
    open("Level3");
    play();
    frame([&] { manager().SkipIntro(); });
    EXPECT_TRUE(shown("MainCam"));
    EXPECT_FALSE(shown("IntroCam"));
    EXPECT_FALSE(shown("Canvas/Skip"));
    EXPECT_TRUE(shown("Canvas/Controls"));
    EXPECT_TRUE(manager().check);
    // The one frame that carried the skip has already cost time: 125.7 becomes about 125.67.
    EXPECT_LT(manager().mytime, 125.7f);
}

// Keys drive the bike during the intro flight too: a ride begun there must start the clock,
// or the whole level could be ridden and scored with the countdown standing still.
TEST_F(PlayTest, DrivingDuringTheIntroEndsItAndStartsTheCountdown) {
    struct Case {
        const char* what;
        // The first value is the throttle, negative for braking, and the second is the steering. A
        // full push either way counts as driving, while 0.1 on both does not.
        rp::Input::DriveInput drive;
        bool paused, skips;
    };
    for (const Case& c : {Case{"throttle", {1.0f, 0.0f}, false, true},
                          Case{"brake", {-1.0f, 0.0f}, false, true},
                          Case{"steer", {0.0f, -1.0f}, false, true},
                          Case{"a resting stick's drift", {0.1f, 0.1f}, false, false},
                          Case{"throttle under the pause panel", {1.0f, 0.0f}, true, false}}) {
        SCOPED_TRACE(c.what);
        SetInt(keys::Level, 2);
        open("Level2");
        play();
        // Pausing comes after play(), so the intro is still on when the panel opens. Driving must
        // then neither end the intro nor start the clock.
        if (c.paused) frame([&] { manager().pauseFunction(); });
        frame([&] { rp::Input::setScriptDrive(c.drive); });
        // A second frame with the drive still set, so that it has been in force for at least one
        // whole frame before it is withdrawn.
        frame();
        // Without this the scripted drive would stay set and end the intro in the next case,
        // whatever that case is meant to show.
        rp::Input::setScriptDrive(std::nullopt);
        EXPECT_EQ(manager().check, c.skips);
        EXPECT_EQ(shown("Canvas/Skip"), !c.skips);
        EXPECT_EQ(shown("MainCam"), c.skips);
    }
}

// The throttle key says GO. Over an intro flight a tap on it leaves the flight to watch; held
// on, it starts the ride as a fresh press would, and until then the bike does not see it. On a
// level without an intro the same press rides off at once.
TEST_F(PlayTest, TheThrottleThatSaysGoRidesOffWhenHeldAndLeavesTheIntroWhenTapped) {
    struct Case {
        const char* what;
        int level;
        int heldFrames;       // the GO press held this long (frames of 1/32 s)
        bool pressAgain;      // then pressed afresh
        bool rides;           // the ride has begun afterwards
    };
    for (const Case& c : {Case{"a tap over the intro", 2, 1, false, false},
                          Case{"a tap, then a fresh press", 2, 1, true, true},
                          Case{"held over the intro", 2, 16, false, true},
                          Case{"held without an intro", 4, 16, false, true}}) {
        SCOPED_TRACE(c.what);
        SetInt(keys::Level, c.level);
        open("Level" + std::to_string(c.level));
        // Runs one frame that begins a new input frame first and changes the keys after it. In
        // that order a press made by f belongs to this frame; the other way round, beginFrame
        // would come between the press and the code that looks for it.
        auto keys = [&](std::function<void()> f = {}) {
            frame([&] {
                rp::Input::beginFrame();
                if (f) f();
            });
        };
        keys([] { rp::Input::setKey("Up", true); });
        EXPECT_FALSE(shown("Canvas/Objective")) << "GO";
        bool throttleWhileFlying = false;
        // Counting starts at 1 because the frame with the press was the first one held. A tap of 1
        // skips the loop; 16 adds fifteen frames, half a second in all.
        for (int i = 1; i < c.heldFrames; ++i) {
            keys();
            // Gathers over all held frames instead of testing the last one, so a throttle that
            // slips through for a single frame before the clock starts is still caught.
            throttleWhileFlying |= !manager().check && rp::Input::drive().throttle > 0.0f;
        }
        // Read while the key is still down. After the release below the throttle would be zero in
        // every case.
        bool held = rp::Input::drive().throttle > 0.0f;
        keys([] { rp::Input::setKey("Up", false); });
        // One more frame with the key up, so that the press that follows in the second case is a
        // fresh one and not a continuation of the first.
        keys();
        EXPECT_FALSE(throttleWhileFlying) << "the bike saw the throttle while the clock stood still";
        if (c.pressAgain) {
            EXPECT_FALSE(manager().check);
            keys([] { rp::Input::setKey("Up", true); });
            keys();
            held = rp::Input::drive().throttle > 0.0f;
        }
        // A full second, to show that a tap does not start the ride late either.
        frames(32);
        EXPECT_EQ(manager().check, c.rides);
        EXPECT_EQ(shown("Canvas/Skip"), !c.rides);
        EXPECT_EQ(shown("Canvas/Controls"), c.rides);
        EXPECT_EQ(held, c.rides) << "the bike takes the held throttle";
        // In the case with the second press the key is still down here; letting it go keeps it out
        // of the next case.
        keys([] { rp::Input::setKey("Up", false); });
    }
}

TEST_F(PlayTest, CountdownShowsMinutesFromSixtySecondsAndSecondsBelow) {
    open();
    play();
    struct Case {
        // Each value loses 0.03125 before the label is written. 125.7 becomes 125.67, two minutes
        // and 5.67 s, shown as "2:05" with the fraction dropped and the seconds padded. 60.2 stays
        // above sixty and reads "1:00", 59.9 reads "59Sec". The 0.02 case goes below zero and must
        // still read "0Sec" with no minus sign.
        float before;  // mytime before the frame that takes kFrame off
        const char* shown;
    };
    for (const Case& c : {Case{125.7f, "2:05"}, Case{600.5f, "10:00"}, Case{60.2f, "1:00"}, Case{59.9f, "59Sec"},
                          Case{0.5f, "0Sec"}, Case{0.02f, "0Sec"}}) {
        SCOPED_TRACE(c.before);
        manager().mytime = c.before;
        frame();
        EXPECT_EQ(text("Canvas/Time"), c.shown);
    }
}

TEST_F(PlayTest, TimeRunningOutWritesTimeUpAndLoadsResultsOnce) {
    // Earnings and time start out non-zero, so the zeros checked below must have been written by
    // the time-up.
    SetInt(keys::Earning, 150);
    SetInt(keys::Time, 12);
    open();
    play();
    // Less than one frame's 0.03125 s, so the countdown runs out on the next frame.
    manager().mytime = 0.01f;
    counter.loaded.clear();
    frames(6);
    EXPECT_EQ(engine->activeSceneName(), scenes::GameOver);
    EXPECT_EQ(GetInt(keys::Earning), 0);
    EXPECT_EQ(GetInt(keys::Time), 0);
    EXPECT_EQ(GetString(keys::GameOver), outcome::TimeUp);
    EXPECT_EQ(GetString(keys::EndReason), reason::TimeUp);
    // TimeOver ran on every frame until the results landed, yet they landed once.
    EXPECT_EQ(counter.loaded, std::vector<std::string>{scenes::GameOver});
}

TEST_F(PlayTest, LevelCompleteStoresEarningsAndWholeSecondsLeft) {
    open();
    play();
    // A fraction close to the next second tells dropping from rounding: 37.9, or 37.87 after the
    // frame's countdown, is stored as 37 and not 38.
    manager().mytime = 37.9f;
    frame([&] { manager().LevelComplete(); });
    EXPECT_EQ(GetInt(keys::Earning), 150);
    EXPECT_EQ(GetInt(keys::Time), 37);
    EXPECT_EQ(GetString(keys::GameOver), outcome::LevelComplete);
    // The result is in the store at once, but the scene change needs further frames to land.
    frames(2);
    EXPECT_EQ(engine->activeSceneName(), scenes::GameOver);
}

TEST_F(PlayTest, PauseMutesAndFreezesResumeRestoresEverything) {
    open();
    play();
    // Forgets the click from opening the level, so the count below is the pause click alone.
    rp::clearPlayedSounds();
    frame([&] { manager().pauseFunction(); });
    EXPECT_EQ(rp::AudioListener::volume(), 0.0f);
    EXPECT_EQ(rp::Time::timeScale(), 0.0f);
    EXPECT_TRUE(shown("Canvas/Pause"));
    EXPECT_FALSE(shown("Canvas/Controls"));
    ASSERT_EQ(played("click"), 1);
    EXPECT_EQ(rp::playedSounds().back().volume, 0.0f) << "the pause click is silent";
    // Exact equality is right here: at time scale 0 nothing at all is taken off.
    float frozen = manager().mytime;
    frames(5);
    EXPECT_EQ(manager().mytime, frozen);

    frame([&] { manager().resumeFunction(); });
    EXPECT_EQ(rp::AudioListener::volume(), 1.0f);
    EXPECT_EQ(rp::Time::timeScale(), 1.0f);
    EXPECT_FALSE(shown("Canvas/Pause"));
    EXPECT_TRUE(shown("Canvas/Controls"));
    frame();
    EXPECT_LT(manager().mytime, frozen);
}

TEST_F(PlayTest, RestartAndMenuLeaveAtFullSpeedAndVolumeBehindTheBar) {
    struct Case {
        // Both ways out are run through the same steps by a member pointer, since they share the
        // same duties and differ only in the scene they load.
        void (FreeModeGameManager::*op)();
        const char* scene;
    };
    for (const Case& c : {Case{&FreeModeGameManager::restart, "Level4"}, Case{&FreeModeGameManager::Menu, "Main Menu"}}) {
        SCOPED_TRACE(c.scene);
        open();
        play();
        // Volume and time scale are global and outlive the scene. Leaving from a paused game is
        // the case where both stand at 0 and would follow the player into the next scene if not
        // restored.
        frame([&] { manager().pauseFunction(); });
        counter.loaded.clear();
        frame([&] { (manager().*c.op)(); });
        // Checked right after the frame with the call, while the old level and its Loading panel
        // are still there. The new scene lands within the next two frames.
        EXPECT_EQ(rp::AudioListener::volume(), 1.0f);
        EXPECT_EQ(rp::Time::timeScale(), 1.0f);
        EXPECT_TRUE(shown("Canvas/Loading"));
        frames(2);
        EXPECT_EQ(counter.loaded, std::vector<std::string>{c.scene});
    }
    // The reloaded level starts over from the objective dialog.
    open();
    play();
    frame([&] { manager().restart(); });
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "Level4");
    EXPECT_TRUE(shown("Canvas/Objective"));
    EXPECT_EQ(rp::Time::timeScale(), 0.0f);
    EXPECT_FALSE(manager().check);
}

TEST_F(PlayTest, CameraButtonCyclesThreeViews) {
    open();
    auto& m = manager();
    std::vector<int> seen;
    for (int k = 0; k < 4; ++k) {
        m.switchCameraFunction();
        seen.push_back(m.cameraPosition);
    }
    // Opening leaves the position at 2, so four presses give 3, then wrap to 1, then 2 and 3.
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2, 3}));
    // A value outside 1 to 3 has no successor and is left as it is.
    m.cameraPosition = 7;
    m.switchCameraFunction();
    EXPECT_EQ(m.cameraPosition, 7);
}

// ---- score targets ------------------------------------------------------------------------

TEST_F(PlayTest, CollisionTagsScoreOnceWithTheirEffect) {
    struct Case {
        const char* tag;
        const char* effect;  // nullptr: no reward
        int points;
    };
    // Every rewarded tag appears with its effect and points. The last three give nothing on a
    // collision: "plus" is taken by a trigger instead, "Football" shows that tags are matched with
    // their case, and "Untagged" is what a scored object becomes.
    const Case cases[] = {{"football", "Foot", 10}, {"bottlePref", "Tri", 20}, {"bottle", "Tri", 10},
                          {"plan", "Tri", 20},      {"coca", "Tri", 20},       {"box", "Tri", 20},
                          {"block", "Foot", 10},    {"egg", "Tri", 20},        {"plus", nullptr, 0},
                          {"Football", nullptr, 0}, {"Untagged", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        open();
        play();
        rp::clearPlayedSounds();
        rp::log::Capture log;
        rp::GameObject& t = target(c.tag);
        collide(t);
        EXPECT_EQ(holder().score, c.points);
        EXPECT_EQ(shown("Foot"), c.effect && std::string(c.effect) == "Foot");
        EXPECT_EQ(shown("Tri"), c.effect && std::string(c.effect) == "Tri");
        EXPECT_EQ(played("score"), c.effect ? 1 : 0);
        EXPECT_EQ(log.contains("Coke"), std::string(c.tag) == "coca");
        if (!c.effect) continue;
        // This is how an object scores only once: the hit takes its tag away, and the second
        // collision finds nothing to reward.
        EXPECT_EQ(t.tag(), "Untagged");
        collide(t);
        EXPECT_EQ(holder().score, c.points) << "a scored object scores once";
        frame();
        EXPECT_EQ(text("Canvas/Score"), std::to_string(c.points));
    }
}

TEST_F(PlayTest, TriggeredBallsAndBottlesGoToPhysics) {
    // The trigger route differs from the collision route for bottles: here a bottle gives Foot,
    // while on a collision it gives Tri. Both give 10 points.
    for (const char* tag : {"football", "bottle"}) {
        SCOPED_TRACE(tag);
        open();
        play();
        rp::GameObject& t = target(tag, true);
        trigger(t);
        EXPECT_EQ(holder().score, 10);
        EXPECT_TRUE(shown("Foot"));
        EXPECT_FALSE(shown("Tri"));
        EXPECT_FALSE(t.GetComponent<rp::Rigidbody>()->isKinematic);
        trigger(t);
        EXPECT_EQ(holder().score, 10);
    }
    // Box and egg tags are collision targets only.
    open();
    rp::GameObject& egg = target("egg");
    trigger(egg);
    EXPECT_EQ(holder().score, 0);
    EXPECT_EQ(egg.tag(), "egg");
}

// A bike passing close by a scoring object takes it without threading it exactly: at 60 km/h
// a tap moves the bike a metre or more, and a touch needs it within about 0.7 m.
TEST_F(PlayTest, AScoringObjectPassedWithinReachIsTaken) {
    // Positive aside lies at negative x, since the bike heads along +z; hence the minus sign where
    // the object is placed.
    struct Case {
        const char* tag;
        float aside, up, speed;  // m right of the bike's line, m above it, m/s along +z
        int points;
    };
    // Objects up to 1.3 m to either side and half a metre up are taken. Those 2 m aside or 3 m up
    // are out of reach. A standing bike takes nothing even at 1 m, and an untagged object gives
    // nothing however close.
    const Case cases[] = {{"egg", 1.0f, 0.0f, 15.0f, 20},      {"box", -1.3f, 0.5f, 15.0f, 20},
                          {"plus", 0.2f, 0.0f, 15.0f, 10},     {"football", 1.3f, 0.0f, 5.0f, 10},
                          {"egg", 2.0f, 0.0f, 15.0f, 0},       {"egg", 1.0f, 3.0f, 15.0f, 0},
                          {"egg", 1.0f, 0.0f, 0.0f, 0},        {"Untagged", 0.5f, 0.0f, 15.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tag << " " << c.aside << " m aside, " << c.up << " m up, at "
                                          << c.speed << " m/s");
        open();
        play();
        // The scene's bikes have no body, so one is added to carry a velocity. Gravity is off to
        // keep the bike on its line, or the height differences in the table would shift as it
        // fell.
        auto* body = rider().AddComponent<rp::Rigidbody>();
        body->useGravity = false;
        rp::GameObject& t = target(c.tag);
        // Half a metre ahead, so that the bike draws level with it over the next frames.
        t.setPosition(rider().position() + rp::Vec3(-c.aside, c.up, 0.5f));
        // The object was created after open() had run the level's first frame, so the list
        // gathered then does not contain it.
        holder().Start();  // gathers the scene's scoring objects, as on the level's first frame
        frame();
        body->setVelocity({0.0f, 0.0f, c.speed});
        // At 15 m/s a frame covers about 0.47 m, so three frames carry the bike 1.4 m, well past
        // the object half a metre ahead. At 5 m/s they cover 0.47 m, just about level with it.
        frames(3);
        EXPECT_EQ(holder().score, c.points);
        if (c.points) {
            EXPECT_EQ(t.tag(), "Untagged") << "taken once";
        }
        frames(3);
        EXPECT_EQ(holder().score, c.points);
    }
}

TEST_F(PlayTest, PlusPickupLeavesTemplateCopyAndVanishes) {
    open();
    play();
    rp::GameObject& pickup = target("plus");
    trigger(pickup);
    EXPECT_EQ(holder().score, 10);
    // The pickup is switched off, not destroyed, so the reference to it stays good.
    EXPECT_FALSE(pickup.activeSelf());
    EXPECT_TRUE(shown("Foot"));
    rp::GameObject* copy = engine->findObject("PickupCopy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), rp::Vec3(3.0f, 1.0f, 7.0f));
    // The template itself is moved to the pickup's place too, not only the copy made from it.
    EXPECT_EQ(holder().prefab.position(), rp::Vec3(3.0f, 1.0f, 7.0f));
    frames(3);
    EXPECT_NE(engine->findObject("PickupCopy"), nullptr) << "the copy stays for the scene";
}

// The first two burst indices a seed gives, so a test can pick hits that share an entry or not.
std::pair<int, int> firstTwoDraws(std::uint32_t seed) {
    // This reseeds the shared generator and leaves it two draws further on. A caller that wants
    // the same two numbers in play has to seed again.
    rp::Random::seed(seed);
    // The upper bound is left out: the result is 0 to 4, one for each of the five entries in
    // Particles.
    int a = rp::Random::Range(0, 5);
    int b = rp::Random::Range(0, 5);
    return {a, b};
}

TEST_F(PlayTest, BurstEffectOfTheLatestHitIsTheOneHidden) {
    for (bool same : {false, true}) {
        SCOPED_TRACE(same ? "same entry" : "different entries");
        // Seeds are tried from 1 upward until the two draws agree or differ as this case needs, so
        // the test does not depend on a particular seed number.
        std::uint32_t seed = 1;
        while ((firstTwoDraws(seed).first == firstTwoDraws(seed).second) != same) ++seed;
        auto [first, second] = firstTwoDraws(seed);
        open();
        play();
        // Seeded only after the level is open and in play, so that draws made on the way there
        // cannot use up the two expected numbers.
        rp::Random::seed(seed);
        std::string p1 = "P" + std::to_string(first), p2 = "P" + std::to_string(second);
        rp::GameObject& a = target("box");
        a.setPosition({1.0f, 2.0f, 3.0f});
        frame([&] { collide(a); });
        EXPECT_EQ(holder().i, first);
        EXPECT_TRUE(shown(p1));
        EXPECT_EQ(find(p1)->localPosition(), rp::Vec3(1.0f, 2.0f, 3.0f));
        // The second hit has to fall inside the first one's 0.25 s wait, so that temp is replaced
        // while that wait is still running. The steps add up to 0.125 + 0.03125 + 0.09375 = 0.25
        // s.
        advance(0.125);
        frame([&] { collide(target("egg")); });  // 0.125 + one frame after the first hit
        EXPECT_EQ(holder().temp, second);
        advance(0.125 - kFrame);  // 0.25 s after the first hit
        EXPECT_FALSE(shown(p2)) << "the first hit's wait hides the entry temp holds now";
        EXPECT_EQ(shown(p1), !same) << "a different first entry stays shown";
    }
}

TEST_F(PlayTest, EffectsHideOneSecondAfterEachHitAndWaitWhilePaused) {
    open();
    play();
    frame([&] { collide(target("football")); });
    advance(0.5);
    frame([&] { collide(target("block")); });
    // Counted from the first hit this is 0.5 + 1/32 + 0.5 - 2/32, one frame short of a second, so
    // the effect still shows. Two frames later the second is over and it goes off, although the
    // block hit Foot again in between.
    advance(0.5 - 2 * kFrame);
    EXPECT_TRUE(shown("Foot"));
    advance(2 * kFrame);
    EXPECT_FALSE(shown("Foot")) << "the first hit's off comes 0.5 s after the second hit";

    // Frozen game: the effect stays until play resumes.
    frame([&] { collide(target("egg")); });
    frame([&] { manager().pauseFunction(); });
    // Three seconds is well over the effect's one second. It stays because the wait counts game
    // time, which stands still during a pause.
    advance(3.0);
    EXPECT_TRUE(shown("Tri"));
    frame([&] { manager().resumeFunction(); });
    advance(1.0);
    EXPECT_FALSE(shown("Tri"));
}

TEST_F(PlayTest, ItemsVolumeFreesEnteringBalls) {
    open();
    rp::GameObject* volume = engine->createObject("Volume");
    volume->AddComponent<items>();
    rp::GameObject& ball = target("football", true);
    auto child = std::make_unique<rp::GameObject>("Shell");
    auto* inner = child->AddComponent<rp::Rigidbody>();
    inner->isKinematic = true;
    // Ownership passes to the ball, which now has a second kinematic body below its own.
    ball.addChild(std::move(child));
    rp::GameObject& crate = target("box", true);
    // Here the volume receives the trigger and the object is what enters, unlike trigger(), where
    // the bike receives it. The crate goes first to show that the volume picks by tag and leaves a
    // box kinematic.
    engine->dispatchTrigger(*volume, crate);
    EXPECT_TRUE(crate.GetComponent<rp::Rigidbody>()->isKinematic);
    engine->dispatchTrigger(*volume, ball);
    EXPECT_FALSE(ball.GetComponent<rp::Rigidbody>()->isKinematic);
    EXPECT_EQ(holder().score, 0) << "the volume scores nothing";
}

// ---- end point, markers and the stored countdown ---------------------------------------------

TEST_F(PlayTest, EndPointBelowTargetIsACrashAtOrAboveItFinishes) {
    struct Case {
        int score, target;
        bool completes;
    };
    // 19 of 20 is the last score that fails and 20 of 20 the first that completes. A target of 0
    // is met by a score of 0.
    for (const Case& c : {Case{19, 20, false}, Case{20, 20, true}, Case{0, 0, true}, Case{35, 20, true}}) {
        SCOPED_TRACE(c.score);
        SetInt(keys::Earning, 150);
        open();
        play();
        // Set after open(), replacing the 20 the scene gave the manager.
        manager().scoress = c.target;
        holder().score = c.score;
        rp::log::Capture log;
        frame([&] { trigger(*find("End")); });
        EXPECT_EQ(log.contains("nai score hoi"), !c.completes);
        if (!c.completes) {
            EXPECT_EQ(engine->activeSceneName(), scenes::GameOver) << "a crash loads at once";
            EXPECT_EQ(GetInt(keys::Earning), 0);
            EXPECT_EQ(GetInt(keys::Time), 0);
            EXPECT_EQ(GetString(keys::GameOver), outcome::Crash);
            // Why, for the results screen: too few points, and how many against how many.
            EXPECT_EQ(GetString(keys::EndReason), reason::TooFewPoints);
            EXPECT_EQ(GetInt(keys::Score), c.score);
            EXPECT_EQ(GetInt(keys::ScoreTarget), c.target);
            // After a crash the results scene is active and the level's objects are gone, so the
            // finish view below can only be checked for a completed run.
            continue;
        }
        EXPECT_FALSE(shown("Canvas/Controls"));
        EXPECT_FALSE(shown("Bike1/Arrow"));
        EXPECT_FALSE(shown("MainCam"));
        EXPECT_TRUE(shown("Bike1/Finish"));
        advance(1.0);
        // 100 degrees a second about its own up axis.
        rp::Quat spin = find("Bike1/Finish")->localRotation();
        // One frame turns the view by 3.125 degrees, so a tolerance of 4 allows the spin to have
        // begun a frame earlier or later, but not two.
        EXPECT_NEAR(glm::degrees(glm::angle(spin)), 100.0f, 4.0f);
        EXPECT_NEAR(glm::dot(glm::axis(spin), rp::kUp), 1.0f, 1e-3f);
        EXPECT_EQ(GetInt(keys::Earning), 150) << "nothing written before the 2 s";
        advance(1.0);
        frames(2);
        EXPECT_EQ(engine->activeSceneName(), scenes::GameOver);
        EXPECT_EQ(GetString(keys::GameOver), outcome::LevelComplete);
        EXPECT_EQ(GetString(keys::EndReason), reason::Complete);
        EXPECT_EQ(GetInt(keys::Score), c.score);
    }
}

TEST_F(PlayTest, CrashZoneEndsTheAttemptWhateverTheScoreAndSaysWhereTheBikeFell) {
    struct Case {
        std::vector<const char*> zones;  // entered in this order, in one frame
        const char* why;
    } cases[] = {
        {{"Sea"}, reason::Water},
        {{"Crash"}, reason::Fall},  // a dry floor: no splash, no water
        {{"Sea", "Crash"}, reason::Water},
        {{"Crash", "Sea"}, reason::Fall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zones.front() + std::string(c.zones.size() > 1 ? " first" : ""));
        open();
        play();
        // Far above the target of 20: the same score would complete the level at the end point.
        holder().score = 999;
        rp::log::Capture log;
        // All zones are entered within one frame, before the results scene takes over. The first
        // one decides the reason: a later Crash does not turn Water into Fall, nor a later Sea the
        // other way round.
        frame([&] {
            for (const char* zone : c.zones) trigger(*find(zone));
        });
        EXPECT_TRUE(log.contains("okie"));
        EXPECT_EQ(engine->activeSceneName(), scenes::GameOver);
        EXPECT_EQ(GetString(keys::GameOver), outcome::Crash);
        EXPECT_EQ(GetString(keys::EndReason), c.why);
        EXPECT_EQ(GetInt(keys::Score), 999);
    }
}

TEST_F(PlayTest, ArrowFollowsTheEndPointAlsoWhilePausedFinishWaitsThen) {
    open();
    play();
    frame();
    rp::GameObject* arrow = find("Bike1/Arrow");
    // A dot product of 1 between unit vectors means the same direction. The end point starts at z
    // = 100, so the arrow points along +z; once it is moved to x = 100 a single frame turns the
    // arrow to +x, even with time frozen.
    EXPECT_NEAR(glm::dot(arrow->forward(), rp::Vec3(0, 0, 1)), 1.0f, 1e-4f);
    frame([&] { manager().pauseFunction(); });
    find("End")->setPosition({100.0f, 0.0f, 0.0f});
    frame();
    EXPECT_NEAR(glm::dot(arrow->forward(), rp::Vec3(1, 0, 0)), 1.0f, 1e-4f);

    // Completing while paused: no spin, no completion until play goes on.
    holder().score = 20;
    frame([&] { trigger(*find("End")); });
    // Longer than the 2 s a completion takes, so only the pause can be holding it back.
    advance(3.0);
    EXPECT_NEAR(glm::angle(find("Bike1/Finish")->localRotation()), 0.0f, 1e-5f);
    EXPECT_EQ(engine->activeSceneName(), "Level4");
    frame([&] { manager().resumeFunction(); });
    // The wait begins counting when play resumes, so the whole 2 s are still to go.
    advance(2.0);
    frames(2);
    EXPECT_EQ(GetString(keys::GameOver), outcome::LevelComplete);
}

TEST_F(PlayTest, CountdownRunningOutDuringTheFinishIsATimeUp) {
    open();
    play();
    holder().score = 20;
    // The clock keeps running during the finish view and reaches zero 1.5 s before the completion
    // is due. The time-up is what gets stored, and the completion does not replace it.
    manager().mytime = 0.5f;
    frame([&] { trigger(*find("End")); });
    advance(2.5);
    EXPECT_EQ(engine->activeSceneName(), scenes::GameOver);
    EXPECT_EQ(GetString(keys::GameOver), outcome::TimeUp);
}

TEST_F(PlayTest, MarkersVanishOnEntryAndCountInTheStore) {
    // Starting at 3 shows that the markers add to the stored number: two entries make it 5.
    SetInt(keys::NextTarget, 3);
    open();
    rp::log::Capture log;
    for (const char* name : {"M1", "M2"}) {
        rp::GameObject* marker = engine->createObject(name);
        marker->AddComponent<NextPosition>();
        engine->dispatchTrigger(*marker, *find("Crash"));  // whatever enters
        EXPECT_FALSE(marker->activeSelf());
    }
    EXPECT_EQ(GetInt(keys::NextTarget), 5);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Trigger Entered", "Trigger Entered"}));
}

TEST_F(PlayTest, StoredCountdownStepsOncePerSecondThenStops) {
    // Three seconds in the store give three steps: to 2 on the opening frame, then to 1 and 0 in
    // play.
    rp::PlayerPrefs::SetFloat(keys::RemaningTime, 3.0f);
    open();  // one frame: the first step
    Timer& t = *engine->findComponent<Timer>();
    EXPECT_FLOAT_EQ(GetFloat(keys::RemaningTime), 2.0f);
    play();  // the countdown follows game-speed time, frozen under the dialog
    std::vector<float> stored{GetFloat(keys::RemaningTime)};
    // The limit of 128 frames, 4 s, ends the loop even if triger never gets set; the two remaining
    // steps need less.
    for (int k = 0; k < 4 * 32 && !t.triger; ++k) {
        frame();
        // Only changes are noted, so the list shows the steps themselves and would reveal a
        // skipped or repeated one.
        if (GetFloat(keys::RemaningTime) != stored.back()) stored.push_back(GetFloat(keys::RemaningTime));
    }
    EXPECT_EQ(stored, (std::vector<float>{2.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(t.triger);
    // The component's own field is back at 600 while the stored value stays at 0. The 40 frames
    // that follow, 1.25 s, are longer than one step, so a countdown still running would show.
    EXPECT_FLOAT_EQ(t.remaningTime, 600.0f);
    frames(40);
    EXPECT_FLOAT_EQ(t.remaningTime, 600.0f);
    EXPECT_FLOAT_EQ(GetFloat(keys::RemaningTime), 0.0f);

    // The next level scene stops at once, and so does a fresh install.
    for (bool fresh : {false, true}) {
        // The first pass keeps the 0 left by the run above; the second removes all keys. Without
        // the key the timer also stops at once, and it does not create the key in doing so.
        if (fresh) rp::PlayerPrefs::DeleteAll();
        open();
        EXPECT_TRUE(engine->findComponent<Timer>()->triger);
        EXPECT_EQ(rp::PlayerPrefs::HasKey(keys::RemaningTime), !fresh);
    }
}

TEST_F(PlayTest, TimerShowCounterLogsNextUsage) {
    open();
    Timer& t = *engine->findComponent<Timer>();
    rp::log::Capture log;
    t.nextUsage = 3.5f;
    t.showCounter();
    t.nextUsage = 0.0f;
    t.showCounter();
    // The number is written without trailing zeros: 3.5 stays "3.5" and 0.0 becomes "0".
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Current Timer = 3.5", "Current Timer = 0"}));
}

}  // namespace
