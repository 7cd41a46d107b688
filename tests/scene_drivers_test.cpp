// The waypoint driver's rays and speed rules, and the drag-to-orbit camera.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "play/mouse_orbit_script.h"
#include "play/way_points_csharp.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

// One physics step per frame, the driver heading along +z from the origin.
struct Road {
    FreshProcess fresh;
    Engine engine{[] {
        EngineConfig c;
        c.frameTime = 0.02;
        return c;
    }()};
    PhysicsModule physics;
    WayPointsCSharp* driver = nullptr;
    // `obstacles` is the JSON of one or more scene objects without a leading comma. It is appended
    // after Points inside the `objects` array, and an empty string leaves the road clear. The
    // waypoints lie 1000 m and 2000 m ahead, far beyond what a few frames of driving cover.
    explicit Road(const std::string& obstacles = "") {
        engine.addModule(&physics);
        std::string text = R"({"objects": [
            {"name": "Car", "components": [{"type": "WayPointsCSharp", "waypoints": ["@Points/A", "@Points/B"]}]},
            {"name": "Points", "children": [{"name": "A", "position": [0, 0, 1000]}, {"name": "B", "position": [0, 0, 2000]}]})";
        if (!obstacles.empty()) text += "," + obstacles;
        text += "]}";
        engine.registerSceneText("Road", text);
        EXPECT_TRUE(engine.openScene("Road"));
        driver = engine.findObject("Car")->GetComponent<WayPointsCSharp>();
    }
    // Members are destroyed in reverse order, so `physics` goes before `engine`. It has to be
    // taken out here, while both still exist, or the engine would be left holding a pointer to a
    // dead module.
    ~Road() { engine.removeModule(&physics); }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame();
    }
};

// A tagged box straight ahead, spanning x from `left` to `right`, its face 3 m away.
std::string box(const char* tag, float left, float right) {
    // `snprintf` stops at 399 characters and would leave broken JSON, so a much longer tag needs a
    // bigger buffer. As an example of the numbers, left -0.2 and right 0.8 give a centre x of 0.3
    // and a width of 1.
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  R"({"name": "Box", "tag": "%s", "position": [%g, 0.5, 4], "components": [{"type": "BoxCollider", "size": [%g, 2, 2]}]})",
                  tag, (left + right) / 2, right - left);
    return buf;
}

}  // namespace

// Each frame adds 0.64, the square of 0.8. After 15 frames the speed is 9.6, the 16th would make
// 10.24 and is held at 10, and the remaining frames check that it stays there.
TEST(WayPointDriver, FreeRoadGainsAccelSquaredPerFrameUpToTheLimit) {
    Road road;
    float expected = 0.0f;
    for (int frame = 1; frame <= 25; ++frame) {
        road.run(1);
        expected = std::min(expected + 0.64f, 10.0f);
        ASSERT_NEAR(road.driver->speed(), expected, 1e-4f) << "frame " << frame;
        // The comparison above tolerates 1e-4 either way. This one makes the limit strict, so not
        // even a rounding error may pass 10.
        ASSERT_LE(road.driver->speed(), 10.0f);
    }
    EXPECT_EQ(road.driver->speed(), 10.0f);
    EXPECT_GT(road.engine.findObject("Car")->position().z, 0.0f);
}

// The third ray decides alone: the last row blocks nothing else and still slows the car, while
// blocking the other two does not. It runs left of centre, somewhere between x -0.8 and -0.4. The
// tag counts too, and "Hardle" must keep this spelling to match the driver.
TEST(WayPointDriver, ObstaclesAheadSlowItOnlyWhenTheThirdRayIsBlockedToo) {
    struct Case {
        const char* what;
        const char* tag;
        float left, right;
        bool slows;
    } cases[] = {
        {"truck under the first two rays, third clear", "Truck", -0.2f, 0.8f, false},
        {"truck across all three rays", "Truck", -1.0f, 1.0f, true},
        {"hurdle across all three rays", "Hardle", -1.0f, 1.0f, true},
        {"untagged wall across all three", "Untagged", -1.0f, 1.0f, false},
        {"truck under the third ray only", "Truck", -0.8f, -0.4f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Road road(box(c.tag, c.left, c.right));
        road.run(3);  // 1.92, the box still ahead
        EXPECT_EQ(road.driver->state(), c.slows ? 1 : 0);
        // A blocked car ends at 0 and not at some small speed, because slowing drops anything at
        // or below the minimum of 1 straight to 0. Even one free frame would give only 0.64 × 0.9
        // = 0.576.
        EXPECT_NEAR(road.driver->speed(), c.slows ? 0.0f : 1.92f, 1e-4f);
    }
}

TEST(WayPointDriver, SlowingLosesInertiaThenStopsAtTheMinimumSpeed) {
    Road road;
    road.run(10);  // 6.4
    // Puts the car back at the origin so that the wall's near face, at z 4.5, is a known distance
    // ahead. The frame also runs the driver, which is why the speed is read afterwards and not
    // assumed to be 6.4.
    road.engine.runFrame([&] { road.engine.findObject("Car")->setPosition({0, 0, 0}); });
    GameObject* wall = road.engine.createObject("Wall");
    wall->setTag("Truck");
    wall->setPosition({0.0f, 0.5f, 5.0f});
    wall->AddComponent<BoxCollider>()->size = {4.0f, 2.0f, 1.0f};
    float v = road.driver->speed();
    road.run(1);
    EXPECT_NEAR(road.driver->speed(), v * 0.9f, 1e-4f);
    while (road.driver->speed() > 0.0f && v > 1.0f) {
        v = road.driver->speed();
        road.run(1);
        // The last step is a jump, not a decay: from 1.1 the product is 0.99, not above the
        // minimum of 1, so the speed must read exactly 0. From 2 it would be 1.8 and the car keeps
        // rolling.
        if (v * 0.9f <= 1.0f) {
            EXPECT_EQ(road.driver->speed(), 0.0f);
            break;
        }
        EXPECT_NEAR(road.driver->speed(), v * 0.9f, 1e-4f);
    }
    EXPECT_EQ(road.driver->speed(), 0.0f);
}

// Triggers are dispatched by hand, so no colliders have to meet. An object without the "signal"
// tag changes neither index nor state. A signal moves the index from 0 to 1 and puts the driver in
// state 1, the slowing state, and with two waypoints the next one wraps to 0.
TEST(WayPointDriver, SignalsAdvanceTheWaypointAndWrapAfterTheLast) {
    Road road;
    road.run(1);
    GameObject* signal = road.engine.createObject("Signal");
    signal->setTag("signal");
    GameObject* other = road.engine.createObject("Cone");
    GameObject& car = *road.engine.findObject("Car");
    road.engine.dispatchTrigger(car, *other);
    EXPECT_EQ(road.driver->waypointIndex(), 0);
    EXPECT_EQ(road.driver->state(), 0);
    road.engine.dispatchTrigger(car, *signal);
    EXPECT_EQ(road.driver->waypointIndex(), 1);
    EXPECT_EQ(road.driver->state(), 1);
    road.engine.dispatchTrigger(car, *signal);
    EXPECT_EQ(road.driver->waypointIndex(), 0);
}

TEST(WayPointDriver, LoadTargetsFillsTheListFromTheChildrenKeepingItsLength) {
    Road road;
    road.driver->targetPoints = road.engine.findObject("Points");
    // One slot more than Points has children. The list's length is set beforehand and
    // `loadTargets` must not change it, so the third slot stays null.
    road.driver->waypoints.assign(3, nullptr);
    road.driver->loadTargets();
    ASSERT_EQ(road.driver->waypoints.size(), 3u);
    EXPECT_EQ(road.driver->waypoints[0].get(), road.engine.findObject("Points/A"));
    EXPECT_EQ(road.driver->waypoints[1].get(), road.engine.findObject("Points/B"));
    EXPECT_FALSE(road.driver->waypoints[2]);
}

using OrbitCamera = EngineFixture;

// A single turn of 360 is added or removed before clamping: -400 becomes -40 and is clamped to
// -20, while 400 becomes 40 and fits. The last row has limits wide enough to show that -800 is
// wrapped only once, to -440.
TEST_F(OrbitCamera, ClampAngleWrapsOnceThenClamps) {
    struct Case {
        float angle, min, max, want;
    } cases[] = {{-400.0f, -20.0f, 80.0f, -20.0f}, {30.0f, -20.0f, 80.0f, 30.0f}, {400.0f, -20.0f, 80.0f, 40.0f},
                 {-370.0f, -90.0f, 90.0f, -10.0f}, {100.0f, -20.0f, 80.0f, 80.0f}, {-800.0f, -1000.0f, 1000.0f, -440.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(MouseOrbitScript::ClampAngle(c.angle, c.min, c.max), c.want) << c.angle;
}

TEST_F(OrbitCamera, DraggingTurnsItAndWithoutDragItSettlesOnTheLastPlacement) {
    EngineConfig cfg;
    cfg.frameTime = 0.02;
    Engine e(cfg);
    e.registerSceneText("S", R"({"objects": [
        {"name": "Target", "position": [0, 1, 0]},
        {"name": "Pad", "components": [{"type": "EventTrigger"}]},
        {"name": "Cam", "components": [{"type": "Rigidbody"}, {"type": "MouseOrbitScript", "target": "@Target"}]}]})");
    ASSERT_TRUE(e.openScene("S"));
    e.setTimeScale(0.0f);
    e.runFrame();
    EXPECT_EQ(Time::timeScale(), 1.0f);  // the first frame sets the game running
    auto* orbit = e.findObject("Cam")->GetComponent<MouseOrbitScript>();
    EXPECT_TRUE(e.findObject("Cam")->GetComponent<Rigidbody>()->freezeRotation);

    // The camera eases towards its place, so the position is compared only after 200 frames, or 4
    // seconds. It then sits 10 behind the target along z, at the target's height of 1.
    for (int i = 0; i < 200; ++i) e.runFrame();  // no drag: settles at yaw 0, pitch 0
    Vec3 at = e.findObject("Cam")->position();
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, 1.0f, 1e-3f);
    EXPECT_NEAR(at.z, -10.0f, 1e-3f);

    auto* pad = e.findObject("Pad")->GetComponent<EventTrigger>();
    log::Capture logged;
    pad->fire(EventTrigger::Type::Drag, {});
    EXPECT_TRUE(orbit->isDrag);
    EXPECT_EQ(logged.lines(), std::vector<std::string>{"Drag"});
    // One frame of drag: 0.18 of pointer movement turns the yaw by 0.18 × 250 × 0.02 = 0.9 degrees.
    e.runFrame([&] { Input::setAxis("Mouse X", 18.0f); });  // 90 degrees
    // Cleared before the settling frames, so that the 90 degrees come from one frame of movement
    // only. The camera still has to ease round to them after the drag has ended.
    Input::setAxis("Mouse X", 0.0f);
    pad->fire(EventTrigger::Type::EndDrag, {});
    EXPECT_FALSE(orbit->isDrag);
    for (int i = 0; i < 200; ++i) e.runFrame();
    at = e.findObject("Cam")->position();
    EXPECT_NEAR(at.x, -10.0f, 1e-2f);  // yaw 90: behind the target means −x
    EXPECT_NEAR(at.z, 0.0f, 1e-2f);
    EXPECT_NEAR(yawDegrees(e.findObject("Cam")->rotation()), 90.0f, 1e-2f);
}

TEST_F(OrbitCamera, ATriggerThatOutlivesTheCameraIsSafeToFire) {
    Engine e;
    GameObject* pad = e.createObject("Pad");
    auto* trigger = pad->AddComponent<EventTrigger>();
    GameObject* cam = e.createObject("Cam");
    cam->AddComponent<MouseOrbitScript>();
    e.runFrame();
    cam->Destroy();
    e.runFrame();
    log::Capture logged;
    trigger->fire(EventTrigger::Type::Drag, {});
    // A living camera answers the same event with the line "Drag", as the test above shows. An
    // empty log therefore means that the destroyed one is no longer called.
    EXPECT_TRUE(logged.lines().empty());
}
