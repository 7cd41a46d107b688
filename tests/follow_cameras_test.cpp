// The follow cameras: the shared chase step's damping and wrap-around, and how each follower
// picks its target.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/prefs.h"
#include "play/follow_step.h"
#include "play/follow_target.h"
#include "play/smooth_follow_arrow.h"
#include "play/smooth_follow_csharp.h"
#include "play/smooth_follow_csharp_vehicles.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

// Compares axis by axis, so a failure names the coordinate that is off.
void expectNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Wraps the yaw of a camera into -180..180 so that 355 and -5 compare equal.
float signedYaw(const GameObject& g) {
    // Only values above 180 shift: 357 reads as -3, while 180 itself stays.
    float y = yawDegrees(g.rotation());
    return y > 180.0f ? y - 360.0f : y;
}

// Fixes each frame at 0.02 s, so the damped fractions expected below can be worked out by hand.
struct FollowFixture : EngineFixture {
    EngineConfig cfg() {
        EngineConfig c;
        c.frameTime = 0.02;
        return c;
    }
};

}  // namespace

// The result is the start plus the clamped fraction of the wrapped difference, and is not itself
// wrapped. From 350 to 10 the difference of -340 becomes 20, half of that is 10, and the answer is
// 360 rather than 0.
TEST(LerpAngle, TakesTheShortWayAndClampsTheFraction) {
    struct Case {
        float from, to, t, want;
    } cases[] = {
        {0.0f, 350.0f, 1.0f, -10.0f},   // a turn of 350 is 10 the other way
        {350.0f, 10.0f, 0.5f, 360.0f},  // across the 0/360 seam, forward
        {10.0f, 350.0f, 0.5f, 0.0f},    // across the seam, backward
        {0.0f, 90.0f, 3.0f, 90.0f},     // a long frame lands, never overshoots
        {0.0f, 90.0f, -1.0f, 0.0f},
        {0.0f, 180.0f, 0.5f, 90.0f},    // exactly opposite: the positive way
        {720.0f, 0.0f, 1.0f, 720.0f},   // whole turns are no difference
    };
    for (const auto& c : cases)
        EXPECT_NEAR(follow::lerpAngle(c.from, c.to, c.t), c.want, 1e-4f) << c.from << " -> " << c.to << " by " << c.t;
}

TEST_F(FollowFixture, StepSettlesBehindAndAboveAStillTargetLookingAtIt) {
    Engine e(cfg());
    GameObject* target = e.createObject("T");
    target->setPosition({1.0f, 2.0f, 3.0f});
    target->setEulerAngles({0.0f, 90.0f, 0.0f});  // facing +x
    GameObject* cam = e.createObject("C");
    cam->setPosition({0.0f, 20.0f, -4.0f});
    follow::Tuning tuning;
    // Twelve seconds in small steps. Each closes 2 × 0.02 = 4 % of the height gap, so the 16.5
    // between the starting height of 20 and the goal of 3.5 shrinks well below the tolerance.
    for (int i = 0; i < 600; ++i) follow::step(*cam, target, tuning, 0.02f);
    // Facing +x, behind means a smaller x: 6 back and 1.5 up from (1, 2, 3) gives (-5, 3.5, 3).
    expectNear(cam->position(), {1.0f - 6.0f, 2.0f + 1.5f, 3.0f}, 1e-3f);
    // The view aims at the target's own position, not at a point level with the camera, so the
    // camera tilts down.
    Vec3 toTarget = glm::normalize(target->position() - cam->position());
    expectNear(cam->forward(), toTarget, 1e-3f);
}

TEST_F(FollowFixture, StepFollowsAHalfTurnTheShortWay) {
    Engine e(cfg());
    GameObject* target = e.createObject("T");
    GameObject* cam = e.createObject("C");
    follow::Tuning tuning;
    // The huge step clamps both fractions to 1, which gives the next step a known start.
    follow::step(*cam, target, tuning, 10.0f);  // settle at yaw 0
    target->setEulerAngles({0.0f, 350.0f, 0.0f});
    // rotationDamping 3 × 0.1 s: a third of the -10 degrees.
    follow::step(*cam, target, tuning, 0.1f);
    // 0.3 × -10 is -3. Turning the long way would give 0.3 × 350 = 105, so the sign and the size
    // both tell the two apart.
    EXPECT_NEAR(signedYaw(*cam), -3.0f, 1e-2f);
}

TEST_F(FollowFixture, StepWithALongFrameReachesHeadingAndHeightAtOnce) {
    Engine e(cfg());
    GameObject* target = e.createObject("T");
    target->setPosition({0.0f, 5.0f, 0.0f});
    target->setEulerAngles({0.0f, 200.0f, 0.0f});
    GameObject* cam = e.createObject("C");
    cam->setPosition({0.0f, -30.0f, -6.0f});
    follow::Tuning tuning;
    tuning.distance = 4.0f;
    // heightDamping 2 × 0.5 s = 1 and rotationDamping 3 × 0.5 s > 1: both fractions clamp to 1.
    follow::step(*cam, target, tuning, 0.5f);
    // Forward at yaw 200 is (sin, cos) in x and z, and the camera sits 4 against it, at about
    // (1.37, 6.5, 3.76); the height is the target's 5 plus 1.5.
    float rad = glm::radians(200.0f);
    expectNear(cam->position(), {-std::sin(rad) * 4.0f, 6.5f, -std::cos(rad) * 4.0f});
}

// A zero step makes both damping fractions 0, so yaw 0 and height 9 stay. The distance is not
// damped: the camera is still set 6 behind the target's new place, which moves its x from 0 to 10.
TEST_F(FollowFixture, StepAtGameSpeedZeroKeepsHeadingAndHeightButStaysBehind) {
    Engine e(cfg());
    GameObject* target = e.createObject("T");
    GameObject* cam = e.createObject("C");
    cam->setPosition({0.0f, 9.0f, -6.0f});
    follow::Tuning tuning;
    target->setPosition({10.0f, 0.0f, 0.0f});  // the target moved on while frozen
    follow::step(*cam, target, tuning, 0.0f);
    expectNear(cam->position(), {10.0f, 9.0f, -6.0f});
}

// A null target is a valid argument and must leave the camera as it was, not move it to the
// origin.
TEST_F(FollowFixture, StepWithoutTargetLeavesTheCameraAlone) {
    Engine e(cfg());
    GameObject* cam = e.createObject("C");
    cam->setPosition({1.0f, 2.0f, 3.0f});
    follow::step(*cam, nullptr, {}, 0.02f);
    expectNear(cam->position(), {1.0f, 2.0f, 3.0f});
}

// The stored choice counts from 1: 1 takes the first entry of `vehicles`, 2 the second. With two
// entries, 0, 3 and -1 point outside the list and leave the target the scene set.
TEST_F(FollowFixture, OutsideCameraTakesTheChosenVehicleOrKeepsTheSceneTarget) {
    struct Case {
        int vehicle;
        const char* want;
    } cases[] = {{1, "Bike1"}, {2, "Bike2"}, {0, "Preset"}, {3, "Preset"}, {-1, "Preset"}};
    for (const auto& c : cases) {
        // Stored before the scene opens, so the value is in place whenever the follower reads it.
        PlayerPrefs::SetInt("Vehicle", c.vehicle);
        Engine e(cfg());
        e.registerSceneText("S", R"({"objects": [
            {"name": "Preset"}, {"name": "Bike1"}, {"name": "Bike2"},
            {"name": "Cam", "components": [{"type": "SmoothFollowCSharp", "target": "@Preset",
                                            "vehicles": ["@Bike1", "@Bike2"]}]}]})");
        ASSERT_TRUE(e.openScene("S"));
        e.runFrame();
        auto* f = e.findObject("Cam")->GetComponent<SmoothFollowCSharp>();
        // Stops here on a null target, as the next line reads its name.
        ASSERT_TRUE(f->target) << c.vehicle;
        EXPECT_EQ(f->target->name(), c.want) << "vehicle " << c.vehicle;
    }
}

TEST_F(FollowFixture, OutsideCameraReadsDistanceAndHeightOnEveryStep) {
    Engine e(cfg());
    GameObject* bike = e.createObject("Bike");
    GameObject* cam = e.createObject("Cam");
    auto* f = cam->AddComponent<SmoothFollowCSharp>();
    f->target = bike;
    // 1000 × 0.02 is 20, which clamps to 1, so the new height is reached in the single frame run
    // below.
    f->heightDamping = 1000.0f;  // land the height in one frame
    // This frame runs with the old distance and height, so a follower that kept its first values
    // would fail the check after the change.
    e.runFrame();
    f->distance = 3.36f;
    f->height = 4.75f;
    e.runFrame();
    expectNear(cam->position(), {0.0f, 4.75f, -3.36f});
}

TEST_F(FollowFixture, OutsideCameraResetLiftsItAboveTheTargetThenTheChaseResumes) {
    Engine e(cfg());
    GameObject* bike = e.createObject("Bike");
    bike->setPosition({4.0f, 1.0f, -2.0f});
    GameObject* cam = e.createObject("Cam");
    auto* f = cam->AddComponent<SmoothFollowCSharp>();
    f->target = bike;
    e.setTimeScale(0.0f);  // no follow movement: the reset's placement stays visible
    e.runFrame();
    // The reset puts the camera straight above the bike, 1 + 3 = 4 high. It is checked with no
    // frame in between, so the place is the reset's own.
    f->ResetCar1();
    expectNear(cam->position(), {4.0f, 4.0f, -2.0f});
    e.setTimeScale(1.0f);
    e.runFrame();
    // Behind the bike again, the height only a damped step down from 4.0 toward 2.5.
    EXPECT_NEAR(cam->position().z, -2.0f - 6.0f, 1e-3f);
    // One frame closes 2 × 0.02 = 0.04 of the gap of -1.5, giving 3.94. The distance above needs
    // no such allowance because it is reached at once.
    EXPECT_NEAR(cam->position().y, 4.0f + (2.5f - 4.0f) * 2.0f * 0.02f, 1e-4f);
}

TEST_F(FollowFixture, DestroyingTheTargetStopsTheCamera) {
    Engine e(cfg());
    GameObject* bike = e.createObject("Bike");
    GameObject* cam = e.createObject("Cam");
    cam->AddComponent<SmoothFollowCSharp>()->target = bike;
    auto* arrow = e.createObject("ArrowCam")->AddComponent<SmoothFollowArrow>();
    arrow->cameraTargets = {bike};
    e.runFrame();
    bike->Destroy();
    // Lets the destruction take effect before the resting places are noted; the five frames after
    // that must not change them.
    e.runFrame();
    Vec3 camAt = cam->position();
    Vec3 arrowAt = arrow->go().position();
    for (int i = 0; i < 5; ++i) e.runFrame();
    expectNear(cam->position(), camAt);
    expectNear(arrow->go().position(), arrowAt);
}

// Target ids count from 1 in both followers. With two entries, 0, 3 and -1 are refused and the
// current target stays; 2 then selects the second entry at once, with no frame run in between.
TEST_F(FollowFixture, SelectableTargetsRefuseIdsOutsideTheList) {
    Engine e(cfg());
    GameObject* a = e.createObject("A");
    GameObject* b = e.createObject("B");
    auto* arrow = e.createObject("ArrowCam")->AddComponent<SmoothFollowArrow>();
    arrow->cameraTargets = {a, b};
    auto* vehicles = e.createObject("VehCam")->AddComponent<SmoothFollowCSharpVehicles>();
    vehicles->cameraTaget = {a, b};
    e.runFrame();  // both start on entry 1
    EXPECT_EQ(arrow->CameraTarget.get(), a);
    EXPECT_EQ(arrow->target.get(), a);
    EXPECT_EQ(vehicles->target.get(), a);
    for (int id : {0, 3, -1}) {
        arrow->SwitchTarget(id);
        vehicles->SwitchCameraTarget(id);
        EXPECT_EQ(arrow->CameraTarget.get(), a) << id;
        EXPECT_EQ(vehicles->target.get(), a) << id;
    }
    arrow->SwitchTarget(2);
    vehicles->SwitchCameraTarget(2);
    EXPECT_EQ(arrow->CameraTarget.get(), b);
    EXPECT_EQ(vehicles->target.get(), b);
}

// Moves its object in Update, so a follower that runs after the frame's updates sees the move.
class Mover : public Component {
public:
    // Empty because the mover has no field or method that scene data needs to reach.
    static void Reflect(ClassBuilder<Mover>&) {}
    void Update() override { go().setPosition(go().position() + Vec3(0.0f, 0.0f, 1.0f)); }
};
RP_COMPONENT(Mover)

TEST_F(FollowFixture, ArrowCameraRunsAfterTheFrameUpdates) {
    Engine e(cfg());
    auto* arrow = e.createObject("ArrowCam")->AddComponent<SmoothFollowArrow>();
    GameObject* bike = e.createObject("Bike");  // after the camera in hierarchy order
    bike->AddComponent<Mover>();
    arrow->cameraTargets = {bike};
    e.runFrame();
    // With the bike moved from z 0 to 1 the camera belongs at -5. One placed before the move would
    // be left at -6, far outside the tolerance.
    EXPECT_NEAR(arrow->go().position().z, bike->position().z - 6.0f, 1e-4f);
}

TEST_F(FollowFixture, EndPointWatcherTurnsTowardTheTaggedEndPoint) {
    {
    // The block ends this engine before the second one is made.
    Engine e(cfg());
    e.registerSceneText("S", R"({"objects": [
        {"name": "Arrow", "position": [0, 0, 0], "components": [{"type": "FollowTarget"}]},
        {"name": "End", "tag": "EndPoint", "position": [10, 0, 0]}]})");
    ASSERT_TRUE(e.openScene("S"));
    e.runFrame();
    expectNear(e.findObject("Arrow")->forward(), {1.0f, 0.0f, 0.0f});
    e.findObject("End")->setPosition({0.0f, 0.0f, -5.0f});
    // One frame is enough for the whole quarter turn: the arrow reads the end point's place again
    // and turns without damping.
    e.runFrame();
    expectNear(e.findObject("Arrow")->forward(), {0.0f, 0.0f, -1.0f});
    }
    // No end point in the scene: the arrow never turns.
    Engine e2(cfg());
    e2.registerSceneText("S", R"({"objects": [
        {"name": "Arrow", "rotation": [0, 30, 0], "components": [{"type": "FollowTarget"}]}]})");
    ASSERT_TRUE(e2.openScene("S"));
    e2.runFrame();
    // The starting yaw of 30 tells an arrow left alone from one reset to zero.
    EXPECT_NEAR(yawDegrees(e2.findObject("Arrow")->rotation()), 30.0f, 1e-3f);
}
