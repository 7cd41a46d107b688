// The physics module's contract with the level code: which contacts are reported, to whom,
// once, with which velocity and normal; bodies switched and colliders swapped at run time;
// ray casts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/physics.h"
#include "tests/engine_fixture.h"

using namespace rp;

namespace {

struct Heard {
    std::string self, kind, other;
    Vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;
};
std::vector<Heard> gHeard;

// Writes down every contact its object hears.
class ContactLog : public Component {
public:
    static void Reflect(ClassBuilder<ContactLog>&) {}
    void OnTriggerEnter(GameObject& other) override { gHeard.push_back({go().name(), "trigger", other.name(), Vec3(0.0f), {}}); }
    void OnCollisionEnter(const Collision& c) override {
        gHeard.push_back({go().name(), "collision", c.gameObject->name(), c.relativeVelocity, c.contacts});
    }
};
RP_COMPONENT(ContactLog)

// A handler that changes the world from inside a report: the module must take it calmly.
class Wrecker : public Component {
public:
    static void Reflect(ClassBuilder<Wrecker>& c) { c.field("mode", &Wrecker::mode); }
    std::string mode;
    void OnCollisionEnter(const Collision& c) override {
        if (mode == "destroy") c.gameObject->Destroy();
        if (mode == "hide") c.gameObject->SetActive(false);
        if (mode == "hideself") go().SetActive(false);
        if (mode == "release")
            if (auto* rb = c.gameObject->GetComponent<Rigidbody>()) rb->setKinematic(false);
    }
};
RP_COMPONENT(Wrecker)

std::vector<Heard> heardBy(const std::string& self, const std::string& kind = "") {
    std::vector<Heard> out;
    for (auto& h : gHeard)
        if (h.self == self && (kind.empty() || h.kind == kind)) out.push_back(h);
    return out;
}

EngineConfig fixedSteps(double frameTime = 0.02) {
    EngineConfig c;
    c.frameTime = frameTime;
    return c;
}

// One engine, one world, one fixed step per frame unless told otherwise.
struct Rig {
    FreshProcess fresh;
    Engine engine;
    PhysicsModule physics;
    explicit Rig(double frameTime = 0.02) : engine(fixedSteps(frameTime)) {
        engine.addModule(&physics);
        gHeard.clear();
    }
    void open(const std::string& objects) {
        engine.registerSceneText("T", R"({"objects": [)" + objects + "]}");
        ASSERT_TRUE(engine.openScene("T"));
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.runFrame();
    }
    GameObject& obj(const std::string& path) {
        GameObject* g = engine.findObject(path);
        EXPECT_NE(g, nullptr) << path;
        return *g;
    }
};

const char* kGround =
    R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}, {"type": "ContactLog"}]})";

std::string ball(const std::string& name, Vec3 p, const std::string& extra = "") {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  R"({"name": "%s", "position": [%g, %g, %g], "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "mass": 1 %s}, {"type": "ContactLog"}]})",
                  name.c_str(), p.x, p.y, p.z, extra.c_str());
    return buf;
}

TEST(PhysicsContacts, BallOnGroundReportsOneCollisionWithImpactSpeedAndNormalsIntoEachSide) {
    Rig rig;
    // Centre 5.5 m up: the surface falls 5 m before it meets the ground.
    rig.open(std::string(kGround) + "," + ball("Ball", {0, 5.5f, 0}));
    rig.run(150);  // falls about 1 s, then rests

    auto ball = heardBy("Ball", "collision");
    ASSERT_EQ(ball.size(), 1u);
    EXPECT_EQ(ball[0].other, "Ground");
    float expected = std::sqrt(2.0f * 9.81f * 5.0f);  // 9.9 m/s
    EXPECT_NEAR(ball[0].relativeVelocity.y, expected, 0.6f);  // the ground comes up at the ball
    EXPECT_NEAR(ball[0].relativeVelocity.x, 0.0f, 1e-3f);
    ASSERT_FALSE(ball[0].contacts.empty());
    EXPECT_GT(ball[0].contacts[0].normal.y, 0.99f);
    EXPECT_NEAR(ball[0].contacts[0].point.y, 0.0f, 0.25f);

    auto ground = heardBy("Ground", "collision");
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(ground[0].other, "Ball");
    EXPECT_NEAR(ground[0].relativeVelocity.y, -expected, 0.6f);
    EXPECT_LT(ground[0].contacts[0].normal.y, -0.99f);

    // At rest on the ground: the object follows its body.
    EXPECT_NEAR(rig.obj("Ball").position().y, 0.5f, 0.05f);
}

TEST(PhysicsContacts, BounceAwayAndBackIsANewTouch) {
    Rig rig;
    rig.open(std::string(kGround) + "," + ball("Ball", {0, 3.0f, 0}));
    rig.run(60);
    ASSERT_EQ(heardBy("Ball", "collision").size(), 1u);
    // Thrown up again it leaves the ground; landing is a new contact.
    rig.engine.findObject("Ball")->GetComponent<Rigidbody>()->setVelocity({0, 6, 0});
    rig.run(100);
    EXPECT_EQ(heardBy("Ball", "collision").size(), 2u);
}

TEST(PhysicsContacts, TriggerEntryIsReportedOnceToBothSidesWhileInside) {
    Rig rig;
    rig.open(std::string(kGround) + "," +
             R"({"name": "Zone", "tag": "EndPoint", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]}, {"type": "ContactLog"}]},)" +
             ball("Ball", {0, 6, 0}));
    rig.run(120);  // falls into the zone and rests inside it on the ground

    auto zone = heardBy("Zone", "trigger");
    ASSERT_EQ(zone.size(), 1u);
    EXPECT_EQ(zone[0].other, "Ball");
    auto b = heardBy("Ball", "trigger");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].other, "Zone");
    // The trigger pushes nothing: the ball fell through it to the ground.
    EXPECT_NEAR(rig.obj("Ball").position().y, 0.5f, 0.05f);
    // The static ground inside the zone is not an entry, and a trigger is not a collision.
    for (auto& h : zone) EXPECT_NE(h.other, "Ground");
    EXPECT_TRUE(heardBy("Zone", "collision").empty());

    // Out and back in: a second entry.
    rig.engine.findObject("Ball")->GetComponent<Rigidbody>()->MovePosition({10, 0.5f, 0});
    rig.run(5);
    rig.engine.findObject("Ball")->GetComponent<Rigidbody>()->MovePosition({0, 0.5f, 0});
    rig.run(5);
    EXPECT_EQ(heardBy("Zone", "trigger").size(), 2u);
}

// A zone tells what touches it by the shapes' true surfaces, margins and all: a body of each
// shape a hair inside its face enters, one a little way off does not.
TEST(PhysicsContacts, TriggerZoneSensesEachShapeAtItsSurface) {
    struct Case {
        const char* name;
        const char* parts;  // the body's components
        float halfWidth;    // across x
    };
    const Case shapes[] = {
        {"Ball", R"({"type": "SphereCollider", "radius": 0.5})", 0.5f},
        {"Pill", R"({"type": "CapsuleCollider", "radius": 0.3, "height": 1.2})", 0.3f},
        {"Crate", R"({"type": "BoxCollider"})", 0.5f},
        {"Hull", R"({"type": "MeshFilter", "primitive": "box", "size": [1, 1, 1]}, {"type": "MeshCollider"})", 0.5f},
    };
    for (bool kinematic : {false, true}) {  // a kinematic mesh is not convex: Bullet's full test
        for (float gap : {-0.02f, 0.1f}) {
            SCOPED_TRACE(testing::Message() << (kinematic ? "kinematic" : "dynamic") << ", gap " << gap);
            Rig rig;
            std::string objects;
            for (size_t i = 0; i < std::size(shapes); ++i) {
                const Case& c = shapes[i];
                float x = 10.0f * static_cast<float>(i);
                char buf[1024];
                std::snprintf(buf, sizeof buf,
                              R"({"name": "Zone%zu", "position": [%g, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "ContactLog"}]},
                                 {"name": "%s", "position": [%g, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false, "isKinematic": %s}, %s, {"type": "ContactLog"}]},)",
                              i, x, c.name, x + 1.0f + c.halfWidth + gap, kinematic ? "true" : "false", c.parts);
                objects += buf;
            }
            objects.pop_back();
            rig.open(objects);
            rig.run(3);
            for (size_t i = 0; i < std::size(shapes); ++i) {
                SCOPED_TRACE(shapes[i].name);
                EXPECT_EQ(heardBy(std::string("Zone") + std::to_string(i), "trigger").size(), gap < 0.0f ? 1u : 0u);
            }
        }
    }
}

TEST(PhysicsContacts, ChildColliderReportsReachTheChildAndTheBodyRoot) {
    Rig rig;
    rig.open(std::string(kGround) + "," +
             R"({"name": "Bike", "position": [0, 3, 0], "components": [{"type": "Rigidbody", "mass": 5}, {"type": "ContactLog"}],
                 "children": [{"name": "Frame", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [1, 0.5, 2]}, {"type": "ContactLog"}]},
                              {"name": "Rider", "position": [0, 0.5, 0], "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 1.2}]}]},
                {"name": "Gate", "position": [0, 4, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]}, {"type": "ContactLog"}]})");
    rig.run(150);

    // The frame hit the ground: the frame and the body's root both hear it, once each.
    auto frame = heardBy("Frame", "collision");
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].other, "Ground");
    auto root = heardBy("Bike", "collision");
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].other, "Ground");
    // The ground hears the collider that touched it, not the root.
    auto g = heardBy("Ground", "collision");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].other, "Frame");
    // One body: the root came to rest with its frame on the ground (frame half height 0.25).
    EXPECT_NEAR(rig.obj("Bike").position().y, 0.75f, 0.06f);
    EXPECT_NEAR(rig.obj("Bike/Rider").position().y, 1.25f, 0.06f);
    // The rider started inside the gate: an entry for the body, heard by the gate and the root.
    EXPECT_EQ(heardBy("Gate", "trigger").size(), 1u);
    EXPECT_EQ(heardBy("Bike", "trigger").size(), 1u);
}

TEST(PhysicsContacts, TriggerOnABodyIgnoresItsOwnBodyAndSensesOthers) {
    Rig rig;
    // A pickup sensor riding on a moving body, sweeping over a kinematic ball.
    rig.open(std::string(kGround) + "," +
             R"({"name": "Cart", "position": [-5, 0.6, 0], "components": [{"type": "Rigidbody", "useGravity": false, "freezeRotation": true}, {"type": "BoxCollider"}, {"type": "ContactLog"}],
                 "children": [{"name": "Sensor", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1.5}, {"type": "ContactLog"}]}]},)" +
             ball("Ball", {0, 2.2f, 0}, R"(, "isKinematic": true)"));
    rig.engine.findObject("Cart")->GetComponent<Rigidbody>()->setVelocity({5, 0, 0});
    rig.run(60);
    EXPECT_GT(rig.obj("Cart").position().x, 0.5f);
    auto s = heardBy("Sensor", "trigger");
    // The ground is under the sensor from the start; the ball is met on the way.
    std::vector<std::string> others;
    for (auto& h : s) others.push_back(h.other);
    EXPECT_EQ(std::count(others.begin(), others.end(), "Ball"), 1);
    EXPECT_EQ(std::count(others.begin(), others.end(), "Cart"), 0);
    EXPECT_EQ(heardBy("Cart", "trigger").size(), s.size());
    // The kinematic ball never moved.
    EXPECT_FLOAT_EQ(rig.obj("Ball").position().y, 2.2f);
}

TEST(PhysicsBodies, KinematicBallHoldsStillUntilTurnedDynamicThenFallsAndRolls) {
    Rig rig;
    rig.open(std::string(kGround) + "," + ball("Ball", {0, 3, 0}, R"(, "isKinematic": true)") + "," +
             R"({"name": "Slope", "position": [0, 0.5, 0], "rotation": [0, 0, 20], "components": [{"type": "BoxCollider", "size": [8, 0.2, 4]}]})");
    rig.run(50);
    EXPECT_FLOAT_EQ(rig.obj("Ball").position().y, 3.0f);
    rig.engine.findObject("Ball")->GetComponent<Rigidbody>()->setKinematic(false);
    rig.run(100);
    // It fell onto the tilted board and rolled down it to the side.
    EXPECT_LT(rig.obj("Ball").position().y, 2.0f);
    EXPECT_GT(std::abs(rig.obj("Ball").position().x), 0.5f);
    EXPECT_FALSE(heardBy("Ball", "collision").empty());
}

// A body let go takes the motion it really had: a still one starts at rest wherever it stands
// and however soon it is freed, a carried one keeps the speed it was carried at.
TEST(PhysicsBodies, KinematicBodyFreedStartsWithTheMotionItHad) {
    struct Case {
        int heldSteps;
        Vec3 carried;  // m/s, moved by game code every step while held but the first
    };
    for (Case c : {Case{1, Vec3(0.0f)}, Case{2, Vec3(0.0f)}, Case{50, Vec3(0.0f)}, Case{2, Vec3(5, 0, 0)},
                   Case{20, Vec3(5, 0, -2)}}) {
        SCOPED_TRACE(testing::Message() << c.heldSteps << " steps held, carried at " << c.carried.x << "," << c.carried.z);
        Rig rig;
        const Vec3 start(6, 8, -4);  // far from the origin, where a made-up motion would show
        rig.open(ball("Ball", start, R"(, "isKinematic": true)"));
        GameObject& b = rig.obj("Ball");
        auto* rb = b.GetComponent<Rigidbody>();
        rig.run(1);  // in the world from the first step on, carried from the second
        for (int i = 1; i < c.heldSteps; ++i) {
            b.setPosition(b.position() + c.carried * 0.02f);
            rig.run(1);
        }
        const Vec3 freedAt = b.position();
        rb->setKinematic(false);
        rig.run(1);
        Vec3 v = rb->velocity();
        EXPECT_NEAR(v.x, c.carried.x, 0.05f);
        EXPECT_NEAR(v.z, c.carried.z, 0.05f);
        EXPECT_NEAR(v.y, -9.81f * 0.02f, 0.05f) << "falls from the speed it had";
        rig.run(9);
        // A fifth of a second later: where gravity and the carried speed take it, no further.
        Vec3 expected = freedAt + c.carried * 0.2f + Vec3(0, -0.5f * 9.81f * 0.04f, 0);
        EXPECT_LT(glm::length(b.position() - expected), 0.1f);
    }
}

TEST(PhysicsBodies, ContactHandlersMayChangeTheWorld) {
    struct Case {
        const char* mode;
        bool ballSurvives;
    };
    for (Case c : {Case{"destroy", false}, Case{"hide", false}, Case{"hideself", true}, Case{"release", true}}) {
        SCOPED_TRACE(c.mode);
        Rig rig;
        rig.open(std::string(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}, {"type": "Wrecker", "mode": ")") +
                 c.mode + R"("}]},)" + ball("Ball", {0, 2, 0}));
        rig.run(100);
        GameObject* b = rig.engine.findObject("Ball");
        EXPECT_EQ(b != nullptr && b->activeInHierarchy(), c.ballSurvives);
    }
}

TEST(PhysicsBodies, FrozenRotationAndNoGravity) {
    Rig rig;
    rig.open(ball("Floater", {0, 5, 0}, R"(, "useGravity": false, "freezeRotation": true)"));
    auto* rb = rig.engine.findObject("Floater")->GetComponent<Rigidbody>();
    rb->setAngularVelocity({0, 0, 0});
    rb->AddTorque({0, 0, 50});
    rig.run(30);
    EXPECT_FLOAT_EQ(rig.obj("Floater").position().y, 5.0f);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-5f);
}

// ---- drawn between steps ------------------------------------------------------------------------

// Runs `fn` when a frame is drawn: what the player would see.
struct AtDrawing : EngineModule {
    std::function<void()> fn;
    void render() override { fn(); }
};

// Moves its object by game code once, when armed, in the phase named.
class Mover : public Component {
public:
    static void Reflect(ClassBuilder<Mover>& c) { c.field("phase", &Mover::phase).field("teleport", &Mover::teleport); }
    std::string phase;  // "update" or "late"
    bool teleport = false;
    bool armed = false;
    Vec3 to{0.0f};
    void Update() override {
        if (phase == "update") move();
    }
    void LateUpdate() override {
        if (phase == "late") move();
    }

private:
    void move() {
        if (!armed) return;
        armed = false;
        if (teleport)
            go().GetComponent<Rigidbody>()->Teleport(to, go().rotation());
        else
            go().setPosition(to);
    }
};
RP_COMPONENT(Mover)

std::vector<float> stepsBetween(const std::vector<Vec3>& places) {
    std::vector<float> d;
    for (size_t i = 1; i < places.size(); ++i) d.push_back(glm::length(places[i] - places[i - 1]));
    return d;
}

// How far the least and the most of `d` stray from their mean, as shares of it.
std::pair<float, float> spread(const std::vector<float>& d) {
    float mean = 0.0f;
    for (float x : d) mean += x / static_cast<float>(d.size());
    auto [lo, hi] = std::minmax_element(d.begin(), d.end());
    return {(mean - *lo) / mean, (*hi - mean) / mean};
}

// A ball gliding and spinning in no gravity, drawn at 60 and 144 frames a second while the
// world steps 50 times a second: smoothed, it moves the same distance every frame; not
// smoothed, some frames show it standing still. Its motion is the same either way.
TEST(PhysicsSmoothing, ABodyThatAsksIsDrawnMovingEvenlyAndMovesExactlyAsWithout) {
    for (double frameTime : {1.0 / 60.0, 1.0 / 144.0}) {
        SCOPED_TRACE(testing::Message() << 1.0 / frameTime << " frames a second");
        std::vector<Vec3> drawn[2], between[2];
        std::vector<float> turned[2];
        for (int smooth = 0; smooth < 2; ++smooth) {
            Rig rig(frameTime);
            rig.open(ball("Ball", {0, 1, 0}, smooth ? R"(, "useGravity": false, "interpolate": true)" : R"(, "useGravity": false)"));
            GameObject& b = rig.obj("Ball");
            auto* rb = b.GetComponent<Rigidbody>();
            rb->setVelocity({6, 0, 0});
            rb->setAngularVelocity({0, 3, 0});
            Quat lastTurn = b.rotation();
            AtDrawing probe;
            probe.fn = [&] {
                drawn[smooth].push_back(b.position());
                turned[smooth].push_back(glm::angle(glm::inverse(lastTurn) * b.rotation()));
                lastTurn = b.rotation();
            };
            rig.engine.addModule(&probe);
            for (int i = 0; i < static_cast<int>(1.0 / frameTime); ++i) {
                rig.run(1);
                between[smooth].push_back(b.position());
            }
            rig.engine.removeModule(&probe);
        }
        EXPECT_TRUE(between[0] == between[1]) << "the smoothing moved the body";
        // From the third frame on: the first steps start the ball moving.
        std::vector<float> shown = stepsBetween(drawn[1]), still = stepsBetween(drawn[0]);
        shown.erase(shown.begin(), shown.begin() + 2);
        still.erase(still.begin(), still.begin() + 2);
        auto [below, above] = spread(shown);
        EXPECT_LT(below, 0.1f);
        EXPECT_LT(above, 0.1f);
        auto [belowTurn, aboveTurn] = spread(std::vector<float>(turned[1].begin() + 3, turned[1].end()));
        EXPECT_LT(belowTurn, 0.1f);
        EXPECT_LT(aboveTurn, 0.1f);
        EXPECT_GT(spread(still).first, 0.9f) << "without it, frames that stand still";
    }
}

// Speeds a body up by a push of its own before each step, as a bike's engine and tyres do.
class Pusher : public Component {
public:
    static void Reflect(ClassBuilder<Pusher>&) {}
    void FixedUpdate() override {
        auto* rb = go().GetComponent<Rigidbody>();
        rb->setVelocity(rb->velocity() + Vec3(4.0f, 0.0f, 0.0f) * Time::fixedDeltaTime());
    }
};
RP_COMPONENT(Pusher)

// What follows a drawn body (a camera looking ahead of it) reads the velocity that goes with
// the drawn pose: a body speeding up steadily is drawn speeding up a little every frame, not
// standing at one speed between steps and jumping to the next.
TEST(PhysicsSmoothing, TheVelocityThatGoesWithTheDrawnPoseChangesEvenly) {
    for (double frameTime : {1.0 / 60.0, 1.0 / 144.0}) {
        SCOPED_TRACE(testing::Message() << 1.0 / frameTime << " frames a second");
        Rig rig(frameTime);
        rig.open(ball("Ball", {0, 1, 0}, R"(, "useGravity": false, "interpolate": true}, {"type": "Pusher")"));
        auto* rb = rig.obj("Ball").GetComponent<Rigidbody>();
        rig.run(10);
        std::vector<float> drawn;
        AtDrawing probe;
        probe.fn = [&] { drawn.push_back(rb->shownVelocity().x); };
        rig.engine.addModule(&probe);
        rig.run(static_cast<int>(0.5 / frameTime));
        rig.engine.removeModule(&probe);
        const float each = 4.0f * static_cast<float>(frameTime);  // m/s gained a frame
        for (size_t i = 1; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i] - drawn[i - 1], each, 0.1f * each) << "frame " << i;
        EXPECT_EQ(rb->shownVelocity(), rb->velocity()) << "between frames, the body's own";
    }
}

// Game code that moves a smoothed body is obeyed at once: the next frame drawn shows it where
// it was put, never on its way there, and the body goes on from there.
TEST(PhysicsSmoothing, ABodyMovedByGameCodeIsDrawnWhereItWasPutNotGlidingThere) {
    struct Case {
        const char* what;
        const char* phase;  // "" between frames, as a script's command
        bool teleport;      // through the body (velocity cleared), or by the object's placement
    } cases[] = {
        {"teleport between frames", "", true},
        {"teleport in Update", "update", true},
        {"placed in Update", "update", false},
        {"placed in LateUpdate", "late", false},
    };
    const Vec3 target(0, 1, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(1.0 / 60.0);
        rig.open(ball("Ball", {0, 1, 0}, std::string(R"(, "useGravity": false, "interpolate": true}, {"type": "Mover", "phase": ")") + c.phase +
                                             R"(", "teleport": )" + (c.teleport ? "true" : "false")));
        GameObject& b = rig.obj("Ball");
        auto* rb = b.GetComponent<Rigidbody>();
        auto* mover = b.GetComponent<Mover>();
        rb->setVelocity({6, 0, 0});
        // At 60 frames a second every sixth frame has no step; the next one (the 37th) is one:
        // what it draws comes from the smoothing alone.
        rig.run(36);
        std::vector<Vec3> drawn;
        AtDrawing probe;
        probe.fn = [&] { drawn.push_back(b.position()); };
        rig.engine.addModule(&probe);
        if (*c.phase) {
            mover->to = target;
            mover->teleport = c.teleport;
            mover->armed = true;
        } else {
            rb->Teleport(target, b.rotation());
        }
        rig.run(6);
        rig.engine.removeModule(&probe);
        // At most the travel of the frames since, and ahead of it, never behind it.
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            EXPECT_NEAR(drawn[i].z, target.z, 1e-4f);
            EXPECT_GE(drawn[i].x, -1e-4f);
            EXPECT_LE(drawn[i].x, 6.0f * (static_cast<float>(i) + 1.0f) / 60.0f + 1e-3f);
        }
        if (c.teleport) {
            EXPECT_LT(glm::length(b.position() - target), 1e-4f) << "at rest where it was put";
        } else {
            EXPECT_GT(b.position().x, 0.3f) << "gliding on from there";
            EXPECT_LT(b.position().x, 0.61f);
        }
    }
}

using PhysicsColliders = EngineFixture;

TEST_F(PhysicsColliders, RemovedColliderLetsThingsThroughAndReaddedOneHoldsThemAgain) {
    Rig rig;
    rig.open(std::string(R"({"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},)") +
             R"({"name": "Deck", "position": [0, 2, 0], "components": [{"type": "BoxCollider", "size": [4, 0.2, 4]}]},)" +
             ball("Ball", {0, 4, 0}));
    rig.run(60);
    EXPECT_NEAR(rig.obj("Ball").position().y, 2.6f, 0.05f);
    auto* deck = rig.engine.findObject("Deck")->GetComponent<BoxCollider>();
    deck->setEnabled(false);
    rig.run(60);
    EXPECT_NEAR(rig.obj("Ball").position().y, 0.5f, 0.05f);
    // Re-enabled, and moved by game code: the static deck follows its object.
    rig.engine.findObject("Deck")->setPosition({0, 1.5f, 6});
    deck->setEnabled(true);
    rig.engine.findObject("Ball")->GetComponent<Rigidbody>()->MovePosition({0, 3, 6});
    rig.run(60);
    EXPECT_NEAR(rig.obj("Ball").position().y, 2.1f, 0.05f);
}

TEST_F(PhysicsColliders, ColliderAddedToABodyAtRunTimeJoinsItsShape) {
    Rig rig;
    rig.open(std::string(kGround) + "," +
             R"({"name": "Box", "position": [0, 0.5, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})");
    rig.run(30);
    GameObject& box = rig.obj("Box");
    EXPECT_NEAR(box.position().y, 0.5f, 0.03f);
    // A wide plate under it, added as a collider on the same object, lifts the body.
    auto* plate = box.AddComponent<BoxCollider>();
    plate->size = {2, 0.2f, 2};
    plate->center = {0, -0.6f, 0};
    plate->Refresh();
    rig.run(60);
    EXPECT_EQ(plate->attachedRigidbody(), box.GetComponent<Rigidbody>());
    EXPECT_NEAR(box.position().y, 0.7f, 0.05f);
}

TEST_F(PhysicsColliders, MeshColliderFollowsItsMeshAndCanBeSwapped) {
    Rig rig;
    rig.open(std::string(R"({"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},)") +
             R"({"name": "Block", "position": [0, 1, 0], "components": [{"type": "MeshFilter", "primitive": "box", "size": [4, 2, 4]}, {"type": "MeshCollider"}]},)" +
             ball("Ball", {0, 4, 0}));
    rig.run(80);
    EXPECT_NEAR(rig.obj("Ball").position().y, 2.5f, 0.05f);  // on the block's top face
    GameObject& block = rig.obj("Block");
    Physics::RemoveMeshCollider(block);
    // Dented: the mesh is flattened to half its height while it has no shape.
    Component* f = block.GetComponent("MeshFilter");
    ASSERT_NE(f, nullptr);
    Mesh& m = static_cast<MeshFilter*>(f)->mesh();
    for (auto& v : m.vertices) v.y *= 0.5f;
    m.RecalculateBounds();
    rig.run(12);
    EXPECT_LT(rig.obj("Ball").position().y, 2.3f);  // falling through where the shape was
    MeshCollider* again = Physics::AddMeshCollider(block);
    EXPECT_EQ(again, block.GetComponent<MeshCollider>());  // the same component, not a pile
    rig.engine.findObject("Ball")->GetComponent<Rigidbody>()->MovePosition({0, 4, 0});
    rig.run(80);
    EXPECT_NEAR(rig.obj("Ball").position().y, 2.0f, 0.05f);  // on the lowered top face
}

TEST_F(PhysicsColliders, MeshColliderWithoutAMeshSaysSoAndStaysOutOfTheWay) {
    Rig rig;
    log::Capture cap;
    rig.open(std::string(kGround) + "," +
             R"({"name": "Ghost", "position": [0, 1, 0], "components": [{"type": "MeshCollider"}]},)" + ball("Ball", {0, 4, 0}));
    rig.run(80);
    EXPECT_TRUE(cap.contains("MeshCollider on 'Ghost': no mesh to build from"));
    EXPECT_NEAR(rig.obj("Ball").position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsColliders, BodiesAndCollidersLiveWithoutAWorldAndJoinOneMadeLater) {
    Engine engine{fixedSteps()};
    engine.registerSceneText("T", std::string(R"({"objects": [)") + kGround + "," + ball("Ball", {0, 3, 0}, R"(, "isKinematic": true)") + "]}");
    ASSERT_TRUE(engine.openScene("T"));
    auto* rb = engine.findObject("Ball")->GetComponent<Rigidbody>();
    rb->setKinematic(false);  // plain data without a world
    rb->setVelocity({1, 0, 0});
    EXPECT_EQ(rb->velocity(), Vec3(1, 0, 0));
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20));
    for (int i = 0; i < 10; ++i) engine.runFrame();
    EXPECT_FLOAT_EQ(engine.findObject("Ball")->position().y, 3.0f);
    {
        PhysicsModule physics;
        engine.addModule(&physics);
        for (int i = 0; i < 10; ++i) engine.runFrame();
        EXPECT_LT(engine.findObject("Ball")->position().y, 3.0f);
        EXPECT_GT(engine.findObject("Ball")->position().x, 0.1f);  // the velocity set before
    }
    // The world went away before the scene: the engine runs on without it.
    for (int i = 0; i < 3; ++i) engine.runFrame();
}

// A ray from `origin` along `dir` meets the collider of object `hit` (nullptr: nothing) at
// `distance`, on a face turned to `normal`.
void expectRay(Vec3 origin, Vec3 dir, float length, const char* hit, float distance, Vec3 normal) {
    auto got = Physics::Raycast(origin, dir, length);
    if (!hit) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->gameObject->name(), hit);
    EXPECT_NEAR(got->distance, distance, 1e-3f);
    EXPECT_NEAR(glm::dot(got->normal, normal), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(got->point - (origin + glm::normalize(dir) * distance)), 0.0f, 1e-3f);
}

TEST(PhysicsQueries, RayHitsTheFirstSolidColliderAndSkipsTriggers) {
    Rig rig;
    rig.open(R"({"name": "Sensor", "position": [0, 0, 2], "components": [{"type": "BoxCollider", "isTrigger": true}]},
               {"name": "Near", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]},
               {"name": "Far", "position": [0, 0, 9], "components": [{"type": "BoxCollider"}]},
               {"name": "Car", "position": [3, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}],
                "children": [{"name": "Bumper", "position": [0, 0, 1], "components": [{"type": "BoxCollider", "size": [2, 1, 0.5]}]},
                             {"name": "Roof", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [2, 0.2, 2]}]}]})");
    struct Case {
        Vec3 origin, dir;
        float length;
        const char* hit;  // nullptr: a miss
        float distance;
        Vec3 normal;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 20, "Near", 4.5f, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 3}, 20, "Near", 4.5f, {0, 0, -1}},  // any length of direction
        {{0, 0, 0}, {0, 0, 1}, 4, nullptr, 0, {}},           // too short
        {{0, 0, 20}, {0, 0, -1}, 20, "Far", 10.5f, {0, 0, 1}},
        {{0, 5, 5}, {0, 1, 0}, 20, nullptr, 0, {}},
        {{3, 5, 0}, {0, -1, 0}, 20, "Roof", 3.9f, {0, 1, 0}},  // a part of a compound
        {{3, 0, 5}, {0, 0, -1}, 20, "Bumper", 3.75f, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 0}, 20, nullptr, 0, {}},  // no direction
    };
    rig.run(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.z << " -> " << (c.hit ? c.hit : "miss"));
        expectRay(c.origin, c.dir, c.length, c.hit, c.distance, c.normal);
    }
}

// Boxes are met by a test of their own, other shapes by Bullet's: turned and scaled boxes,
// a compound of a box and a sphere, boxes that overlap.
TEST(PhysicsQueries, RayMeetsTurnedScaledAndMixedColliders) {
    Rig rig;
    rig.open(R"({"name": "Tilted", "rotation": [0, 0, 20], "components": [{"type": "BoxCollider", "size": [8, 0.2, 4]}]},
               {"name": "Wide", "position": [20, 0, 0], "scale": [4, 1, 1], "components": [{"type": "BoxCollider"}]},
               {"name": "Cart", "position": [40, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}],
                "children": [{"name": "Deck", "components": [{"type": "BoxCollider", "size": [4, 0.2, 2]}]},
                             {"name": "Lamp", "position": [1, 1, 0], "components": [{"type": "SphereCollider", "radius": 0.5}]}]},
               {"name": "Low", "position": [60, 0, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
               {"name": "High", "position": [60, 1.5, 0], "components": [{"type": "BoxCollider"}]})");
    rig.run(1);
    const Vec3 down{0, -1, 0};
    struct Case {
        Vec3 origin, dir;
        const char* hit;  // nullptr: a miss
        float distance;
        Vec3 normal;
    };
    const Case cases[] = {
        {{21.5f, 10, 0}, down, "Wide", 9.5f, {0, 1, 0}},  // inside the scaled box only
        {{22.5f, 10, 0}, down, nullptr, 0, {}},
        {{15, 0, 0}, {1, 0, 0}, "Wide", 3.0f, {-1, 0, 0}},
        {{41, 10, 0}, down, "Lamp", 8.5f, {0, 1, 0}},
        {{39, 10, 0}, down, "Deck", 9.9f, {0, 1, 0}},
        {{41, 1, 5}, {0, 0, -1}, "Lamp", 4.5f, {0, 0, 1}},
        {{40, 0.5f, 5}, {0, 0, -1}, nullptr, 0, {}},  // above the deck, beside the lamp
        {{60, 10, 0}, down, "High", 8.0f, {0, 1, 0}},
        {{60, -5, 0}, {0, 1, 0}, "Low", 4.0f, {0, -1, 0}},
        {{60.8f, 10, 0}, down, "Low", 9.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y << "," << c.origin.z << " -> " << (c.hit ? c.hit : "miss"));
        expectRay(c.origin, c.dir, 20, c.hit, c.distance, c.normal);
    }
    // The tilted slab: met on its upper face, 0.1 m above its middle, facing the slab's up.
    const GameObject& tilted = rig.obj("Tilted");
    const Vec3 up = glm::normalize(Vec3(tilted.localToWorld() * glm::vec4(0, 1, 0, 0)));
    for (float x : {-3.0f, 0.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(x);
        auto hit = Physics::Raycast({x, 10, 0}, down, 20);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->gameObject, &tilted);
        EXPECT_NEAR(glm::dot(hit->point - tilted.position(), up), 0.1f, 1e-3f);
        EXPECT_NEAR(glm::dot(hit->normal, up), 1.0f, 1e-4f);
    }
}

TEST(PhysicsQueries, RaySeesCollidersAddedThisFrameAndNotRemovedOnes) {
    Rig rig;
    rig.open(R"({"name": "Wall", "position": [0, 0, 5], "components": [{"type": "BoxCollider"}]})");
    GameObject& wall = rig.obj("Wall");
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10));
    wall.SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10));
    GameObject* post = rig.engine.createObject("Post");
    post->setPosition({0, 0, 3});
    post->AddComponent<SphereCollider>();
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, post);
}

// A sphere swept through the world stops at what stands still and is solid: static and
// kinematic colliders, not a body that moves, not a trigger.
TEST(PhysicsQueries, ASweptSphereMeetsOnlyWhatStandsStillAndIsSolid) {
    Rig rig;
    rig.open(R"({"name": "Sensor", "position": [0, 0, 2], "components": [{"type": "BoxCollider", "isTrigger": true}]},
               {"name": "Ball", "position": [0, 0, 4], "components": [{"type": "SphereCollider", "radius": 0.5},
                                                                    {"type": "Rigidbody", "useGravity": false}]},
               {"name": "Wall", "position": [0, 0, 10], "components": [{"type": "BoxCollider"}]},
               {"name": "Door", "position": [5, 0, 10], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "isKinematic": true}]})");
    rig.run(1);
    struct Case {
        Vec3 from, to;
        float radius;
        std::optional<float> fraction;  // of the way from `from` to `to`
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 20}, 0.5f, (9.5f - 0.5f) / 20.0f},  // through the trigger and the ball
        {{0, 0, 0}, {0, 0, 20}, 1.0f, (9.5f - 1.0f) / 20.0f},
        {{5, 0, 0}, {5, 0, 20}, 0.5f, (9.5f - 0.5f) / 20.0f},  // a kinematic body stands still
        {{0, 0, 0}, {0, 0, 8}, 0.5f, std::nullopt},             // stops short of the wall
        {{0, 3, 0}, {0, 3, 20}, 0.5f, std::nullopt},            // passes over it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " r " << c.radius);
        auto got = Physics::SphereCastFixed(c.from, c.to, c.radius);
        ASSERT_EQ(got.has_value(), c.fraction.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.fraction, 1e-3f);
        }
    }
}

TEST(PhysicsQueries, NoSphereIsSweptWithoutAWorld) {
    FreshProcess fresh;
    Engine engine;
    EXPECT_FALSE(Physics::SphereCastFixed({0, 0, 0}, {0, 0, 10}, 0.5f).has_value());
}

// A cart on two wheels, as a bike is: a body whose wheels are rays down to the ground.
struct Cart : Rig {
    static constexpr float kRadius = 0.3f, kRest = 0.3f;
    std::unique_ptr<WheelVehicle> cart;
    Rigidbody* rb = nullptr;
    explicit Cart(const std::string& more = "", float height = 0.8f) {
        open(std::string(kGround) + more + R"(, {"name": "Cart", "position": [0, )" + std::to_string(height) + R"(, 0],
               "components": [{"type": "BoxCollider", "size": [0.4, 0.3, 1.4]},
                              {"type": "Rigidbody", "mass": 100, "freezeRotation": true}]})");
        rb = obj("Cart").GetComponent<Rigidbody>();
        WheelTuning t;
        t.suspensionStiffness = 40.0f;
        t.suspensionDamping = 4.0f;
        t.suspensionCompression = 3.0f;
        t.maxSuspensionForce = 100 * 9.81f * 12.0f;
        t.looseMass = 50.0f;
        cart = Physics::MakeWheelVehicle(*rb, t);
        if (!cart) return;
        for (bool front : {true, false})
            cart->addWheel({0.0f, 0.0f, front ? 0.6f : -0.6f}, kRest, kRadius, front, 0.4f);
    }
    // Frames with the wheels cast in each step, as the bike casts them in its FixedUpdate.
    void roll(int steps) {
        for (int i = 0; i < steps; ++i) {
            cart->update(Engine::kFixedStep);
            engine.runFrame();
        }
    }
};

TEST(PhysicsVehicle, ACartStandsOnItsWheelsRollsWhenDrivenAndALooseBoxIsNoGround) {
    {  // one engine at a time: the rig goes before the carts over boxes
        Cart rig;
        ASSERT_TRUE(rig.cart);
        EXPECT_EQ(rig.cart->wheelCount(), 2);
        rig.roll(100);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            WheelState w = rig.cart->wheel(i);
            EXPECT_TRUE(w.inContact);
            EXPECT_NEAR(glm::dot(w.contactNormal, kUp), 1.0f, 1e-4f);
            EXPECT_FLOAT_EQ(w.radius, Cart::kRadius);
            EXPECT_GT(w.suspensionLength, 0.0f);
            EXPECT_LE(w.suspensionLength, Cart::kRest + 1e-4f);
        }
        // Held up by its springs, clear of the ground.
        EXPECT_GT(rig.obj("Cart").position().y, 0.3f);
        EXPECT_LT(glm::length(rig.cart->linearVelocity()), 0.05f);
        rig.cart->applyEngineForce(400.0f, 1);
        rig.roll(50);
        EXPECT_GT(rig.obj("Cart").position().z, 0.5f);
        EXPECT_GT(rig.cart->wheel(0).rotation, 0.5f) << "the wheels roll as it goes";
    }

    // A wheel over a box lighter than looseMass reaches through it to the road; over a heavy
    // one it stands on the box.
    for (float mass : {5.0f, 500.0f}) {
        SCOPED_TRACE(mass);
        char box[256];
        std::snprintf(box, sizeof box, R"(, {"name": "Box", "position": [0, 0.1, 0.6], "components": [
            {"type": "BoxCollider", "size": [1, 0.2, 0.4]}, {"type": "Rigidbody", "mass": %g}]})", mass);
        Cart over(box, 0.5f);
        ASSERT_TRUE(over.cart);
        over.cart->update(Engine::kFixedStep);
        WheelState front = over.cart->wheel(0);
        ASSERT_TRUE(front.inContact);
        // From where it hangs (0.5 m up) the road is 0.5 m down, the box's top 0.3 m.
        EXPECT_NEAR(front.suspensionLength + Cart::kRadius, mass < 50.0f ? 0.5f : 0.3f, 0.02f);
    }
}

// What the chassis touches and where a ray from it meets something: the fixed world only.
TEST(PhysicsVehicle, TheChassisSeesContactsAndRaysOfTheFixedWorldOnly) {
    {  // one engine at a time: the rig goes before the flat cart
        Cart rig(R"(, {"name": "Wall", "position": [0, 0.5, 5], "components": [{"type": "BoxCollider", "size": [4, 1, 1]}]},
                    {"name": "Crate", "position": [3, 0.5, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "mass": 5}]})");
        ASSERT_TRUE(rig.cart);
        rig.roll(5);
        const Vec3 at = rig.obj("Cart").position();
        auto wall = rig.cart->fixedRay(at, at + Vec3(0, 0, 10));
        ASSERT_TRUE(wall.has_value());
        EXPECT_NEAR(glm::dot(*wall, Vec3(0, 0, -1)), 1.0f, 1e-4f);
        EXPECT_FALSE(rig.cart->fixedRay(at, at + Vec3(10, 0, 0)).has_value()) << "the crate moves";
        EXPECT_FALSE(rig.cart->fixedRay(at + Vec3(0, 0, -1), at + Vec3(0, 0, 1)).has_value()) << "the cart itself";
    }
    // Put down on the ground without its wheels: the ground's contacts, their normals up.
    Cart flat;
    ASSERT_TRUE(flat.cart);
    flat.engine.findObject("Cart")->setPosition({0, 0.15f, 0});
    flat.run(3);
    int contacts = 0;
    flat.cart->fixedContacts([&](Vec3 normal, float distance) {
        ++contacts;
        EXPECT_NEAR(glm::dot(normal, kUp), 1.0f, 1e-3f);
        EXPECT_LT(distance, 0.03f);
    });
    EXPECT_GT(contacts, 0);
    // The chassis turned about the world's up keeps its place.
    const Vec3 before = flat.cart->pointToWorld(Vec3(0.0f));
    flat.cart->turnAboutUp(glm::radians(90.0f));
    EXPECT_NEAR(glm::length(flat.cart->pointToWorld(Vec3(0.0f)) - before), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(flat.cart->rotation() * kForward, kRight), 1.0f, 1e-4f);
}

// A loose crate against the chassis is a moving contact, with its mass and place, and can be
// flung; the ground is not one.
TEST(PhysicsVehicle, TheChassisSeesTheMovingBodiesItTouchesAndMayFlingThem) {
    Cart rig(R"(, {"name": "Crate", "position": [0.5, 0.3, 0], "components": [{"type": "BoxCollider", "size": [0.6, 0.6, 0.6]},
                                                                      {"type": "Rigidbody", "mass": 5}]})", 0.3f);
    ASSERT_TRUE(rig.cart);
    rig.run(2);
    int met = 0;
    float nearest = 1.0f;
    rig.cart->movingContacts([&](MovingBody& crate, float distance) {
        ++met;
        nearest = distance;
        EXPECT_FLOAT_EQ(crate.mass(), 5.0f);
        EXPECT_NEAR(crate.position().x, rig.obj("Crate").position().x, 1e-4f);
        crate.fling({0, 0, 6}, {0, 0, 0});
    });
    ASSERT_EQ(met, 1);
    EXPECT_LT(nearest, 0.03f);
    rig.run(10);
    EXPECT_GT(rig.obj("Crate").position().z, 0.5f) << "flung ahead";
    EXPECT_NEAR(glm::length(rig.cart->forward() - rig.cart->rotation() * kForward), 0.0f, 1e-5f);
}

TEST(PhysicsVehicle, AVehicleNeedsItsBodyInTheWorldAndABodySwitchedOffAndOnIsANewLife) {
    Cart rig;
    std::uint64_t first = 0, second = 0;
    ASSERT_TRUE(Physics::BodyLife(*rig.rb, first));
    rig.rb->setEnabled(false);
    EXPECT_FALSE(Physics::BodyLife(*rig.rb, second));
    EXPECT_EQ(Physics::MakeWheelVehicle(*rig.rb, {}), nullptr);
    rig.rb->setEnabled(true);
    ASSERT_TRUE(Physics::BodyLife(*rig.rb, second));
    EXPECT_NE(first, second);
}

}  // namespace
