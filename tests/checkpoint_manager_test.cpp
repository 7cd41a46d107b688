// The checkpoint manager of "Game Play": level and vehicle set-up from the saved numbers, the
// countdown and its two display forms, camera views and the ways a level ends.
#include <gtest/gtest.h>

#include <string>

#include "core/catalogue.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "play/get_points.h"
#include "play/hud_camera_script.h"
#include "play/smooth_follow_csharp.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

// Three levels, two bikes. Each level group: a road, an intro object (child 1) and the end
// point, whose trigger raises the completion. Spawn point n's first child is where level n
// starts.
const char* kScene = R"({
  "objects": [
    { "name": "Manager", "components": [
        { "type": "AudioSource" },
        { "type": "HudCameraScript",
          "levels": [
            { "levelno": "1", "EndPoint": "@Levels/L1/End", "levelTime": 30, "levelscore": 5 },
            { "levelno": "2", "EndPoint": "@Levels/L2/End", "levelTime": 125.7, "levelscore": 8 },
            { "levelno": "3", "EndPoint": "@Levels/L3/End", "levelTime": 90, "levelscore": 12 } ],
          "BicycleList": ["@Bikes/Bike1", "@Bikes/Bike2"],
          "loaderspawnobj": "@Spawns",
          "OutSideCamera": "@OutsideCamera",
          "timeRemaning": "@HUD/Time", "scoreshow": "@HUD/Score", "totalpoints": "@HUD/Target",
          "pauseMenu": "@HUD/Pause", "Loading": "@HUD/Loading", "skipintrobtn": "@HUD/SkipIntro",
          "settingtoggle": "@HUD/Controls", "click": "click" } ] },
    { "name": "Levels", "children": [
        { "name": "L1", "active": false, "children": [ {"name": "Road"}, {"name": "Intro"},
          { "name": "End", "components": [ { "type": "LevelFinishTrigger", "onLevelComplete": [
              { "target": "@Manager", "component": "HudCameraScript", "method": "LevelComplete" } ] } ] } ] },
        { "name": "L2", "active": false, "children": [ {"name": "Road"}, {"name": "Intro"},
          { "name": "End", "components": [ { "type": "LevelFinishTrigger", "onLevelComplete": [
              { "target": "@Manager", "component": "HudCameraScript", "method": "LevelComplete" } ] } ] } ] },
        { "name": "L3", "active": false, "children": [ {"name": "Road"}, {"name": "Intro"},
          { "name": "End", "components": [ { "type": "LevelFinishTrigger", "onLevelComplete": [
              { "target": "@Manager", "component": "HudCameraScript", "method": "LevelComplete" } ] } ] } ] } ] },
    { "name": "Bikes", "children": [
        { "name": "Bike1", "tag": "Player", "active": false, "components": [ { "type": "GetPoints" } ],
          "children": [ {"name": "Onboard"} ] },
        { "name": "Bike2", "tag": "Player", "active": false, "components": [ { "type": "GetPoints" } ],
          "children": [ {"name": "Onboard"} ] } ] },
    { "name": "Spawns", "children": [
        { "name": "S1", "children": [ { "name": "Spot", "position": [1, 0, 0] } ] },
        { "name": "S2", "children": [ { "name": "Spot", "position": [2, 0, 0], "rotation": [0, 45, 0] } ] },
        { "name": "S3", "position": [100, 0, 0],
          "children": [ { "name": "Spot", "position": [3, 1, 0], "rotation": [0, 90, 0] } ] } ] },
    { "name": "OutsideCamera", "active": false, "components": [ { "type": "SmoothFollowCSharp" } ] },
    { "name": "HUD", "children": [
        { "name": "Time", "components": [ { "type": "Text" } ] },
        { "name": "Score", "components": [ { "type": "Text" } ] },
        { "name": "Target", "components": [ { "type": "Text" } ] },
        { "name": "Pause", "active": false },
        { "name": "Loading", "active": false },
        { "name": "SkipIntro" },
        { "name": "Controls", "components": [ { "type": "Toggle" } ] } ] }
  ]
})";

// Opens kScene on an engine with a fixed frame time and gives the tests short ways to look into
// it. Objects are named by their path from the root, such as Bikes/Bike2/Onboard. Nothing is
// cached between calls, so after a scene change the helpers find the new scene's objects, while a
// reference returned earlier by open() belongs to the old scene.
struct ManagerFixture : EngineFixture {
    // Opens the scene for the saved vehicle and level and runs its first frame.
    HudCameraScript& open(int vehicle, int level, double frameTime = 0.1) {
        // The saved numbers are written before the scene opens because the manager reads them
        // while it sets itself up, which is over by the time open() returns.
        PlayerPrefs::SetInt("Vehicle", vehicle);
        PlayerPrefs::SetInt("Level", level);
        EngineConfig cfg;
        // With the default of 0.1 s a frame, one frame takes 0.1 off the countdown and a wait of
        // two seconds lasts 20 frames. The expected numbers in the tests rest on this.
        cfg.frameTime = frameTime;
        makeEngine(cfg);
        engine->registerSceneText("Game Play", kScene);
        // Finishing a level or leaving for the menu loads one of these scenes, so both names need
        // something to open. Empty ones are enough, as only the active scene's name is checked.
        for (const char* other : {"Game Over", "Main Menu"}) engine->registerSceneText(other, R"({"objects": []})");
        EXPECT_TRUE(engine->openScene("Game Play"));
        engine->runFrame();
        return *manager();
    }
    // Looks the manager up afresh each time. It needs a scene with an object named Manager, so it
    // can be used in Game Play but not in the two empty scenes.
    HudCameraScript* manager() { return engine->findObject("Manager")->GetComponent<HudCameraScript>(); }
    GameObject* obj(const char* path) { return engine->findObject(path); }
    // Asks whether the object is shown in the end, so one that is active itself still counts as
    // hidden under an inactive parent.
    bool active(const char* path) { return obj(path)->activeInHierarchy(); }
    std::string text(const char* path) { return obj(path)->GetComponent<Text>()->text; }
    SmoothFollowCSharp* follower() { return obj("OutsideCamera")->GetComponent<SmoothFollowCSharp>(); }
};

void expectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

}  // namespace

// Vehicle 2 and level 3 are used because neither is the first entry, which a fallback would pick.
TEST_F(ManagerFixture, FirstFrameShowsTheChosenLevelAndPlacesTheChosenBikeOnItsSpawnPoint) {
    HudCameraScript& m = open(2, 3);
    EXPECT_EQ(HudCameraScript::instance.get(), &m);
    EXPECT_TRUE(active("Levels/L3"));
    EXPECT_FALSE(active("Levels/L1"));
    EXPECT_FALSE(active("Levels/L2"));
    EXPECT_TRUE(active("Bikes/Bike2"));
    EXPECT_FALSE(active("Bikes/Bike1"));
    EXPECT_EQ(m.Loader.get(), obj("Bikes/Bike2"));
    EXPECT_EQ(m.target.get(), obj("Bikes/Bike2"));
    EXPECT_EQ(m.levelpref, 3);
    // The scene names just the parent object of the spawn points, so the three entries are
    // gathered by the manager from its children S1 to S3.
    EXPECT_EQ(m.Spawnpoints.size(), 3u);
    // The spot's world placement, under a moved parent.
    expectNear(obj("Bikes/Bike2")->position(), {103.0f, 1.0f, 0.0f});
    // The parent S3 is moved by 100 along x but not turned, so the spot at (3, 1, 0) ends up at
    // (103, 1, 0) and its own 90 degrees are also its yaw in the world.
    EXPECT_NEAR(yawDegrees(obj("Bikes/Bike2")->rotation()), 90.0f, 1e-3f);
    EXPECT_EQ(m.scoress, 12);
    EXPECT_EQ(text("HUD/Target"), "12/");
    EXPECT_EQ(text("HUD/Score"), "0");
    // The set-up frame already counts down: 90 s less one frame of 0.1 s.
    EXPECT_NEAR(m.mytime, 90.0f - 0.1f, 1e-4f);
    EXPECT_EQ(m.smoothFollowScript.get(), follower());
    // View 1, with one click as the level starts.
    EXPECT_TRUE(active("OutsideCamera"));
    EXPECT_FALSE(active("Bikes/Bike2/Onboard"));
    EXPECT_EQ(follower()->distance, 3.0f);
    EXPECT_EQ(follower()->height, 1.5f);
    // The field holds the view that the next press will show, not the current one, so it reads 2
    // while view 1 is on.
    EXPECT_EQ(m.cameraPosition, 2);
    EXPECT_EQ(obj("Manager")->GetComponent<AudioSource>()->playCount, 1);
    // The manager rides with the bike.
    expectNear(obj("Manager")->position(), obj("Bikes/Bike2")->position());
}

// A number outside the list, whether below 1 or past the end, must not stop the game: the first
// entry is used and one line says so. Just one of the two numbers is wrong in each case, which
// also shows that the other one is still honoured.
TEST_F(ManagerFixture, NumbersTheSceneHasNoEntryForFallBackToTheFirstWithOneLogLine) {
    struct Case {
        int vehicle, level;
        const char* line;
    } cases[] = {
        {0, 2, "Vehicle 0 is not in BicycleList (2 entries); riding vehicle 1"},
        {3, 2, "Vehicle 3 is not in BicycleList (2 entries); riding vehicle 1"},
        {1, 0, "Level 0 is not in levels (3 entries); playing level 1"},
        {1, 16, "Level 16 is not in levels (3 entries); playing level 1"},
    };
    for (const auto& c : cases) {
        // The capture starts before the scene opens, because the fallback line is logged during
        // set-up.
        log::Capture logged;
        HudCameraScript& m = open(c.vehicle, c.level);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(logged.lines(), std::vector<std::string>{c.line});
        // The expected entry is worked out by the same rule: a number in range stays, anything
        // else becomes 1. Vehicle 3 with level 2 gives Bike1 on level 2, and vehicle 1 with level
        // 16 gives Bike1 on level 1.
        int bike = (c.vehicle >= 1 && c.vehicle <= 2) ? c.vehicle : 1;
        int level = (c.level >= 1 && c.level <= 3) ? c.level : 1;
        EXPECT_EQ(m.Loader->name(), "Bike" + std::to_string(bike));
        EXPECT_EQ(m.levelpref, level);
        EXPECT_TRUE(active(level == 1 ? "Levels/L1" : "Levels/L2"));
        // In kScene the spot of level 1 is at x = 1 and that of level 2 at x = 2, so the level
        // number doubles as the expected position.
        expectNear(m.Loader->position(), {float(level), 0.0f, 0.0f});
    }
}

TEST_F(ManagerFixture, CountdownShowsMinutesThenSecondsAndEndsInATimeOut) {
    HudCameraScript& m = open(1, 2);  // 125.7 s
    // One frame has passed, so 125.6 s are left: 2 minutes and 5.6 seconds, shown as 2:05. The
    // seconds are cut to whole ones and padded to two digits.
    EXPECT_EQ(text("HUD/Time"), "2:05");
    // Each frame takes 0.1 s off before the text is written, so the values sit just above what is
    // shown. 60.15 becomes 60.05 and still has a minute, while 60.05 becomes 59.95 and switches to
    // the seconds form, cut and not rounded to 60. The last one drops to -0.05 and shows 0Sec, and
    // the frame after that is the one that ends the level.
    struct Case {
        float before;
        const char* shown;
    } cases[] = {{60.15f, "1:00"}, {60.05f, "59Sec"}, {42.8f, "42Sec"}, {0.05f, "0Sec"}};
    for (const auto& c : cases) {
        m.mytime = c.before;
        engine->runFrame();
        EXPECT_EQ(text("HUD/Time"), c.shown) << c.before;
    }
    // Values other than 0 are saved first, so the zeros read below must have been written by the
    // time-out. The default of -1 does the same for a key that is absent.
    PlayerPrefs::SetInt("Earning", 150);
    PlayerPrefs::SetInt("Time", 12);
    engine->runFrame();  // below zero now: time up
    EXPECT_EQ(PlayerPrefs::GetInt("Earning", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Time", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetString("GameOver"), "TimeUp");
    EXPECT_EQ(engine->activeSceneName(), "Game Over");
}

// Both bikes carry a GetPoints, also the hidden one, so the manager has to ask the one being
// ridden and not the first it finds.
TEST_F(ManagerFixture, ScoreShownIsTheRiddenBikesHolders) {
    for (int vehicle : {1, 2}) {
        open(vehicle, 1);
        // Gives the bike that is not ridden: 3 - 1 is 2 and 3 - 2 is 1. Its score of 99 would show
        // up on the HUD if the wrong holder were read.
        int other = 3 - vehicle;
        obj(("Bikes/Bike" + std::to_string(other)).c_str())->GetComponent<GetPoints>()->score = 99;
        obj(("Bikes/Bike" + std::to_string(vehicle)).c_str())->GetComponent<GetPoints>()->score = 30;
        engine->runFrame();
        EXPECT_EQ(text("HUD/Score"), "30") << "vehicle " << vehicle;
    }
}

TEST_F(ManagerFixture, PauseFreezesTheCountdownAndResumeGoesOn) {
    HudCameraScript& m = open(1, 1);
    m.PauseButton();
    EXPECT_TRUE(active("HUD/Pause"));
    float frozen = m.mytime;
    std::string shown = text("HUD/Time");
    // Twenty frames would take 2 s off a running countdown. The time is then compared exactly,
    // since a paused clock must not move even by a rounding step.
    for (int i = 0; i < 20; ++i) engine->runFrame();
    EXPECT_EQ(m.mytime, frozen);
    EXPECT_EQ(text("HUD/Time"), shown);
    m.resumeFunction();
    EXPECT_FALSE(active("HUD/Pause"));
    engine->runFrame();
    // The first frame after resuming takes off one normal step and does not make up for the time
    // spent paused.
    EXPECT_NEAR(m.mytime, frozen - 0.1f, 1e-4f);
}

TEST_F(ManagerFixture, ReachingTheEndPointCompletesWithTheWholeSecondsLeft) {
    HudCameraScript& m = open(2, 2);
    m.mytime = 38.0f;
    engine->runFrame();  // 37.9 left
    // Onboard carries no tag of its own in kScene, but its parent Bike2 is tagged Player. Any part
    // of the bike that touches the end point has to count as the vehicle.
    engine->dispatchTrigger(*obj("Levels/L2/End"), *obj("Bikes/Bike2/Onboard"));  // a child collider
    EXPECT_EQ(PlayerPrefs::GetInt("Earning"), 150);
    // 37.9 s are left and the fraction is dropped, so 37 is saved and not a rounded 38.
    EXPECT_EQ(PlayerPrefs::GetInt("Time"), 37);
    EXPECT_EQ(PlayerPrefs::GetString("GameOver"), "LevelComplete");
    // The outcome is saved as soon as the trigger fires, but the scene changes with the next
    // frame. The values above can therefore be read while Game Play is still open.
    engine->runFrame();
    EXPECT_EQ(engine->activeSceneName(), "Game Over");
}

TEST_F(ManagerFixture, EndPointIgnoresAnythingButTheVehicleAndFinishesOnce) {
    open(1, 1);
    // A plain object without the Player tag, so its touch must leave the end point ready for the
    // bike.
    GameObject* ball = engine->createObject("Ball");
    engine->dispatchTrigger(*obj("Levels/L1/End"), *ball);
    EXPECT_FALSE(PlayerPrefs::HasKey("GameOver"));
    engine->dispatchTrigger(*obj("Levels/L1/End"), *obj("Bikes/Bike1"));
    EXPECT_EQ(PlayerPrefs::GetString("GameOver"), "LevelComplete");
    // The rear wheel arriving a moment later must not finish the level a second time.
    PlayerPrefs::SetString("GameOver", "seen");
    engine->dispatchTrigger(*obj("Levels/L1/End"), *obj("Bikes/Bike1/Onboard"));
    // The marker text would be replaced by LevelComplete if the end point raised its event again.
    EXPECT_EQ(PlayerPrefs::GetString("GameOver"), "seen");
}

TEST_F(ManagerFixture, SkippingWritesOnlyTheOutcome) {
    HudCameraScript& m = open(1, 1);
    // These stand for the results of an earlier level. Skipping must change neither, unlike a
    // time-out, which sets both to 0.
    PlayerPrefs::SetInt("Earning", 150);
    PlayerPrefs::SetInt("Time", 21);
    m.skipLevelButtonClick();
    // Opening the dialog stops the clock, and answering yes has to start it again, as the time
    // scale would otherwise stay at 0 for the scene that follows.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    m.skipLevelyesButton();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("GameOver"), "LevelSkipped");
    EXPECT_EQ(PlayerPrefs::GetInt("Earning"), 150);
    EXPECT_EQ(PlayerPrefs::GetInt("Time"), 21);
    engine->runFrame();
    EXPECT_EQ(engine->activeSceneName(), "Game Over");
}

// The skip dialog is opened on top of the pause menu here. A single No has to undo both: time runs
// again, the menu is hidden and no outcome is saved.
TEST_F(ManagerFixture, SkipDialogNoResumesTheGame) {
    HudCameraScript& m = open(1, 1);
    m.pauseFunction();
    m.skipLevelButtonClick();
    m.skipLevelNoButton();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(active("HUD/Pause"));
    EXPECT_FALSE(PlayerPrefs::HasKey("GameOver"));
}

TEST_F(ManagerFixture, CameraButtonCyclesThreeViews) {
    HudCameraScript& m = open(1, 1);
    // Opening the level already shows view 1, so the first press leads to view 2. From there the
    // order is 3 and then back to 1.
    m.switchCameraFunction();  // view 2: higher and further, nothing shown or hidden
    EXPECT_EQ(follower()->distance, 3.36f);
    EXPECT_EQ(follower()->height, 4.75f);
    EXPECT_TRUE(active("OutsideCamera"));
    EXPECT_FALSE(active("Bikes/Bike1/Onboard"));
    m.switchCameraFunction();  // view 3: onboard
    EXPECT_FALSE(active("OutsideCamera"));
    EXPECT_TRUE(active("Bikes/Bike1/Onboard"));
    // View 3 swaps which camera is shown and leaves the follower's numbers as view 2 set them.
    // View 1 therefore has to write its own distance and height again when it comes round.
    EXPECT_EQ(follower()->distance, 3.36f);
    m.switchCameraFunction();  // back to view 1
    EXPECT_TRUE(active("OutsideCamera"));
    EXPECT_FALSE(active("Bikes/Bike1/Onboard"));
    EXPECT_EQ(follower()->distance, 3.0f);
    EXPECT_EQ(follower()->height, 1.5f);
    EXPECT_EQ(m.cameraPosition, 2);
    // One click as the level starts and one for each of the three presses.
    EXPECT_EQ(obj("Manager")->GetComponent<AudioSource>()->playCount, 4);
    m.cameraPosition = 7;  // not a view: nothing changes
    m.switchCameraFunction();
    EXPECT_EQ(m.cameraPosition, 7);
    EXPECT_TRUE(active("OutsideCamera"));
}

TEST_F(ManagerFixture, ResetLiftsTheBikeThreeUnitsAboveTheManagersLastPlacement) {
    HudCameraScript& m = open(1, 3);
    // The manager takes over the bike's position every frame, so between frames it still holds
    // where the bike was last. For level 3 that is (103, 1, 0), and the reset puts the bike at
    // (103, 4, 0).
    Vec3 placed = obj("Manager")->position();
    obj("Bikes/Bike1")->setPosition({7.0f, -4.0f, 9.0f});  // tumbled away after the last frame
    // No frame may run between moving the bike and this call, or the manager would follow it to
    // the new place and the reset would start from there.
    m.ResetCar1();
    expectNear(obj("Bikes/Bike1")->position(), placed + Vec3(0.0f, 3.0f, 0.0f));
    EXPECT_NEAR(yawDegrees(obj("Bikes/Bike1")->rotation()), 90.0f, 1e-3f);  // rotation untouched
}

TEST_F(ManagerFixture, ControlsToggleWritesTheSetting) {
    HudCameraScript& m = open(1, 1);
    auto* toggle = obj("HUD/Controls")->GetComponent<Toggle>();
    // The saved value is the reverse of the switch: off writes 1 and on writes 0. The scene
    // connects no event to this toggle, so the test calls the handler itself after each change.
    toggle->setIsOn(false);
    m.SettingTootgle();
    EXPECT_EQ(PlayerPrefs::GetInt("Control", -1), 1);
    toggle->setIsOn(true);
    m.SettingTootgle();
    EXPECT_EQ(PlayerPrefs::GetInt("Control", -1), 0);
}

TEST_F(ManagerFixture, SkipIntroHidesTheIntroAndShowsTheOutsideCamera) {
    HudCameraScript& m = open(1, 2);
    // Two presses lead from view 1 to view 3, where the outside camera is off. Without them the
    // check that skipping the intro shows it would pass by itself.
    m.switchCameraFunction();
    m.switchCameraFunction();  // onboard: outside camera hidden
    m.skipintro();
    EXPECT_FALSE(active("HUD/SkipIntro"));
    EXPECT_TRUE(active("OutsideCamera"));
    // The intro is found by its place in the level group, the second child, and not by its name.
    // Levels in a scene must keep that order, with the road first.
    EXPECT_FALSE(active("Levels/L2/Intro"));
    EXPECT_TRUE(active("Levels/L2/Road"));
}

// Both buttons share the same delayed loading, so they run through the same steps by way of a
// member pointer.
TEST_F(ManagerFixture, RestartAndMenuLoadAfterTwoSecondsEvenFromPause) {
    struct Case {
        void (HudCameraScript::*op)();
        const char* scene;
    } cases[] = {{&HudCameraScript::restart, "Game Play"}, {&HudCameraScript::Menu, "Main Menu"}};
    for (const auto& c : cases) {
        HudCameraScript& m = open(1, 1);
        // Pausing stops game time, and a delay counted in it would not run out. The operation must
        // set the time scale back to 1 before it waits.
        m.pauseFunction();
        (m.*c.op)();
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_TRUE(active("HUD/Loading"));
        // 19 frames are 1.9 s, just short of the two seconds, and the one after the checks
        // completes them.
        for (int i = 0; i < 19; ++i) engine->runFrame();
        EXPECT_EQ(engine->activeSceneName(), "Game Play") << c.scene;
        // After a restart the scene has the same name as before, so the name alone cannot tell
        // whether it was loaded too early. Finding the same manager object shows that the old
        // scene is still there.
        EXPECT_TRUE(obj("Manager") && obj("Manager")->GetComponent<HudCameraScript>() == &m) << c.scene;
        engine->runFrame();
        EXPECT_EQ(engine->activeSceneName(), c.scene);
        // The menu is an empty scene here and has no manager to look for, so this check is for the
        // restart alone.
        if (std::string(c.scene) == "Game Play") {
            EXPECT_NE(manager(), nullptr);
        }
    }
}

// The shipped "Game Play" scene: every level record, spawn point and bike lines up.
using GamePlayScene = EngineFixture;

TEST_F(GamePlayScene, EachLevelShowsItsGroupAndStartsTheBikeOnItsSpawnPoint) {
    struct Case {
        int vehicle, level;
    } cases[] = {{1, 1}, {2, 3}, {6, 15}, {4, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE("vehicle " + std::to_string(c.vehicle) + ", level " + std::to_string(c.level));
        // Clears what the previous case saved, above all its GameOver value, which would make the
        // completion check at the end pass without a trigger.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("Vehicle", c.vehicle);
        PlayerPrefs::SetInt("Level", c.level);
        log::Capture logged;
        Engine e;
        // Game Play is not registered as text here, so the engine opens the shipped scene. The
        // scene after it is replaced by an empty one.
        e.registerSceneText("Game Over", R"({"objects": []})");
        ASSERT_TRUE(e.openScene("Game Play"));
        e.runFrame();
        e.runFrame();  // the outside camera, shown by the first frame, starts on the second
        EXPECT_EQ(logged.lines(), std::vector<std::string>{});
        // Compares every group with the chosen number, so it fails both when the right level is
        // hidden and when a second one is left showing.
        for (int n = 1; n <= catalogue::levelCount(); ++n)
            EXPECT_EQ(e.findObject("Levels/Level" + std::to_string(n))->activeInHierarchy(), n == c.level) << n;
        GameObject* bike = e.findObject("Vehicles/Bike" + std::to_string(c.vehicle));
        EXPECT_TRUE(bike->activeInHierarchy());
        GameObject* spot = e.findObject("SpawnPoints/Spawn" + std::to_string(c.level) + "/Spot");
        // Two frames have run since the bike was placed, so it may have moved a little. Half a
        // unit allows for that and still tells a wrong spawn point from the right one.
        EXPECT_NEAR(glm::distance(bike->position(), spot->position()), 0.0f, 0.5f);
        auto* m = HudCameraScript::instance.get();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->levels.size(), static_cast<size_t>(catalogue::levelCount()));
        EXPECT_EQ(m->smoothFollowScript->target.get(), bike);
        EXPECT_TRUE(e.findObject("OutsideCamera")->activeInHierarchy());
        // The level's end point raises the completion.
        e.dispatchTrigger(*e.findObject("Levels/Level" + std::to_string(c.level) + "/EndPoint"), *bike);
        EXPECT_EQ(PlayerPrefs::GetString("GameOver"), "LevelComplete");
        e.runFrame();
        EXPECT_EQ(e.activeSceneName(), "Game Over");
    }
    // Leaves no vehicle, level or outcome behind for the tests that run after this one.
    PlayerPrefs::DeleteAll();
}
