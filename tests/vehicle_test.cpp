// The motorbike: upright for a beginner, lively on a ramp, back on its wheels after a fall,
// the same ride every time; its touch buttons, chase camera and the `place` command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle/bike_controller.h"
#include "platform/vehicle/bike_follow_camera.h"
#include "platform/vehicle/touch_drive_button.h"
#include "tests/engine_fixture.h"

using namespace rp;
using nlohmann::json;

namespace {

// The bikes exactly as the shipped scenes have them (written by tools/bike_models.py).
json bikeFromScenes(int n) {
    std::ifstream in(std::string(RAMPRIDER_SOURCE_DIR) + "/scenes/Bike Test.json");
    EXPECT_TRUE(in.good());
    json doc = json::parse(in);
    for (auto& o : doc["objects"])
        if (o["name"] == "Bike" + std::to_string(n)) return o;
    ADD_FAILURE() << "no Bike" << n;
    return {};
}

json flatGround() {
    return json::parse(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [2000, 1, 2000]}]})");
}

EngineConfig fixedSteps() {
    EngineConfig c;
    c.frameTime = 0.02;
    return c;
}

struct Ride {
    FreshProcess fresh;
    Engine engine{fixedSteps()};
    PhysicsModule physics;
    explicit Ride(std::vector<json> objects) {
        engine.addModule(&physics);
        Input::setScriptDrive(Input::DriveInput{});
        json doc;
        doc["objects"] = objects;
        engine.registerSceneText("Ride", doc.dump());
        EXPECT_TRUE(engine.openScene("Ride"));
    }
    ~Ride() { Input::setScriptDrive(std::nullopt); }
    void drive(float throttle, float steer) { Input::setScriptDrive(Input::DriveInput{throttle, steer}); }
    void seconds(float s, const std::function<void()>& each = {}) {
        int frames = static_cast<int>(std::lround(s / 0.02f));
        for (int i = 0; i < frames; ++i) {
            engine.runFrame();
            if (each) each();
        }
    }
    GameObject& bike() { return *engine.findObject("Bike"); }
    BikeController& controller() { return *bike().GetComponent<BikeController>(); }
    float uprightness() { return glm::dot(bike().up(), kUp); }
};

json namedBike(int n, Vec3 p = Vec3(0.0f), float yaw = 0.0f) {
    json b = bikeFromScenes(n);
    b["name"] = "Bike";
    b["position"] = {p.x, p.y, p.z};
    b["rotation"] = {0, yaw, 0};
    return b;
}

TEST(Bike, EveryBikeStandsStillAndRidesStraightWithoutFalling) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("bike " + std::to_string(n));
        {
            Ride r({flatGround(), namedBike(n)});
            float worst = 1.0f;
            r.seconds(10.0f, [&] { worst = std::min(worst, r.uprightness()); });
            EXPECT_GT(worst, 0.95f);
            EXPECT_LT(glm::length(r.bike().position()), 0.5f);  // no creeping off
            EXPECT_TRUE(r.controller().grounded);
            EXPECT_EQ(r.controller().resets, 0);
        }
        {
            Ride r({flatGround(), namedBike(n)});
            r.drive(1.0f, 0.0f);
            float worst = 1.0f;
            r.seconds(10.0f, [&] { worst = std::min(worst, r.uprightness()); });
            // Wheelies pitch it up, but never over, and never onto its side.
            EXPECT_GT(worst, 0.5f);
            EXPECT_EQ(r.controller().resets, 0);
            float top = r.bike().GetComponent<BikeController>()->topSpeed;
            EXPECT_GT(r.controller().speed, 0.6f * top);
            EXPECT_LT(r.controller().speed, 1.05f * top);
            EXPECT_GT(r.bike().position().z, 50.0f);
            EXPECT_LT(std::abs(r.bike().position().x), 0.1f * r.bike().position().z);
        }
    }
}

TEST(Bike, SteeringTurnsAndLeansIntoTheTurn) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        Ride r({flatGround(), namedBike(3)});
        r.drive(0.6f, 0.0f);
        r.seconds(3.0f);
        r.drive(0.6f, steer);
        float maxLean = 0.0f, worst = 1.0f;
        r.seconds(3.0f, [&] {
            maxLean = std::max(maxLean, -steer * glm::dot(r.bike().right(), kUp));
            worst = std::min(worst, r.uprightness());
        });
        Vec3 f = r.bike().forward();
        EXPECT_GT(steer * f.x, 0.3f);  // right is +x
        EXPECT_GT(maxLean, 0.1f);      // the right side went down for a right turn
        EXPECT_GT(worst, 0.7f);
        EXPECT_EQ(r.controller().resets, 0);
    }
}

TEST(Bike, BackwardBrakesThenReverses) {
    Ride r({flatGround(), namedBike(2)});
    r.drive(1.0f, 0.0f);
    r.seconds(4.0f);
    float fast = r.controller().speed;
    ASSERT_GT(fast, 30.0f);
    r.drive(-1.0f, 0.0f);
    float stoppedAfter = -1.0f, t = 0.0f;
    r.seconds(8.0f, [&] {
        t += 0.02f;
        if (stoppedAfter < 0 && r.controller().speed < 1.0f) stoppedAfter = t;
    });
    EXPECT_GT(stoppedAfter, 0.0f);
    EXPECT_LT(stoppedAfter, 4.0f);  // brakes, not coasting
    EXPECT_LT(r.controller().speed, -3.0f);  // and then backwards
    EXPECT_GT(r.controller().speed, -1.1f * r.controller().reverseSpeed);
}

TEST(Bike, JumpsARampAndLandsOnItsWheels) {
    json ramp = json::parse(R"({"name": "Ramp", "position": [0, 0, 25],
        "components": [{"type": "MeshFilter", "primitive": "wedge", "size": [6, 1.6, 8]}, {"type": "MeshCollider"}]})");
    Ride r({flatGround(), ramp, namedBike(4)});
    r.drive(1.0f, 0.0f);
    int airborne = 0, longestFlight = 0, run = 0;
    float highest = 0.0f;
    r.seconds(9.0f, [&] {
        bool air = !r.controller().grounded;
        run = air ? run + 1 : 0;
        airborne += air;
        longestFlight = std::max(longestFlight, run);
        highest = std::max(highest, r.bike().position().y);
    });
    EXPECT_GT(longestFlight, 10);  // a real jump, not a bump
    EXPECT_GT(highest, 1.6f);      // above the ramp's lip
    EXPECT_GT(r.bike().position().z, 40.0f);
    EXPECT_GT(r.uprightness(), 0.8f);
    EXPECT_EQ(r.controller().resets, 0);
}

TEST(Bike, LyingOnItsSideForTwoSecondsIsSetBackOnItsWheelsWhereItLies) {
    Ride r({flatGround(), namedBike(1, {5, 0, 5}, 90)});
    r.seconds(0.5f);
    auto* rb = r.bike().GetComponent<Rigidbody>();
    rb->Teleport({5, 0.4f, 5}, glm::angleAxis(glm::radians(90.0f), kUp) * glm::angleAxis(glm::radians(90.0f), kForward));
    r.seconds(1.8f);
    EXPECT_EQ(r.controller().resets, 0);
    EXPECT_LT(r.uprightness(), 0.35f);
    r.seconds(0.4f);
    EXPECT_EQ(r.controller().resets, 1);
    r.seconds(1.5f);
    EXPECT_GT(r.uprightness(), 0.95f);
    EXPECT_NEAR(r.bike().position().x, 5.0f, 0.6f);
    EXPECT_NEAR(r.bike().position().z, 5.0f, 0.6f);
    EXPECT_NEAR(yawDegrees(r.bike().rotation()), 90.0f, 5.0f);  // heading kept
    // Dropped on its roof it ends on its wheels too (it may roll over by itself first).
    rb->Teleport({5, 1.2f, 5}, glm::angleAxis(glm::radians(180.0f), kForward));
    r.seconds(3.5f);
    EXPECT_GT(r.uprightness(), 0.9f);
}

// Every object's placement, folded into one number, after every step.
std::uint64_t rideHash(int bikeNumber) {
    json ramp = json::parse(R"({"name": "Ramp", "position": [2, 0, 20],
        "components": [{"type": "MeshFilter", "primitive": "wedge", "size": [6, 1.2, 6]}, {"type": "MeshCollider"}]})");
    std::vector<json> objects{flatGround(), ramp, namedBike(bikeNumber)};
    for (int i = 0; i < 6; ++i)
        objects.push_back(json::parse(R"({"name": "Ball)" + std::to_string(i) + R"(", "position": [)" +
                                      std::to_string(i - 3) + R"(, 0.5, 12], "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "mass": 2}]})"));
    Ride r(objects);
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (int step = 0; step < 600; ++step) {
        float t = step * 0.02f;
        r.drive(t < 6 ? 1.0f : -1.0f, std::sin(t * 1.3f) * 0.6f);
        r.engine.runFrame();
        r.engine.forEachObject([&](GameObject& g) {
            Vec3 p = g.position();
            Quat q = g.rotation();
            for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
        });
    }
    return h;
}

TEST(Bike, TheSameRideTwiceIsTheSameStepForStep) {
    std::uint64_t a = rideHash(5);
    std::uint64_t b = rideHash(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, rideHash(6));  // the hash does see the ride
}

TEST(TouchDrive, HeldButtonsAddToTheDriveInputAndLetGoWhenHidden) {
    Ride r(std::vector<json>{json::parse(R"({"name": "Controls", "children": [
        {"name": "Gas", "components": [{"type": "EventTrigger"}, {"type": "TouchDriveButton", "axis": "throttle", "value": 1}]},
        {"name": "Brake", "components": [{"type": "TouchDriveButton", "axis": "throttle", "value": -1}]},
        {"name": "Left", "components": [{"type": "TouchDriveButton", "axis": "steer", "value": -0.5}]}]})")});
    Input::setScriptDrive(std::nullopt);
    Input::setDeviceDrive({});
    r.seconds(0.02f);  // first frames: the buttons hook into their event triggers
    auto fire = [&](const char* path, EventTrigger::Type t) {
        r.engine.findObject(path)->GetComponent<EventTrigger>()->fire(t, PointerEvent{});
    };
    fire("Controls/Gas", EventTrigger::Type::PointerDown);
    fire("Controls/Left", EventTrigger::Type::PointerDown);
    EXPECT_FLOAT_EQ(TouchDriveButton::combined().throttle, 1.0f);
    EXPECT_FLOAT_EQ(TouchDriveButton::combined().steer, -0.5f);
    fire("Controls/Brake", EventTrigger::Type::PointerDown);  // both pedals: they cancel
    EXPECT_FLOAT_EQ(TouchDriveButton::combined().throttle, 0.0f);
    fire("Controls/Brake", EventTrigger::Type::PointerUp);
    EXPECT_FLOAT_EQ(TouchDriveButton::combined().throttle, 1.0f);
    // Keys on top of touch are clamped, not doubled.
    Input::setDeviceDrive({1.0f, -1.0f});
    EXPECT_FLOAT_EQ(TouchDriveButton::combined().throttle, 1.0f);
    EXPECT_FLOAT_EQ(TouchDriveButton::combined().steer, -1.0f);
    Input::setDeviceDrive({});
    // The pause hides the controls while a finger is still down: nothing stays held.
    r.engine.findObject("Controls")->SetActive(false);
    EXPECT_FLOAT_EQ(TouchDriveButton::total().throttle, 0.0f);
    EXPECT_FLOAT_EQ(TouchDriveButton::total().steer, 0.0f);
    r.engine.findObject("Controls")->SetActive(true);
    EXPECT_FLOAT_EQ(TouchDriveButton::total().throttle, 0.0f);
}

// Stands in for the level manager: it sets its Loader on its own first frame.
class FakeManager : public Component {
public:
    static void Reflect(ClassBuilder<FakeManager>& c) { c.field("pick", &FakeManager::pick).field("Loader", &FakeManager::Loader); }
    Ref<GameObject> pick;
    Ref<GameObject> Loader;
    void Start() override { Loader = pick; }
};
RP_COMPONENT(FakeManager)

using BikeCamera = EngineFixture;

TEST_F(BikeCamera, TakesTheManagersLoaderEvenWhenItStartsFirstAndSettlesBehindIt) {
    // The camera comes first in the scene, so its first frame runs before the manager's.
    json cam = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "targetComponent": "FakeManager", "targetField": "Loader"}]})");
    json mgr = json::parse(R"({"name": "Manager", "components": [{"type": "FakeManager", "pick": "@Bike"}]})");
    Ride r({cam, flatGround(), namedBike(2, {3, 0, 3}, 90), mgr});
    r.seconds(3.0f);
    auto* c = r.engine.findObject("Cam")->GetComponent<BikeFollowCamera>();
    ASSERT_EQ(c->target.get(), &r.bike());
    Vec3 cp = r.engine.findObject("Cam")->position();
    Vec3 bp = r.bike().position();
    // Heading 90 faces +x: the camera sits 6 m toward -x, above, looking at the bike.
    EXPECT_NEAR(cp.x, bp.x - c->distance, 0.2f);
    EXPECT_NEAR(cp.z, bp.z, 0.2f);
    EXPECT_NEAR(cp.y, bp.y + c->height, 0.2f);
    EXPECT_GT(glm::dot(r.engine.findObject("Cam")->forward(), glm::normalize(bp - cp)), 0.98f);
}

TEST_F(BikeCamera, ANameThatIsNoObjectFieldIsSaidOnceAndLeavesTheCameraAlone) {
    json cam = json::parse(R"({"name": "Cam", "position": [1, 2, 3], "components": [{"type": "BikeFollowCamera", "targetComponent": "FakeManager", "targetField": "pick2"}]})");
    json mgr = json::parse(R"({"name": "Manager", "components": [{"type": "FakeManager"}]})");
    log::Capture cap;
    Ride r({cam, mgr});
    r.seconds(0.2f);
    EXPECT_EQ(r.engine.findObject("Cam")->position(), Vec3(1, 2, 3));
    auto lines = cap.lines();
    // Once on the first frame, once more on the first LateUpdate, then never again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BikeFollowCamera: FakeManager has no object field 'pick2'"), 2);
}

// Resolves object paths and runs frames, as the runner would.
struct FakeContext : automation::Context {
    Engine& e;
    explicit FakeContext(Engine& en) : e(en) {}
    void runFrame(const std::function<void()>& input) override { e.runFrame(input); }
    GameObject* resolveTarget(const std::string& w, std::string* why) override {
        GameObject* g = e.findObject(w);
        if (!g) *why = "no " + w;
        return g;
    }
    void print(const std::string&) override {}
};

TEST(BikeCommands, PlaceMovesTheBikeWithItsBodyAndStopsIt) {
    json end = json::parse(R"({"name": "EndPoint", "position": [40, 0.2, -10]})");
    Ride r({flatGround(), namedBike(3), end});
    r.drive(1.0f, 0.0f);
    r.seconds(3.0f);
    const automation::Handler* place = automation::findCommand("place");
    ASSERT_NE(place, nullptr);
    FakeContext ctx(r.engine);
    r.drive(0.0f, 0.0f);
    EXPECT_EQ((*place)(ctx, {"Bike", "EndPoint"}).kind, automation::Result::Ok);
    EXPECT_NEAR(glm::length(r.bike().position() - Vec3(40, 0.2f, -10)), 0.0f, 0.3f);
    r.seconds(1.0f);
    EXPECT_NEAR(glm::length(r.bike().position() - Vec3(40, 0, -10)), 0.0f, 0.6f);  // stayed, at rest
    EXPECT_EQ((*place)(ctx, {"Bike", "Nowhere"}).kind, automation::Result::Error);
    EXPECT_EQ((*place)(ctx, {"Bike"}).kind, automation::Result::Error);
}

TEST(BikeCommands, LaunchSendsTheBikeOffOnTheMarksHeadingWithItsWheelsTurning) {
    // The mark is pitched and rolled: only its heading counts, so the bike leaves upright.
    json mark = json::parse(R"({"name": "Mark", "position": [10, 4, 20], "rotation": [20, 90, 10]})");
    Ride r({flatGround(), namedBike(3), mark});
    r.seconds(0.5f);
    const automation::Handler* launch = automation::findCommand("launch");
    ASSERT_NE(launch, nullptr);
    FakeContext ctx(r.engine);
    EXPECT_EQ((*launch)(ctx, {"Bike", "Mark", "15"}).kind, automation::Result::Ok);
    EXPECT_NEAR(glm::length(r.bike().position() - Vec3(10, 4, 20)), 0.0f, 0.35f);
    EXPECT_GT(glm::dot(r.bike().forward(), kRight), 0.99f);
    EXPECT_GT(r.uprightness(), 0.99f);
    // Still in the air a few frames on: moving along +x at the speed given, front wheel spinning.
    Quat before = r.engine.findObject("Bike/WheelFront")->localRotation();
    r.seconds(0.1f);
    EXPECT_FALSE(r.controller().grounded);
    EXPECT_NEAR(r.bike().GetComponent<Rigidbody>()->velocity().x, 15.0f, 0.5f);
    Quat after = r.engine.findObject("Bike/WheelFront")->localRotation();
    float turned = glm::degrees(glm::angle(glm::inverse(before) * after));
    EXPECT_GT(turned, 30.0f);  // 1.5 m of tread on a 0.34 m wheel is about 250 degrees
    // It lands and rides on.
    r.seconds(2.0f);
    EXPECT_GT(r.bike().position().x, 35.0f);
    EXPECT_EQ(r.controller().resets, 0);

    EXPECT_EQ((*launch)(ctx, {"Bike", "Mark", "fast"}).kind, automation::Result::Error);
    EXPECT_EQ((*launch)(ctx, {"Bike", "Nowhere", "3"}).kind, automation::Result::Error);
    EXPECT_EQ((*launch)(ctx, {"Bike", "Mark"}).kind, automation::Result::Error);
}

}  // namespace
