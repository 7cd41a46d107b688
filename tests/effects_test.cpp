// Effects of the ride on their own: the rider's posture on a bike set by hand, particles and
// skid marks, and what a bike throws off and leaves behind on the ground it rides.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "bike/bike_effects.h"
#include "engine/particles.h"
#include "bike/rider_pose.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "bike/bike_controller.h"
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

// ---- particles and skid marks --------------------------------------------------------------

TEST(Particles, BurstsFlyTheirPathsAndKeepToTheBudget) {
    FreshProcess fresh;
    Engine engine;
    ParticleBurst b;
    b.kind = ParticleKind::Spark;
    b.position = Vec3(0, 1, 0);
    b.velocity = Vec3(0, 0, 10);
    b.spread = 0.0f;
    b.count = 5;
    b.size = 0.1f;
    b.floor = 0.0f;
    Particles::emit(b);
    ASSERT_EQ(Particles::all().size(), 5u);
    const Particle& p = Particles::all().front();
    EXPECT_EQ(Particles::aliveAt(0.0f), 5u);
    // Flying forward, slowed by the air, falling, never below its floor.
    Vec3 soon = Particles::positionAt(p, 0.1f), later = Particles::positionAt(p, 0.2f);
    EXPECT_GT(soon.z, 0.5f);
    EXPECT_LT(later.z - soon.z, soon.z - p.start.z) << "the air does not slow it";
    EXPECT_LT(later.y, soon.y);
    EXPECT_GE(Particles::positionAt(p, 5.0f).y, 0.0f);
    EXPECT_EQ(Particles::aliveAt(5.0f), 0u) << "sparks live well under a second";

    // Past the budget the oldest give way: the count stays at the budget.
    b.kind = ParticleKind::Dust;
    b.count = 200;
    for (int i = 0; i < 10; ++i) Particles::emit(b);
    EXPECT_EQ(Particles::all().size(), Particles::kBudget);
    int sparks = 0;
    for (const Particle& q : Particles::all()) sparks += q.kind == ParticleKind::Spark;
    EXPECT_EQ(sparks, 0) << "the first burst should have given way";
}

TEST(SkidMarks, StripsGrowAsTheTyreMovesAndStartAfreshAfterALift) {
    FreshProcess fresh;
    Engine engine;
    Vec3 across(1, 0, 0);
    SkidMarks::extend(1, Vec3(0, 0, 0), across, 0.2f, 1.0f);
    EXPECT_TRUE(SkidMarks::all().empty()) << "a strip needs two ends";
    SkidMarks::extend(1, Vec3(0, 0, 0.1f), across, 0.2f, 1.0f);
    EXPECT_TRUE(SkidMarks::all().empty()) << "too short a step to lay a quad";
    SkidMarks::extend(1, Vec3(0, 0, 0.5f), across, 0.2f, 1.0f);
    ASSERT_EQ(SkidMarks::all().size(), 1u);
    const SkidQuad& q = SkidMarks::all()[0];
    EXPECT_NEAR(glm::distance(q.corners[0], q.corners[1]), 0.2f, 1e-4f);
    EXPECT_GT(q.corners[0].y, 0.0f) << "laid on the road, not in it";
    // Lifted, the tyre leaves a gap: the next quad starts where it touches down again.
    SkidMarks::lift(1);
    SkidMarks::extend(1, Vec3(0, 0, 3), across, 0.2f, 1.0f);
    SkidMarks::extend(1, Vec3(0, 0, 3.5f), across, 0.2f, 1.0f);
    ASSERT_EQ(SkidMarks::all().size(), 2u);
    EXPECT_NEAR(SkidMarks::all()[1].corners[0].z, 3.0f, 1e-4f);
    for (int i = 0; i < 700; ++i) SkidMarks::extend(2, Vec3(0, 0, 0.5f * static_cast<float>(i)), across, 0.2f, 1.0f);
    EXPECT_EQ(SkidMarks::all().size(), SkidMarks::kBudget);
}

// A bike set by hand over the ground of a physics world: the ground's surface decides dust
// or skid marks, the speed how the view widens.
TEST(BikeEffects, DustOnSandMarksOnTheRoadAndAWiderViewAtSpeed) {
    FreshProcess fresh;
    EngineConfig cfg;
    cfg.frameTime = 0.02;
    Engine engine(cfg);
    PhysicsModule physics;
    engine.addModule(&physics);
    engine.registerSceneText("T", R"({"objects": [
        {"name": "Sand", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]},
            {"type": "Surface", "kind": "sand"}]},
        {"name": "Road", "position": [0, -0.5, 40], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -8], "components": [{"type": "Camera", "fieldOfView": 60}]},
        {"name": "Bike", "position": [0, 0, 0], "components": [
            {"type": "BikeController", "topSpeed": 100, "frontWheel": "@./Front", "rearWheel": "@./Rear"},
            {"type": "BikeEffects"}],
         "children": [{"name": "Front", "position": [0, 0.34, 0.7]}, {"name": "Rear", "position": [0, 0.34, -0.7]}]}]})");
    ASSERT_TRUE(engine.openScene("T"));
    GameObject* bike = engine.findObject("Bike");
    auto* controller = bike->GetComponent<BikeController>();
    auto* fx = bike->GetComponent<BikeEffects>();
    Camera* cam = Camera::main();
    controller->grounded = true;
    controller->speed = 60.0f;
    for (int i = 0; i < 30; ++i) engine.runFrame();
    EXPECT_TRUE(fx->onDust);
    EXPECT_GT(Particles::aliveAt(static_cast<float>(engine.time())), 5u);
    EXPECT_TRUE(SkidMarks::all().empty()) << "sand takes no skid marks";
    EXPECT_NEAR(cam->fieldOfView, 60.0f * (1.0f + 0.12f * 0.36f), 0.05f);

    // On the road, braking hard from speed: marks, no dust.
    bike->setLocalPosition(Vec3(0, 0, 40));
    Input::setScriptDrive(Input::DriveInput{-1.0f, 0.0f});
    for (int i = 0; i < 40; ++i) {
        bike->setLocalPosition(Vec3(0, 0, 36 + 0.3f * static_cast<float>(i)));
        engine.runFrame();
    }
    EXPECT_FALSE(fx->onDust);
    EXPECT_TRUE(fx->skidding);
    EXPECT_GT(SkidMarks::all().size(), 10u);

    // Put away, the bike gives the camera its view back.
    bike->SetActive(false);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    engine.removeModule(&physics);
}
