// The motorbike: upright for a beginner, lively on a ramp, back on its wheels after a fall,
// the same ride every time; its touch buttons, chase camera and the `place` command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "bike/bike_controller.h"
#include "bike/bike_follow_camera.h"
#include "bike/touch_controls.h"
#include "bike/touch_drive_button.h"
#include "tests/engine_fixture.h"

using namespace rp;
using nlohmann::json;

namespace {

// The bikes exactly as the shipped scenes have them: the templates every scene's bikes are
// copies of (scenes/_level_bikes.json, written by tools/gen_levels.py from tools/bike_models.py),
// active, as "Bike Test" places them.
json bikeFromScenes(int n) {
    std::ifstream in(std::string(RAMPRIDER_SOURCE_DIR) + "/scenes/_level_bikes.json");
    EXPECT_TRUE(in.good());
    json doc = json::parse(in);
    const std::string name = "PlainBike" + std::to_string(n);
    if (!doc["templates"].contains(name)) {
        ADD_FAILURE() << "no template " << name;
        return {};
    }
    json bike = doc["templates"][name];
    bike["active"] = true;
    return bike;
}

// Big enough for a minute at top speed, not so big that Bullet's ray test against it loses
// precision (at 2 km a wheel's ray now and then misses the ground far from its centre).
json flatGround() {
    return json::parse(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [1000, 1, 1000]}]})");
}

EngineConfig fixedSteps(double frameTime = 0.02) {
    EngineConfig c;
    c.frameTime = frameTime;
    return c;
}

// A frame time other than one step.
struct FramesOf {
    double seconds;
};

// One frame a step unless told otherwise.
struct Ride {
    FreshProcess fresh;
    Engine engine;
    PhysicsModule physics;
    explicit Ride(std::vector<json> objects) : Ride(std::move(objects), FramesOf{0.02}) {}
    Ride(std::vector<json> objects, FramesOf frame) : engine(fixedSteps(frame.seconds)) {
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
        int frames = static_cast<int>(std::lround(s / engine.frameTime()));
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
    EXPECT_GT(highest, 1.2f);      // well above the lip (0.8 m: the wedge stands half in the ground)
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

TEST(TouchDrive, TheButtonsShowForTouchAndHideForKeysAndPads) {
    Ride r(std::vector<json>{json::parse(R"({"name": "Controls", "components": [{"type": "CanvasGroup"}, {"type": "TouchControls"}]})")});
    auto* group = r.engine.findObject("Controls")->GetComponent<CanvasGroup>();
    struct Case {
        Input::Source last;
        bool shown;
    } cases[] = {{Input::Source::None, true}, {Input::Source::Keys, false}, {Input::Source::Touch, true},
                 {Input::Source::Pad, false}, {Input::Source::Touch, true}};
    for (const Case& c : cases) {
        Input::noteSource(c.last);
        r.seconds(0.02f);
        EXPECT_EQ(group->alpha, c.shown ? 1.0f : 0.0f) << static_cast<int>(c.last);
        EXPECT_EQ(group->blocksRaycasts, c.shown);
    }
    EXPECT_TRUE(r.engine.findObject("Controls")->activeSelf()) << "whether they are on is the level's business";
    Input::noteSource(Input::Source::None);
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
    // Heading 90 faces +x: the camera sits `distance` toward -x, above, looking past the
    // bike along its heading with the bike well in view.
    EXPECT_NEAR(cp.x, bp.x - c->distance, 0.2f);
    EXPECT_NEAR(cp.z, bp.z, 0.2f);
    EXPECT_NEAR(cp.y, bp.y + c->height, 0.2f);
    Vec3 look = r.engine.findObject("Cam")->forward();
    EXPECT_GT(look.x, 0.9f);
    EXPECT_GT(glm::dot(look, glm::normalize(bp - cp)), std::cos(glm::radians(20.0f)));
}

Vec3 camPlace(Ride& r) { return r.engine.findObject("Cam")->position(); }
BikeFollowCamera& cam(Ride& r) { return *r.engine.findObject("Cam")->GetComponent<BikeFollowCamera>(); }

TEST_F(BikeCamera, ClearPlaceStopsShortOfSolidGeometryAndStaysAboveTheFloor) {
    // A wall across z = 5..6, a trigger across z = -6, a loose crate at x = 5.
    json wall = json::parse(R"({"name": "Wall", "position": [0, 2, 5.5], "components": [{"type": "BoxCollider", "size": [20, 4, 1]}]})");
    json zone = json::parse(R"({"name": "Zone", "position": [0, 2, -6], "components": [{"type": "BoxCollider", "size": [20, 4, 1], "isTrigger": true}]})");
    json crate = json::parse(R"({"name": "Crate", "position": [5, 2, 0], "components": [{"type": "BoxCollider", "size": [1, 4, 4]}, {"type": "Rigidbody", "mass": 5, "useGravity": false}]})");
    Ride r({wall, zone, crate});
    r.seconds(0.1f);
    struct Case {
        const char* what;
        Vec3 to;
        float floor;
        Vec3 want;
    } cases[] = {
        {"open air", {0, 2, -3}, -1e6f, {0, 2, -3}},
        {"wall in the way", {0, 2, 10}, -1e6f, {0, 2, 4.7f}},
        {"a trigger is looked through", {0, 2, -10}, -1e6f, {0, 2, -10}},
        {"a moving body is looked through", {10, 2, 0}, -1e6f, {10, 2, 0}},
        {"under the water", {0, -5, -3}, -2.0f, {0, -1.7f, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3 got = camera::clearPlace({0, 2, 0}, c.to, 0.3f, c.floor);
        EXPECT_NEAR(glm::length(got - c.want), 0.0f, 0.05f) << got.x << " " << got.y << " " << got.z;
    }
}

TEST_F(BikeCamera, AWallBehindTheBikePullsTheChaseCameraInFrontOfIt) {
    json c = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "target": "@Bike"}]})");
    json wall = json::parse(R"({"name": "Wall", "position": [0, 3, -3.5], "components": [{"type": "BoxCollider", "size": [20, 6, 1]}]})");
    Ride r({c, flatGround(), wall, namedBike(1)});
    r.seconds(1.0f);
    Vec3 p = camPlace(r);
    EXPECT_GT(p.z, -3.0f + cam(r).radius - 0.05f) << "in front of the wall's face";
    EXPECT_LT(p.z, 0.0f) << "still behind the bike";
}

TEST_F(BikeCamera, CyclesChaseNearAndOnboard) {
    json c = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "target": "@Bike"}]})");
    Ride r({c, flatGround(), namedBike(3)});
    r.seconds(1.0f);
    float back[3], up[3];
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(cam(r).view, v);
        Vec3 d = camPlace(r) - r.bike().position();
        back[v] = -d.z;
        up[v] = d.y;
        cam(r).NextView();
        r.seconds(0.1f);
    }
    EXPECT_EQ(cam(r).view, 0) << "and round again";
    EXPECT_GT(back[0], back[1]);
    EXPECT_GT(back[1], 1.0f);
    EXPECT_LT(std::abs(back[2]), 1.0f) << "onboard sits on the bike";
    EXPECT_NEAR(up[2], cam(r).onboardHeight, 0.1f);
    EXPECT_GT(up[0], up[1]);
}

// From the onboard view nothing of the bike is in sight: the eye is ahead of the rider's
// helmet and visor, clear of the near plane, and above every part of the bike ahead of it.
TEST_F(BikeCamera, OnboardTheEyeIsAheadOfTheRidersVisor) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("bike " + std::to_string(n));
        json c = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "target": "@Bike", "view": 2}]})");
        Ride r({c, flatGround(), namedBike(n)});
        r.seconds(0.5f);
        Vec3 eye = camPlace(r);
        int seen = 0;
        r.engine.forEachObject([&](GameObject& o) {
            if (!o.GetComponent<MeshRenderer>() || &o == r.engine.findObject("Cam")) return;
            for (GameObject* p = o.parent(); p; p = p->parent())
                if (p == &r.bike()) {
                    ++seen;
                    // The part's centre must lie behind the eye, or below its view.
                    Vec3 d = o.position() - eye;
                    float ahead = glm::dot(d, r.bike().forward());
                    float below = -glm::dot(d, kUp);
                    EXPECT_TRUE(ahead < -0.1f || below > ahead * std::tan(glm::radians(40.0f))) << o.name() << " in view";
                    break;
                }
        });
        EXPECT_GT(seen, 5);
    }
}

// A slide (travel 40 degrees off the heading) turns the chase view by a little, not round to
// the bike's side.
TEST_F(BikeCamera, ASlideDoesNotSwingTheViewToTheSide) {
    json c = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "target": "@Bike"}]})");
    Ride r({c, flatGround(), namedBike(3)});
    r.seconds(0.5f);
    float worst = 0.0f;
    r.seconds(1.0f, [&] {
        r.bike().GetComponent<Rigidbody>()->setVelocity(Vec3(std::sin(glm::radians(40.0f)), 0.0f, std::cos(glm::radians(40.0f))) * 12.0f);
        Vec3 d = r.bike().position() - camPlace(r);
        Vec3 f = r.bike().forward();
        d.y = f.y = 0.0f;
        worst = std::max(worst, glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(d), glm::normalize(f)), -1.0f, 1.0f))));
    });
    EXPECT_LT(worst, 20.0f) << "degrees between the view and the bike's heading";
}

TEST_F(BikeCamera, SwingsInBehindTheDirectionOfTravelWithAShortLag) {
    json c = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "target": "@Bike"}]})");
    Ride r({c, flatGround(), namedBike(3)});
    r.drive(1.0f, 0.0f);
    r.seconds(2.0f);
    // A hard turn, then straight on the new heading.
    r.drive(0.6f, 1.0f);
    r.seconds(1.2f);
    r.drive(0.6f, 0.0f);
    r.seconds(0.6f);
    auto behind = [&] {
        Vec3 d = r.bike().position() - camPlace(r);
        Vec3 v = r.bike().GetComponent<Rigidbody>()->velocity();
        d.y = v.y = 0.0f;
        return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(d), glm::normalize(v)), -1.0f, 1.0f)));
    };
    EXPECT_LT(behind(), 4.0f) << "degrees off the line of travel, 0.6 s after the turn";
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


// ---- handling a player feels -------------------------------------------------------------------

float headingDeg(GameObject& g) {
    Vec3 f = g.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// Sets the bike rolling straight along +z at `v` m/s.
void rollAt(Ride& r, float v) {
    r.seconds(0.1f);
    r.bike().GetComponent<Rigidbody>()->setVelocity({0.0f, 0.0f, v});
    r.controller().SpinWheels(v);
}

// Holds a speed with the throttle alone, as a rider does with a key (on above the speed,
// off below it): the steering under test is not disturbed by the hold.
float keyThrottle(Ride& r, float v) { return r.controller().speed / 3.6f < v ? 1.0f : 0.0f; }

TEST(Handling, ATapOfSteerTurnsALittleAndTheBikeThenHoldsItsNewHeading) {
    struct Case {
        int bike;
        float speed;  // m/s
        float tap;    // seconds the key is down
        float steer;
    } cases[] = {{1, 8.6f, 0.1f, 1.0f}, {1, 8.6f, 0.3f, -1.0f}, {1, 12.0f, 0.3f, 1.0f}, {3, 15.0f, 0.2f, 1.0f},
                 {6, 30.0f, 0.25f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bike " << c.bike << " at " << c.speed << " m/s, tap " << c.tap << " s");
        Ride r({flatGround(), namedBike(c.bike)});
        rollAt(r, c.speed);
        auto keys = [&](float steer) {
            Input::setScriptDrive(Input::DriveInput{keyThrottle(r, c.speed), steer, true});
        };
        float widest = 0.0f;
        auto each = [&](float steer) {
            return [&r, &widest, &keys, steer] {
                keys(steer);
                widest = std::max(widest, std::abs(r.bike().position().x));
            };
        };
        r.seconds(1.0f, each(0.0f));
        float before = headingDeg(r.bike());
        r.seconds(c.tap, each(c.steer));
        r.seconds(1.0f, each(0.0f));
        float settled = headingDeg(r.bike());
        float aside = widest;
        r.seconds(2.0f, each(0.0f));
        float later = headingDeg(r.bike());
        float turned = (settled - before) * c.steer;
        EXPECT_GT(turned, 0.5f) << "the tap turns the bike its way";
        EXPECT_LT(turned, 13.0f) << "a tap is a correction, not a turn";
        EXPECT_NEAR(later, settled, 0.5f) << "with the bars centred it holds its heading";
        EXPECT_LT(aside, 3.5f) << "a second after the tap it is still on a 7 m road";
        EXPECT_LT(std::abs(glm::dot(r.bike().right(), kUp)), 0.03f) << "and stands upright again";
    }
}

// Full steer held through a bend while the throttle is let go, or the brake pulled: the bike
// slows, and turns as a slower bike would (a little tighter), never spinning round.
TEST(Handling, LettingGoOfTheThrottleMidTurnChangesTheSpeedNotTheHeading) {
    struct Case {
        int bike;
        float speed;  // m/s
    } cases[] = {{1, 12.0f}, {1, 16.0f}, {3, 16.0f}, {6, 16.0f}, {6, 25.0f}};
    for (const Case& c : cases) {
        // Turned for a second with the throttle holding the speed, then a second more with
        // the throttle held on, let go, or the brake full on.
        float turned[3] = {};
        for (int how = 0; how < 3; ++how) {
            Ride r({flatGround(), namedBike(c.bike)});
            rollAt(r, c.speed);
            r.seconds(1.0f, [&] { Input::setScriptDrive(Input::DriveInput{keyThrottle(r, c.speed), 1.0f, true}); });
            float before = headingDeg(r.bike());
            float then = how == 0 ? 1.0f : how == 1 ? 0.0f : -1.0f;
            float unwound = 0.0f, last = before;
            r.seconds(1.0f, [&] {
                Input::setScriptDrive(Input::DriveInput{then, 1.0f, true});
                float h = headingDeg(r.bike());
                float d = std::remainder(h - last, 360.0f);
                unwound += d;
                last = h;
            });
            turned[how] = unwound;
            EXPECT_EQ(r.controller().resets, 0);
        }
        SCOPED_TRACE(::testing::Message() << "bike " << c.bike << " at " << c.speed << " m/s, turned " << turned[0]
                                          << " degrees with the throttle on");
        EXPECT_GT(turned[0], 10.0f) << "full steer turns";
        EXPECT_LT(std::abs(turned[1] - turned[0]), 8.0f) << "throttle let go: " << turned[1];
        // Braking hard, the bike slows so much that it turns less: what matters is no spin.
        EXPECT_LT(turned[2], turned[0] + 8.0f) << "braking: " << turned[2];
        EXPECT_GT(turned[2], 0.0f) << "braking: " << turned[2];
    }
}

TEST(Handling, FullThrottleFromRestKeepsTheFrontWheelDown) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("bike " + std::to_string(n));
        Ride r({flatGround(), namedBike(n)});
        r.seconds(0.5f);
        Input::setScriptDrive(Input::DriveInput{1.0f, 0.0f, true});
        int steps = 0, frontUp = 0;
        float steepest = 0.0f;
        r.seconds(6.0f, [&] {
            ++steps;
            frontUp += !r.controller().frontGrounded;
            steepest = std::max(steepest, glm::degrees(std::asin(r.bike().forward().y)));
        });
        EXPECT_EQ(frontUp, 0) << "of " << steps << " steps";
        EXPECT_LT(steepest, 8.0f) << "degrees nose up";
    }
}

// The courses lay no bend wider than this (tools/bike_models.py, WIDEST_BEND_RADIUS): every
// bike must get round it at its top speed, within the road.
constexpr float kWidestBend = 100.0f;

TEST(Handling, AtTopSpeedTheSteeringHoldsTheWidestBendOnA7mRoad) {
    constexpr float kHalfRoad = 3.5f;
    constexpr float kBendStart = 40.0f;  // z where the straight turns into the bend
    for (int n = 1; n <= 6; ++n) {
        for (float side : {1.0f, -1.0f}) {
            SCOPED_TRACE(::testing::Message() << "bike " << n << (side > 0 ? " right" : " left"));
            Ride r({flatGround(), namedBike(n)});
            float top = r.controller().topSpeed / 3.6f;
            rollAt(r, top);
            // The road's centre line: along +z to the bend, then round a centre R to the side.
            Vec3 centre(side * kWidestBend, 0.0f, kBendStart);
            auto along = [&](Vec3 p) {  // distance along the centre line from the bend's start
                if (p.z < kBendStart) return p.z - kBendStart;
                return kWidestBend * std::atan2(p.z - kBendStart, kWidestBend - side * p.x);
            };
            auto line = [&](float s) {
                if (s < 0.0f) return Vec3(0.0f, 0.0f, kBendStart + s);
                float a = s / kWidestBend;
                return centre + Vec3(-side * kWidestBend * std::cos(a), 0.0f, kWidestBend * std::sin(a));
            };
            float worst = 0.0f, slowest = 1e9f;
            bool round = false;
            r.seconds(16.0f, [&] {
                if (round) return;
                Vec3 p = r.bike().position();
                p.y = 0.0f;
                float s = along(p);
                float off = glm::length(p - line(s));
                if (s > 0.0f) off = glm::length(p - centre) - kWidestBend;
                worst = std::max(worst, std::abs(off));
                slowest = std::min(slowest, r.controller().speed / 3.6f);
                round = s > kWidestBend * glm::half_pi<float>();
                // A rider on the keys, eyes on the line 0.8 s ahead: full steer toward it
                // while it lies off the nose, none while the nose is on it.
                Vec3 to = line(s + 0.8f * top) - p;
                Vec3 f = r.bike().forward();
                float across = glm::degrees(std::atan2(f.z * to.x - f.x * to.z, f.x * to.x + f.z * to.z));
                float steer = across > 1.0f ? 1.0f : across < -1.0f ? -1.0f : 0.0f;
                Input::setScriptDrive(Input::DriveInput{1.0f, steer, true});
            });
            ASSERT_TRUE(round) << "it got round a quarter of the bend";
            EXPECT_LT(worst, kHalfRoad) << "m off the centre line at worst";
            EXPECT_GT(slowest, 0.85f * top) << "the tyres hold: no slide, no stop";
            EXPECT_EQ(r.controller().resets, 0);
            EXPECT_GT(r.uprightness(), 0.7f);
        }
    }
}

TEST(Handling, AKerbStopsTheBikeInsteadOfLiftingIt) {
    // A kerb as the levels lay them: 0.5 m high and wide, along z, its face at x = 3.
    json kerb = json::parse(R"({"name": "Kerb", "position": [3.25, 0.25, 30],
        "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 80]}]})");
    for (float angle : {10.0f, 25.0f, 45.0f}) {
        for (float speed : {6.0f, 14.0f}) {
            SCOPED_TRACE(::testing::Message() << angle << " degrees at " << speed << " m/s");
            Ride r({flatGround(), kerb, namedBike(2, {0, 0, 0}, angle)});
            r.seconds(0.1f);
            Vec3 dir(std::sin(glm::radians(angle)), 0.0f, std::cos(glm::radians(angle)));
            r.bike().GetComponent<Rigidbody>()->setVelocity(dir * speed);
            r.controller().SpinWheels(speed);
            float highest = 0.0f, furthest = 0.0f;
            r.seconds(3.0f, [&] {
                Input::setScriptDrive(Input::DriveInput{keyThrottle(r, speed), 0.0f, true});
                highest = std::max(highest, r.bike().position().y);
                furthest = std::max(furthest, r.bike().position().x);
            });
            EXPECT_LT(highest, 0.2f) << "never up on the kerb";
            EXPECT_LT(furthest, 3.0f) << "never over it";
            EXPECT_EQ(r.controller().resets, 0);
        }
    }
}

// The showroom's bar (1 to 5) for bike n, as the shipped menu scene draws it.
int showroomBar(int n, const std::string& stat) {
    static const json doc = [] {
        std::ifstream in(std::string(RAMPRIDER_SOURCE_DIR) + "/scenes/Main Menu.json");
        return json::parse(in);
    }();
    std::function<const json*(const json&, const std::string&)> find = [&](const json& o, const std::string& name) -> const json* {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            for (const json& c : o["children"])
                if (const json* f = find(c, name)) return f;
        return nullptr;
    };
    for (const json& root : doc["objects"])
        if (const json* card = find(root, "Info" + std::to_string(n)))
            if (const json* bar = find(*card, stat))
                if (const json* fill = find(*bar, "Fill")) {
                    const json& rect = (*fill)["components"][0];
                    return static_cast<int>(std::lround((rect["offsetMax"][0].get<float>() - rect["offsetMin"][0].get<float>()) / 33.0f));
                }
    ADD_FAILURE() << "no bar " << stat << " for bike " << n;
    return 0;
}

TEST(Handling, TheShowroomBarsSayHowTheBikesRideDifferently) {
    // What a player feels, measured: top speed, how soon 50 km/h comes, and how quickly the
    // bike turns at full steer at 50 km/h, a speed every bike holds with throttle to spare (at
    // its own top speed the slowest bike would slow in the turn, and turn tighter for it).
    struct Felt {
        float top = 0.0f, toFifty = 0.0f, turn = 0.0f;
    } felt[7];
    for (int n = 1; n <= 6; ++n) {
        {
            Ride r({flatGround(), namedBike(n)});
            r.seconds(0.2f);
            r.drive(1.0f, 0.0f);
            float t = 0.0f;
            r.seconds(12.0f, [&] {
                t += 0.02f;
                if (felt[n].toFifty == 0.0f && r.controller().speed >= 50.0f) felt[n].toFifty = t;
                felt[n].top = std::max(felt[n].top, r.controller().speed);
            });
        }
        Ride turn({flatGround(), namedBike(n)});
        rollAt(turn, 50.0f / 3.6f);
        turn.seconds(1.5f, [&] { Input::setScriptDrive(Input::DriveInput{keyThrottle(turn, 50.0f / 3.6f), 1.0f}); });
        felt[n].turn = turn.bike().GetComponent<Rigidbody>()->angularVelocity().y;
    }
    struct Stat {
        const char* bar;
        float (*better)(const Felt&);  // larger is better
    } stats[] = {{"Speed", [](const Felt& f) { return f.top; }},
                 {"Accel", [](const Felt& f) { return -f.toFifty; }},
                 {"Grip", [](const Felt& f) { return f.turn; }}};
    for (const Stat& s : stats) {
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b) {
                if (showroomBar(a, s.bar) <= showroomBar(b, s.bar)) continue;
                EXPECT_GT(s.better(felt[a]), s.better(felt[b])) << s.bar << ": bike " << a << " shows more than bike " << b;
            }
        EXPECT_GT(showroomBar(6, s.bar), showroomBar(1, s.bar)) << s.bar << " tells the bikes apart";
    }
}

// ---- drawn smoothly at any frame rate -----------------------------------------------------------

// Runs `fn` when a frame is drawn: what the player would see.
struct AtDrawing : EngineModule {
    std::function<void()> fn;
    void render() override { fn(); }
};

// How far the least and the most of the frame-to-frame distances stray from their mean, as
// shares of it.
float unevenness(const std::vector<Vec3>& places) {
    std::vector<float> d;
    for (size_t i = 1; i < places.size(); ++i) d.push_back(glm::length(places[i] - places[i - 1]));
    float mean = 0.0f;
    for (float x : d) mean += x / static_cast<float>(d.size());
    auto [lo, hi] = std::minmax_element(d.begin(), d.end());
    return std::max(mean - *lo, *hi - mean) / mean;
}

// What the player sees of a bike coasting straight at 15 m/s: the bike, the chase camera and
// the front wheel's turn, frame by frame.
struct Seen {
    std::vector<Vec3> bike, camera, physics;
    std::vector<float> camToBike, wheelTurn;
};

Seen coastAndWatch(double frameTime, bool smooth, const std::function<void(Ride&, int)>& atFrame = {}) {
    json c = json::parse(R"({"name": "Cam", "components": [{"type": "BikeFollowCamera", "target": "@Bike"}]})");
    json mark = json::parse(R"({"name": "Mark", "position": [30, 0.3, 60], "rotation": [0, 90, 0]})");
    json b = namedBike(1);
    b["components"][0]["interpolate"] = smooth;
    Ride r({c, flatGround(), b, mark}, FramesOf{frameTime});
    rollAt(r, 15.0f);
    r.seconds(0.5f);
    Seen s;
    GameObject& bike = r.bike();
    GameObject& wheel = *r.engine.findObject("Bike/WheelFront");
    GameObject& cam = *r.engine.findObject("Cam");
    Quat lastWheel = wheel.localRotation();
    AtDrawing probe;
    probe.fn = [&] {
        s.bike.push_back(bike.position());
        s.camera.push_back(cam.position());
        s.camToBike.push_back(glm::length(cam.position() - bike.position()));
        s.wheelTurn.push_back(glm::angle(glm::inverse(lastWheel) * wheel.localRotation()));
        lastWheel = wheel.localRotation();
    };
    r.engine.addModule(&probe);
    const int frames = static_cast<int>(std::lround(0.6 / frameTime));
    for (int i = 0; i < frames; ++i) {
        if (atFrame) atFrame(r, i);
        r.engine.runFrame();
        s.physics.push_back(bike.position());
    }
    r.engine.removeModule(&probe);
    return s;
}

// The world steps 50 times a second; frames come 60 or 144 times a second. Unsmoothed, one
// frame in six at 60 shows the bike and the world standing still, the next one jumping.
TEST(BikeDrawn, RidingStraightTheBikeTheCameraAndTheWheelsMoveEvenlyAt60And144FramesASecond) {
    for (double frameTime : {1.0 / 60.0, 1.0 / 144.0}) {
        SCOPED_TRACE(testing::Message() << std::lround(1.0 / frameTime) << " frames a second");
        Seen s = coastAndWatch(frameTime, true);
        EXPECT_LT(unevenness(s.bike), 0.1f) << "the bike's travel from frame to frame";
        EXPECT_LT(unevenness(s.camera), 0.1f) << "the camera's, so the world moves evenly";
        auto [near, far] = std::minmax_element(s.camToBike.begin(), s.camToBike.end());
        EXPECT_LT(*far - *near, 0.02f * *far) << "the bike stays put on the screen";
        std::vector<float> turns(s.wheelTurn.begin() + 1, s.wheelTurn.end());
        auto [least, most] = std::minmax_element(turns.begin(), turns.end());
        EXPECT_LT(*most - *least, 0.1f * *most) << "the wheel turns evenly";
        // Where the bike is for everything but the drawing is where it would be unsmoothed.
        EXPECT_TRUE(coastAndWatch(frameTime, false).physics == s.physics) << "the smoothing changed the ride";
    }
    EXPECT_GT(unevenness(coastAndWatch(1.0 / 60.0, false).bike), 0.9f) << "unsmoothed, frames that stand still";
}

// A bike sent elsewhere (`launch`, a reset onto its wheels) is drawn there on the next frame,
// and the camera is with it: nothing is drawn on the way.
TEST(BikeDrawn, ALaunchIsDrawnAtTheMarkOnTheNextFrameNotOnItsWay) {
    const Vec3 mark(30, 0.3f, 60);
    const automation::Handler* launch = automation::findCommand("launch");
    ASSERT_NE(launch, nullptr);
    // In a frame with no physics step, where only the smoothing decides what is drawn.
    int launchedAt = -1;
    Seen s = coastAndWatch(1.0 / 60.0, true, [&](Ride& r, int frame) {
        if (launchedAt >= 0 || frame < 20 || r.engine.fixedStepFraction() + (1.0f / 60.0f) / Time::fixedDeltaTime() > 0.99f) return;
        launchedAt = frame;
        FakeContext ctx(r.engine);
        EXPECT_EQ((*launch)(ctx, {"Bike", "Mark", "15"}).kind, automation::Result::Ok);
    });
    ASSERT_GE(launchedAt, 20);
    // The command runs a frame of its own: drawn at index `launchedAt`, then the loop's.
    float before = s.camToBike[launchedAt - 1];
    for (size_t i = launchedAt; i < launchedAt + 6u; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i - launchedAt << " from the launch");
        Vec3 d = s.bike[i] - mark;
        EXPECT_NEAR(d.z, 0.0f, 0.1f);
        EXPECT_GT(d.x, -0.05f) << "not short of the mark";
        EXPECT_LT(d.x, 15.0f * (i - launchedAt + 1) / 60.0f + 0.05f) << "nor further on than it has ridden since";
        EXPECT_NEAR(s.camToBike[i], before, 0.1f * before);
    }
}

}  // namespace
