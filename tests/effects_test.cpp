// Effects of the ride on their own: the rider's posture on a bike set by hand.
#include <gtest/gtest.h>

#include "platform/effects/rider_pose.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/vehicle/bike_controller.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

struct PosedBike {
    FreshProcess fresh;
    Engine engine;
    GameObject* bike;
    BikeController* controller;
    RiderPose* pose;
    GameObject* upper;
    PosedBike() {
        engine.registerSceneText("T", R"({"objects": [{"name": "Bike", "components": [{"type": "BikeController", "topSpeed": 100}],
            "children": [{"name": "Rider", "position": [0, 0.9, -0.2],
                          "components": [{"type": "RiderPose", "upper": "@./Upper"}],
                          "children": [{"name": "Upper"}]}]}]})");
        EXPECT_TRUE(engine.openScene("T"));
        bike = engine.findObject("Bike");
        controller = bike->GetComponent<BikeController>();
        pose = engine.findObject("Bike/Rider")->GetComponent<RiderPose>();
        upper = engine.findObject("Bike/Rider/Upper");
        controller->grounded = true;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame();
    }
};

}  // namespace

TEST(RiderPose, HangsOffIntoTurnsTucksAtSpeedAndRisesInTheAir) {
    PosedBike b;
    b.run(30);
    EXPECT_NEAR(b.pose->roll, 0.0f, 1e-3f);
    EXPECT_NEAR(b.pose->pitch, 0.0f, 1e-3f);

    // Leaning 30 degrees to the right (right side down): the rider leans further in, and
    // the hips move to the inside of the turn.
    b.bike->setLocalRotation(glm::angleAxis(glm::radians(-30.0f), kForward));
    b.controller->speed = 50.0f;
    b.run(60);
    EXPECT_GT(b.pose->roll, 8.0f);
    EXPECT_LT(b.pose->roll, 25.01f);
    Vec3 riderUp = b.engine.findObject("Bike/Rider")->up();
    Vec3 bikeUp = b.bike->up();
    EXPECT_GT(glm::dot(riderUp, kRight), glm::dot(bikeUp, kRight) + 0.05f) << "not leaning beyond the bike";
    EXPECT_GT(b.engine.findObject("Bike/Rider")->localPosition().x, 0.0f);

    // Upright at top speed: tucked in, leaning forward.
    b.bike->setLocalRotation(Quat(1, 0, 0, 0));
    b.controller->speed = 100.0f;
    b.run(60);
    EXPECT_NEAR(b.pose->roll, 0.0f, 0.5f);
    float tucked = b.pose->pitch;
    EXPECT_GT(tucked, 8.0f);
    EXPECT_GT(glm::dot(b.upper->up(), kForward), 0.1f) << "the upper body does not lean forward";

    // Hard on the brake: sits up.
    Input::setScriptDrive(Input::DriveInput{-1.0f, 0.0f});
    b.run(60);
    EXPECT_LT(b.pose->pitch, tucked - 5.0f);
    // In the air: up off the seat, back from the tuck.
    Input::setScriptDrive(std::nullopt);
    b.controller->grounded = false;
    b.run(60);
    EXPECT_LT(b.pose->pitch, tucked - 3.0f);
    // Paused: the pose holds.
    float held = b.pose->pitch;
    b.engine.setTimeScale(0.0f);
    b.controller->grounded = true;
    b.run(30);
    EXPECT_FLOAT_EQ(b.pose->pitch, held);
}
