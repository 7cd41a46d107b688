// The bike on the shipped levels, with real physics: what the road itself does to it (banking,
// crests, bumps, deck joints, kerbs, cones), what the keys do at speed, and the rescue that
// brings a stuck or upturned bike back onto the course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bike/bike_controller.h"
#include "bike/bike_follow_camera.h"
#include "core/keys.h"
#include "core/scene_load.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "play/bike_rescue.h"
#include "play/course_road.h"
#include "play/free_mode_game_manager.h"
#include "play/get_points.h"
#include "play/guide_arrow.h"

namespace {

using rp::Vec3;

float headingOf(Vec3 f) { return std::atan2(f.x, f.z); }
float degreesBetween(float a, float b) {
    float d = a - b;
    while (d > glm::pi<float>()) d -= glm::two_pi<float>();
    while (d < -glm::pi<float>()) d += glm::two_pi<float>();
    return glm::degrees(d);
}

// Each frame's keys start empty, as the game's input module has it; `tap` presses a key
// (down and up again) in the next frame, as a window's events would.
struct KeyFrames : rp::EngineModule {
    std::vector<std::string> tap;
    void beginFrame() override {
        rp::Input::beginFrame();
        for (const std::string& k : tap) {
            rp::Input::setKey(k, true);
            rp::Input::setKey(k, false);
        }
        tap.clear();
    }
};

// A level opened as the level selection opens it, the objective acknowledged and the intro
// skipped: the clock runs and the chosen bike stands at the start.
class OnCourse {
public:
    OnCourse(int level, int vehicle) {
        rp::PlayerPrefs::setStore(nullptr);
        rp::PlayerPrefs::DeleteAll();
        rp::PlayerPrefs::SetInt(keys::Level, level);
        rp::PlayerPrefs::SetInt(keys::Vehicle, vehicle);
        rp::EngineConfig cfg;
        cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
        cfg.frameTime = 0.02;
        engine = std::make_unique<rp::Engine>(cfg);
        engine->addModule(&keyFrames);
        engine->addModule(&physics);
        scene = sceneload::levelSceneName(level);
        ok = engine->openScene(scene);
        if (!ok) return;
        engine->runFrame();
        manager = FreeModeGameManager::instance.get();
        road = CourseRoad::find();
        ok = manager && road && manager->Loader;
        if (!ok) return;
        manager->objectiveok();
        manager->SkipIntro();
        bike = manager->Loader.get();
        controller = bike->GetComponent<rp::BikeController>();
        body = bike->GetComponent<rp::Rigidbody>();
        rescue = engine->findComponent<BikeRescue>();
        // The scoring objects stand on the line: what these rides measure is the road, so
        // nothing to smash is left in the way.
        if (rp::GameObject* scoring = engine->findObject("Scoring")) scoring->SetActive(false);
        ok = controller && body && rescue;
        rp::Input::setScriptDrive(rp::Input::DriveInput{});
    }
    ~OnCourse() {
        rp::Input::setScriptDrive(std::nullopt);
        engine->shutdown();
        engine->removeModule(&physics);
        engine->removeModule(&keyFrames);
    }

    // Where the road lies across the course at `s`, `l` metres right of the line (its surface).
    std::optional<Vec3> roadAt(float s, float l) const {
        Vec3 f = road->forwardAt(s);
        Vec3 p = road->pointAt(s) + glm::cross(f, rp::kUp) * -l;
        auto hit = rp::Physics::Raycast(p + Vec3(0, 3, 0), Vec3(0, -1, 0), 8.0f);
        if (!hit) return std::nullopt;
        return hit->point;
    }
    // The bike set down at `s`, `l` m right of the line, heading `turn` degrees right of the
    // course, rolling at `v` m/s.
    bool put(float s, float l, float v, float turn = 0.0f) {
        auto p = roadAt(s, l);
        if (!p) return false;
        float yaw = headingOf(road->forwardAt(s)) + glm::radians(turn);
        Vec3 f(std::sin(yaw), 0.0f, std::cos(yaw));
        body->Teleport(*p + Vec3(0, 0.05f, 0), glm::angleAxis(yaw, rp::kUp));
        body->setVelocity(f * v);
        body->setAngularVelocity(Vec3(0.0f));
        controller->SpinWheels(v);
        return true;
    }
    // Seconds of riding with keys: throttle on below `hold` m/s and off above it, the steer
    // given; `each` after every frame. False when the level ended on the way.
    bool ride(float seconds, float hold, float steer, const std::function<void()>& each = {}) {
        int frames = static_cast<int>(std::lround(seconds / 0.02f));
        for (int i = 0; i < frames; ++i) {
            float throttle = hold <= 0.0f ? hold : (controller->speed / 3.6f < hold ? 1.0f : 0.0f);
            rp::Input::setScriptDrive(rp::Input::DriveInput{throttle, steer, true});
            engine->runFrame();
            if (engine->activeSceneName() != scene) return false;
            if (each) each();
        }
        return true;
    }
    // The frame of the line nearest course distance `s`: its width and kerb.
    size_t frameAt(float s) const {
        Vec3 p = road->pointAt(s);
        size_t best = 0;
        for (size_t i = 1; i < road->points.size(); ++i)
            if (glm::length(road->points[i] - p) < glm::length(road->points[best] - p)) best = i;
        return best;
    }
    float halfWidth(float s) const { return 0.5f * road->width[frameAt(s)]; }
    // The line from `s` runs straight and level for `length` metres (within a degree and
    // half a metre), the road on it at least `least` metres wide.
    bool straight(float s, float length, float least = 4.0f) const {
        float h = headingOf(road->forwardAt(s)), y = road->pointAt(s).y;
        for (float t = s; t <= s + length; t += 2.0f)
            if (std::abs(degreesBetween(headingOf(road->forwardAt(t)), h)) > 1.0f || halfWidth(t) < 0.5f * least ||
                std::abs(road->pointAt(t).y - y) > 0.5f)
                return false;
        return true;
    }
    float heading() const { return headingOf(bike->forward()); }
    // Metres right of the line (negative: left), and the heading right of the road's, degrees,
    // the line's nearest point looked for near `hint`.
    float across(float hint) const {
        Vec3 p = bike->position();
        float s = road->distanceAlong(p, hint);
        return glm::dot(p - road->pointAt(s), glm::cross(rp::kUp, road->forwardAt(s)));
    }
    float headingOffRoad(float hint) const {
        return degreesBetween(heading(), headingOf(road->forwardAt(road->distanceAlong(bike->position(), hint))));
    }
    // Degrees a metre the line turns at `s` (right positive), over the 10 m round it.
    float bendAt(float s) const {
        return degreesBetween(headingOf(road->forwardAt(s + 5.0f)), headingOf(road->forwardAt(s - 5.0f))) / 10.0f;
    }
    // Bends of at least `least` degrees a metre, kerbed on both sides, that keep turning the
    // same way for `length` metres: their starts, `apart` metres apart at least.
    std::vector<float> bends(float least, float length, float apart, size_t most) const {
        std::vector<float> out;
        for (float s = 30.0f; s < road->length() - length - 30.0f && out.size() < most; s += 2.0f) {
            bool bend = true;
            for (float t = s; t <= s + length && bend; t += 2.0f)
                bend = std::abs(bendAt(t)) >= least && bendAt(t) * bendAt(s) > 0.0f && road->kerb[frameAt(t)] > 0.0f;
            if (!bend) continue;
            out.push_back(s);
            s += apart;
        }
        return out;
    }
    void keys(float throttle, float steer) const { rp::Input::setScriptDrive(rp::Input::DriveInput{throttle, steer, true}); }
    float holding(float v) const { return speed() < v ? 1.0f : 0.0f; }
    // One frame; false when the level ended.
    bool frame() {
        engine->runFrame();
        return engine->activeSceneName() == scene;
    }
    float speed() const { return glm::length(body->velocity()); }
    // How far the bike is off the course's line.
    float offLine() const {
        Vec3 p = bike->position();
        float s = road->distanceAlong(p);
        Vec3 q = road->pointAt(s);
        return glm::length(Vec3(p.x - q.x, 0.0f, p.z - q.z));
    }

    KeyFrames keyFrames;
    rp::PhysicsModule physics;
    std::unique_ptr<rp::Engine> engine;
    std::string scene;
    bool ok = false;
    FreeModeGameManager* manager = nullptr;
    CourseRoad* road = nullptr;
    rp::GameObject* bike = nullptr;
    rp::BikeController* controller = nullptr;
    rp::Rigidbody* body = nullptr;
    BikeRescue* rescue = nullptr;
};


// Every level, ridden straight with the bars centred from every 27 m of road where
// the line ahead leaves room: whatever the road does under the bike (banking, crests, bumps,
// the joints of a bridge deck), the bike keeps its heading.
TEST(CourseHandling, TheRoadItselfNeverSteersTheBike) {
    constexpr float kSpeed = 15.0f, kSeconds = 1.5f;
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE("Level" + std::to_string(level));
        OnCourse c(level, 1);
        ASSERT_TRUE(c.ok);
        int rides = 0;
        for (float s = 20.0f; s < c.road->length() - 40.0f; s += 27.0f) {
            // The straight path ahead stays a metre and more inside the kerbs.
            Vec3 start = c.road->pointAt(s), f = c.road->forwardAt(s);
            bool room = true;
            for (float d = 0.0f; d <= kSpeed * kSeconds + 3.0f && room; d += 1.0f) {
                Vec3 p = start + f * d;
                float t = c.road->distanceAlong(p, s + d);
                Vec3 q = c.road->pointAt(t);
                room = glm::length(Vec3(p.x - q.x, 0.0f, p.z - q.z)) < c.halfWidth(t) - 1.5f;
            }
            if (!room || !c.put(s, 0.0f, kSpeed)) continue;
            float h0 = c.heading(), worst = 0.0f;
            bool stayed = c.ride(kSeconds, kSpeed, 0.0f, [&] {
                worst = std::max(worst, std::abs(degreesBetween(c.heading(), h0)));
            });
            if (!stayed) break;  // a gap's crash zone or the end point: not this test's business
            EXPECT_LT(worst, 1.5f) << "degrees turned with no steer, from " << s << " m";
            ++rides;
        }
        EXPECT_GT(rides, 5);
    }
}

// Three seconds hands off at 15 m/s along a straight of the shipped levels: the bike keeps to
// its line.
TEST(CourseHandling, HandsOffOnAStraightTheBikeKeepsItsLine) {
    for (int level : {1, 5, 10, 15}) {
        SCOPED_TRACE("Level" + std::to_string(level));
        OnCourse c(level, 1);
        ASSERT_TRUE(c.ok);
        int rides = 0;
        for (float s = 20.0f; s < c.road->length() - 60.0f && rides < 3; s += 5.0f) {
            if (!c.straight(s, 50.0f) || !c.put(s, 0.0f, 15.0f)) continue;
            Vec3 start = c.bike->position(), f = c.road->forwardAt(s);
            float worst = 0.0f;
            ASSERT_TRUE(c.ride(3.0f, 15.0f, 0.0f, [&] {
                Vec3 d = c.bike->position() - start;
                worst = std::max(worst, std::abs(f.x * d.z - f.z * d.x));
            }));
            EXPECT_LT(worst, 0.5f) << "m off its line, from " << s << " m";
            ++rides;
            s += 60.0f;
        }
        EXPECT_GT(rides, 0) << "the level has a straight";
    }
}

// A kerb met at 10 to 30 degrees at top speed, throttle held: the bike is turned along the
// road, stays on it and rides on along the straight. Level 10 has kerbs on both sides.
TEST(CourseHandling, AKerbMetAtAShallowAngleTurnsTheBikeAlongTheRoad) {
    for (int bike : {1, 6}) {
        OnCourse c(10, bike);
        ASSERT_TRUE(c.ok);
        const float top = c.controller->topSpeed / 3.6f;
        // A straight clear of the slalom's cones: a cone met on the way turns the bike too.
        std::vector<float> cones;
        if (rp::GameObject* track = c.engine->findObject("Track"))
            for (const auto& o : track->children())
                if (o->name().rfind("Cone", 0) == 0) cones.push_back(c.road->distanceAlong(o->position()));
        auto clear = [&](float from) {
            return std::none_of(cones.begin(), cones.end(), [&](float t) { return t > from - 5.0f && t < from + 75.0f; });
        };
        float s = 20.0f;
        while (s < c.road->length() &&
               !(c.straight(s, 70.0f, 6.0f) && clear(s) && c.road->kerb[c.frameAt(s + 20.0f)] > 0.0f)) s += 5.0f;
        ASSERT_LT(s, c.road->length()) << "Level10 has a kerbed straight";
        for (float angle : {10.0f, 20.0f, 30.0f}) {
            for (float side : {1.0f, -1.0f}) {
                SCOPED_TRACE(::testing::Message() << "bike " << bike << ", " << angle << " degrees " << (side > 0 ? "right" : "left"));
                // Set off so that the kerb is met about 15 m on.
                float half = c.halfWidth(s + 15.0f);
                float l = side * std::max(0.0f, half - 1.0f - 15.0f * std::tan(glm::radians(angle)));
                ASSERT_TRUE(c.put(s, l, top, side * angle));
                float slowest = top;
                bool onRoad = true;
                ASSERT_TRUE(c.ride(std::max(1.2f, 45.0f / top), 1e3f, 0.0f, [&] {
                    slowest = std::min(slowest, c.speed());
                    float t = c.road->distanceAlong(c.bike->position(), s);
                    onRoad = onRoad && c.offLine() < c.halfWidth(t) + 0.1f && c.bike->position().y > c.road->pointAt(t).y - 0.5f;
                }));
                EXPECT_TRUE(onRoad) << "never over the kerb";
                EXPECT_GT(slowest, 0.5f * top) << "a glancing blow keeps most of the speed";
                EXPECT_GT(c.speed(), 0.5f * top) << "and it rides on";
                float along = std::abs(degreesBetween(c.heading(), headingOf(c.road->forwardAt(c.road->distanceAlong(c.bike->position(), s)))));
                EXPECT_LT(along, std::max(angle, 12.0f)) << "turned back along the road, not bounced off";
                EXPECT_GT(glm::dot(c.bike->up(), rp::kUp), 0.8f);
            }
        }
    }
}

// Level 5's wooden bridge has a low kerb over the water: met at a shallow angle at speed it
// turns the bike along the deck as a high one does; the bike does not go over it.
TEST(CourseHandling, ALowKerbOnABridgeTurnsTheBikeAlongTheDeck) {
    OnCourse c(5, 1);
    ASSERT_TRUE(c.ok);
    float s = 0.0f;
    for (; s < c.road->length(); s += 1.0f) {
        float k = c.road->kerb[c.frameAt(s)];
        if (k > 0.0f && k < 0.3f && c.straight(s, 12.0f, 3.0f)) break;
    }
    ASSERT_LT(s, c.road->length()) << "Level5 has a low-kerbed stretch";
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "right kerb" : "left kerb");
        ASSERT_TRUE(c.put(s, side * (c.halfWidth(s) - 1.4f), 15.0f, side * 15.0f));
        bool onRoad = true;
        EXPECT_TRUE(c.ride(1.2f, 1e3f, 0.0f, [&] {
            float t = c.road->distanceAlong(c.bike->position(), s);
            onRoad = onRoad && c.offLine() < c.halfWidth(t) + 0.1f;
        })) << "the ride ended: into the water";
        EXPECT_TRUE(onRoad) << "never over the kerb";
    }
}

// Riding along a kerb, the bars turned away from it: the bike leaves the kerb at once.
TEST(CourseHandling, SteeringAwayFromAKerbTakesTheBikeOffIt) {
    OnCourse c(10, 1);
    ASSERT_TRUE(c.ok);
    float s = 20.0f;
    while (s < c.road->length() && !(c.straight(s, 60.0f, 6.0f) && c.road->kerb[c.frameAt(s + 20.0f)] > 0.0f)) s += 5.0f;
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "right kerb" : "left kerb");
        ASSERT_TRUE(c.put(s, side * (c.halfWidth(s) - 1.5f), 12.0f, side * 15.0f));
        ASSERT_TRUE(c.ride(1.0f, 12.0f, 0.0f));  // into the kerb and along it
        float against = c.offLine();
        ASSERT_GT(against, c.halfWidth(s) - 1.0f) << "it is at the kerb";
        ASSERT_TRUE(c.ride(0.4f, 12.0f, -side));
        ASSERT_TRUE(c.ride(0.8f, 12.0f, 0.0f));
        EXPECT_LT(c.offLine(), against - 0.8f) << "m from the line, against the kerb " << against;
    }
}

// The outer kerb of a real bend on Levels 5, 10 and 15, met at 10 to 30 degrees at about
// 55 km/h (slower in a bend too tight for full steer at that speed) with the throttle held: the kerb turns the bike along the road and keeps most of its
// speed; the opposite key then takes it off the kerb within a second, and once the key is let
// go the bike keeps the heading it was given, neither pulled back against the kerb nor swung
// across the road.
TEST(CourseHandling, TheOuterKerbOfABendTurnsTheBikeAlongAndTheOppositeKeyFreesIt) {
    constexpr float kFastest = 15.5f;
    for (int level : {5, 10, 15}) {
        std::vector<float> starts;
        {
            OnCourse c(level, 1);
            ASSERT_TRUE(c.ok);
            starts = c.bends(0.6f, 30.0f, 100.0f, 2);
        }
        ASSERT_FALSE(starts.empty()) << "Level" << level << " has a kerbed bend";
        for (float s : starts) {
            for (float angle : {10.0f, 20.0f, 30.0f}) {
                SCOPED_TRACE(::testing::Message() << "Level" << level << ", bend at " << s << " m, " << angle << " degrees");
                OnCourse c(level, 1);
                ASSERT_TRUE(c.ok);
                // As fast as a rider takes the bend: full steer turns well inside it. A hairpin
                // turns tighter than any bike can at 55 km/h, kerb or none.
                float tightest = 1e3f;
                for (float t = s; t <= s + 30.0f; t += 2.0f) tightest = std::min(tightest, 1.0f / glm::radians(std::abs(c.bendAt(t))));
                float kSpeed = kFastest;
                while (kSpeed > 6.0f && c.controller->turnRadius(kSpeed) > tightest / 1.6f) kSpeed -= 0.5f;
                SCOPED_TRACE(::testing::Message() << "at " << kSpeed << " m/s in a bend of " << tightest << " m");
                // Toward the kerb on the outside of the bend, from 2 m inside it.
                const float out = c.bendAt(s + 10.0f) > 0.0f ? -1.0f : 1.0f;
                ASSERT_TRUE(c.put(s, out * (c.halfWidth(s) - 2.2f), kSpeed, out * angle));
                float hint = s;
                auto gap = [&] { return c.halfWidth(hint) - out * c.across(hint); };  // to the kerb's face
                bool onRoad = true, alive = true;
                float slowest = kSpeed;
                auto watch = [&] {
                    hint = c.road->distanceAlong(c.bike->position(), hint);
                    onRoad = onRoad && gap() > -0.1f && c.bike->position().y > c.road->pointAt(hint).y - 0.5f &&
                             glm::dot(c.bike->up(), rp::kUp) > 0.8f;
                    slowest = std::min(slowest, c.speed());
                };
                int frames = 0;
                for (; alive && gap() > 0.7f && frames < 100; ++frames) {
                    c.keys(c.holding(kSpeed), 0.0f);
                    alive = c.frame();
                    watch();
                }
                ASSERT_TRUE(alive);
                ASSERT_LT(frames, 100) << "the kerb is met";
                // Along the kerb for 0.6 s, the bars centred.
                for (int i = 0; i < 30 && alive; ++i) {
                    c.keys(c.holding(kSpeed), 0.0f);
                    alive = c.frame();
                    watch();
                }
                ASSERT_TRUE(alive);
                EXPECT_LT(std::abs(c.headingOffRoad(hint)), 10.0f) << "turned back along the road";
                EXPECT_GT(slowest, 0.7f * kSpeed) << "m/s at the slowest: a glancing contact keeps most of the speed";
                // The opposite key held: off the kerb within a second, pointing away from it.
                float against = gap(), freedIn = -1.0f;
                for (int i = 0; i < 50 && alive && freedIn < 0.0f; ++i) {
                    c.keys(c.holding(kSpeed), -out);
                    alive = c.frame();
                    watch();
                    if (gap() > against + 0.3f && -out * c.headingOffRoad(hint) > 0.0f) freedIn = 0.02f * (i + 1);
                }
                ASSERT_TRUE(alive);
                EXPECT_GT(freedIn, 0.0f) << "freed from the kerb within a second (" << gap() << " m from it, " << against << " before)";
                // Let go: the kerb does not pull the bike back round against itself, and the bike
                // does not swing on across the road.
                float given = c.heading(), pulledBack = 0.0f, swung = 0.0f, nearest = 1e3f;
                for (int i = 0; i < 50 && alive; ++i) {
                    c.keys(c.holding(kSpeed), 0.0f);
                    alive = c.frame();
                    watch();
                    if (i < 15) pulledBack = std::max(pulledBack, std::abs(degreesBetween(c.heading(), given)));
                    swung = std::max(swung, -out * c.headingOffRoad(hint));
                    nearest = std::min(nearest, c.halfWidth(hint) + out * c.across(hint));
                }
                ASSERT_TRUE(alive);
                EXPECT_LT(pulledBack, 6.0f) << "degrees turned in the 0.3 s after the key was let go";
                EXPECT_LT(swung, 25.0f) << "degrees toward the inside of the bend at most";
                EXPECT_GT(nearest, 1.0f) << "m from the inner kerb at the nearest";
                EXPECT_TRUE(onRoad) << "never over the kerb nor off its wheels";
            }
        }
    }
}

// Three seconds hands off at 15 m/s on the banked bends and bridge decks of Levels 5, 10 and 15
// (as far as the road allows before the kerb): a centred rider goes on the way it points, so
// the bike stays on the straight line it started along and keeps its heading; the banking
// does not let it creep down the slope.
TEST(CourseHandling, HandsOffOnABankOrADeckTheBikeGoesOnTheWayItPoints) {
    for (int level : {5, 10, 15}) {
        SCOPED_TRACE("Level" + std::to_string(level));
        OnCourse c(level, 1);
        ASSERT_TRUE(c.ok);
        int banked = 0, decks = 0;
        for (float s = 30.0f; s < c.road->length() - 80.0f; s += 3.0f) {
            size_t f = c.frameAt(s);
            bool deck = c.road->width[f] > 0.0f && c.road->material[f] == 1 && c.straight(s, 20.0f, 3.0f);
            bool bank = std::abs(c.road->bank[f]) >= 4.0f;
            if ((!deck || decks >= 2) && (!bank || banked >= 4)) continue;
            if (!c.put(s, 0.0f, 15.0f)) continue;
            SCOPED_TRACE(::testing::Message() << (deck ? "deck" : "bank") << " at " << s << " m");
            Vec3 start = c.bike->position(), dir = c.bike->forward();
            float h0 = c.heading(), hint = s, aside = 0.0f, turned = 0.0f, t = 0.0f;
            bool alive = true;
            for (; t < 3.0f && alive && std::abs(c.across(hint)) < c.halfWidth(hint) - 1.2f; t += 0.02f) {
                c.keys(c.holding(15.0f), 0.0f);
                alive = c.frame();
                hint = c.road->distanceAlong(c.bike->position(), hint);
                Vec3 d = c.bike->position() - start;
                aside = std::max(aside, std::abs(dir.z * d.x - dir.x * d.z));
                turned = std::max(turned, std::abs(degreesBetween(c.heading(), h0)));
            }
            if (!alive) break;
            EXPECT_GT(t, 0.5f) << "s ridden";
            EXPECT_LT(aside, 0.12f) << "m off the line it started along, in " << t << " s";
            EXPECT_LT(turned, 0.6f) << "degrees turned";
            (deck ? decks : banked) += 1;
            s += 40.0f;
        }
        EXPECT_GT(banked + decks, 0);
    }
}

// The bikes' widest full-steer bend, ridden in the real banked bends of Levels 5, 10 and 15 at
// top speed: the circle it makes is the model's (the banking neither widens nor tightens it)
// and no wider than the widest bend a course lays (tools/bike_models.py, WIDEST_BEND_RADIUS).
TEST(CourseHandling, FullSteerAtTopSpeedMakesTheWidestBendInARealBend) {
    constexpr float kWidestBend = 100.0f;
    int bends = 0;
    for (int level : {5, 10, 15}) {
        for (int bike : {1, 6}) {
            OnCourse c(level, bike);
            ASSERT_TRUE(c.ok);
            const float top = c.controller->topSpeed / 3.6f;
            // Bends that full steer at top speed gets round with room to spare: tighter ones are
            // taken braked.
            const float most = glm::degrees(1.0f / (1.2f * c.controller->turnRadius(top)));
            std::vector<float> starts;
            for (float s : c.bends(0.2f, 40.0f, 60.0f, 20)) {
                bool wide = true;
                for (float t = s; t <= s + 40.0f; t += 2.0f) wide = wide && std::abs(c.bendAt(t)) <= most;
                if (wide && starts.size() < 2) starts.push_back(s);
            }
            bends += static_cast<int>(starts.size());
            for (float s : starts) {
                SCOPED_TRACE(::testing::Message() << "Level" << level << ", bike " << bike << ", bend at " << s << " m");
                ASSERT_TRUE(c.put(s, 0.0f, top));
                float inward = c.bendAt(s + 10.0f) > 0.0f ? 1.0f : -1.0f;
                float hint = s, h0 = 0.0f, speeds = 0.0f;
                bool alive = true, onRoad = true;
                int n = 0;
                // The bars fully over by 0.4 s, then up to a second measured, until the bike nears
                // a kerb (a bike turning tighter than the bend crosses to the inner one).
                float h1 = 0.0f;
                for (int i = 0; i < 70 && alive; ++i) {
                    if (i == 20) h0 = c.heading();
                    c.keys(1.0f, inward);
                    alive = c.frame();
                    hint = c.road->distanceAlong(c.bike->position(), hint);
                    onRoad = onRoad && std::abs(c.across(hint)) < c.halfWidth(hint);
                    if (std::abs(c.across(hint)) > c.halfWidth(hint) - 1.2f) break;
                    if (i >= 20) speeds += c.speed(), ++n, h1 = c.heading();
                }
                ASSERT_TRUE(alive);
                ASSERT_TRUE(onRoad) << "the bend held it";
                ASSERT_GT(n, 10) << "steps measured";
                float v = speeds / static_cast<float>(n);
                float rate = std::abs(glm::radians(degreesBetween(h1, h0))) / (0.02f * static_cast<float>(n - 1));
                float radius = v / std::max(rate, 1e-3f);
                EXPECT_LT(radius, kWidestBend) << "m round at " << v << " m/s";
                EXPECT_NEAR(radius, c.controller->turnRadius(v), 0.15f * c.controller->turnRadius(v)) << "the model's circle";
            }
        }
    }
    EXPECT_GT(bends, 2) << "bends ridden";
}

// Each kind of scoring object of Levels 5 and 10 ridden into at 15 m/s: it counts as it is met,
// and flies off ahead rather than being pushed along in front of the wheel (half a second on
// it is well clear of the bike), for little of the bike's speed.
TEST(CourseHandling, AScoringObjectCountsAtOnceAndFliesOffForLittleSpeed) {
    for (int level : {5, 10}) {
        std::vector<std::pair<std::string, std::string>> firsts;  // (tag, path) of each kind
        {
            OnCourse c(level, 1);
            ASSERT_TRUE(c.ok);
            c.engine->findObject("Scoring")->SetActive(true);
            c.engine->forEachObject([&](rp::GameObject& o) {
                if (!o.parent() || o.parent()->name() != "Scoring" || GetPoints::pointsFor(o.tag()) <= 0) return;
                for (auto& [tag, path] : firsts)
                    if (tag == o.tag()) return;
                firsts.emplace_back(o.tag(), "Scoring/" + o.name());
            });
        }
        ASSERT_GT(firsts.size(), 3u);
        int met = 0;
        for (auto& [tag, path] : firsts) {
            SCOPED_TRACE(::testing::Message() << "Level" << level << ", " << path);
            OnCourse c(level, 1);
            ASSERT_TRUE(c.ok);
            c.engine->findObject("Scoring")->SetActive(true);  // the rides that measure the road leave them out
            rp::GameObject* o = c.engine->findObject(path);
            ASSERT_NE(o, nullptr);
            Vec3 at = o->position();
            float s = c.road->distanceAlong(at);
            ASSERT_TRUE(c.put(s - 8.0f, glm::dot(at - c.road->pointAt(s), glm::cross(rp::kUp, c.road->forwardAt(s))), 15.0f));
            float slowest = 15.0f, countedAt = -1.0f, clearBy = 0.0f;
            for (int i = 0; i < 75; ++i) {
                c.keys(c.holding(15.0f), 0.0f);
                ASSERT_TRUE(c.frame());
                float t = 0.02f * static_cast<float>(i + 1);
                slowest = std::min(slowest, c.speed());
                // Its own count, not the score: a neighbour passed close by is taken too.
                if (countedAt < 0.0f && GetPoints::pointsFor(o->tag()) <= 0) countedAt = t;
                if (countedAt > 0.0f && t > countedAt + 0.5f && clearBy == 0.0f) clearBy = glm::length(o->position() - c.bike->position());
            }
            if (glm::length(o->position() - at) < 0.1f) continue;  // ridden past: where it stands is not this test's business
            ++met;
            EXPECT_GT(countedAt, 0.0f) << "it counted";
            EXPECT_LT(countedAt, 8.0f / 15.0f + 0.1f) << "s: as it was met";
            EXPECT_GT(clearBy, 3.0f) << "m from the bike half a second after: knocked off, not pushed along";
            EXPECT_GT(slowest, 0.85f * 15.0f) << "m/s at the slowest";
        }
        EXPECT_GT(met, 2) << "objects met";
    }
}

// The slalom cones of Level 10, each hit square at 15 m/s: knocked away, the bike keeps more
// than half its speed.
TEST(CourseHandling, AConeIsKnockedAwayAndCostsOnlySomeSpeed) {
    OnCourse c(10, 1);
    ASSERT_TRUE(c.ok);
    int hit = 0;
    c.engine->forEachObject([&](rp::GameObject& o) {
        if (o.name().rfind("Cone", 0) == 0 && o.name().size() > 4 && std::isdigit(static_cast<unsigned char>(o.name()[4]))) {
            if (hit >= 4 || o.name().back() != '0') return;
            SCOPED_TRACE(o.name());
            Vec3 at = o.position();
            float s = c.road->distanceAlong(at);
            Vec3 f = c.road->forwardAt(s);
            Vec3 r = glm::cross(f, rp::kUp) * -1.0f;
            float l = glm::dot(at - c.road->pointAt(s), r);
            ASSERT_TRUE(c.put(s - 8.0f, l, 15.0f));
            Vec3 placed = at;
            float slowest = 15.0f;
            ASSERT_TRUE(c.ride(1.2f, 15.0f, 0.0f, [&] { slowest = std::min(slowest, c.speed()); }));
            EXPECT_GT(glm::length(o.position() - placed), 0.5f) << "the cone was knocked away";
            EXPECT_GT(slowest, 7.5f) << "m/s at the slowest";
            ++hit;
        }
    });
    EXPECT_GT(hit, 0);
}


// The guide arrow, riding straight down Level 1 behind the chase camera: its face is turned
// toward the camera (not its underside, nor its edge), and it points ahead.
TEST(GuideArrowSeen, ItsFaceIsTurnedToTheChaseCameraAndItPointsAhead) {
    OnCourse c(1, 1);
    ASSERT_TRUE(c.ok);
    ASSERT_TRUE(c.ride(2.0f, 12.0f, 0.0f));
    rp::GameObject* pointer = c.engine->findObject("Bikes/Bike1/Arrow/Pointer");
    rp::GameObject* cam = c.engine->findObject("Main Camera");
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(cam, nullptr);
    Vec3 toCamera = glm::normalize(cam->position() - pointer->position());
    EXPECT_GT(glm::dot(pointer->up(), toCamera), 0.5f) << "the camera sees its face";
    Vec3 f = pointer->forward(), b = c.bike->forward();
    f.y = b.y = 0.0f;
    EXPECT_GT(glm::dot(glm::normalize(f), glm::normalize(b)), 0.7f) << "and it points ahead";
}

// On every bridge of the game, the bike riding onto the deck along the course: the way the
// arrow points runs along the deck, not over its edge, also when the next gate stands beyond
// a bend after the deck (the gate is moved off to the side of the deck's line, as a bend
// beyond would put it), and the arrow itself leans that way.
TEST(GuideArrowSeen, OnABridgeItPointsAlongTheDeck) {
    int decks = 0;
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE("Level" + std::to_string(level));
        OnCourse c(level, 1);
        ASSERT_TRUE(c.ok);
        auto* arrow = c.bike->child(0)->GetComponent<GuideArrow>();
        ASSERT_TRUE(arrow && arrow->pointer);
        size_t deck = c.road->surfaces.size();
        for (size_t m = 0; m < c.road->surfaces.size(); ++m)
            if (c.road->surfaces[m] && c.road->surfaces[m]->name() == "Deck") deck = m;
        ASSERT_LT(deck, c.road->surfaces.size());
        // Each deck's first and last frame.
        std::vector<std::pair<float, float>> spans;
        for (size_t i = 0; i < c.road->points.size(); ++i) {
            bool on = c.road->material[i] == static_cast<int>(deck) && c.road->width[i] > 0.0f;
            bool was = i > 0 && c.road->material[i - 1] == static_cast<int>(deck) && c.road->width[i - 1] > 0.0f;
            float s = c.road->distanceAlong(c.road->points[i]);
            if (on && !was) spans.push_back({s, s});
            if (on) spans.back().second = s;
        }
        for (auto [a, b] : spans) {
            if (b - a < 20.0f) continue;
            SCOPED_TRACE("the deck at " + std::to_string(a) + " m");
            float s = a + 3.0f;
            ASSERT_TRUE(c.put(s, 0.0f, 14.0f));
            ASSERT_TRUE(c.ride(0.06f, 14.0f, 0.0f));
            ++decks;
            float here = c.road->distanceAlong(c.bike->position(), s);
            float along = std::min(20.0f, b - here);
            float room = c.halfWidth(here);
            // The next gate, off to the side beyond the deck.
            if (arrow->aim && arrow->aim.get() != c.manager->FinalPoint.get()) {
                Vec3 f = c.road->forwardAt(b);
                arrow->aim->setPosition(c.road->pointAt(b + 15.0f) + Vec3(f.z, 0.0f, -f.x) * 25.0f);
            }
            ASSERT_TRUE(c.ride(0.04f, 14.0f, 0.0f));
            Vec3 from = c.bike->position();
            here = c.road->distanceAlong(from, here);
            float worst = 0.0f;
            for (float t = 1.0f; t <= along; t += 1.0f) {
                Vec3 q = from + arrow->heading * t;
                Vec3 line = c.road->pointAt(c.road->distanceAlong(q, here));
                worst = std::max(worst, glm::length(Vec3(q.x - line.x, 0.0f, q.z - line.z)));
            }
            EXPECT_LT(worst, room - 0.5f) << "m off the line, " << along << " m on";
            Vec3 leans = arrow->pointer->forward();
            leans.y = 0.0f;
            EXPECT_GT(glm::dot(glm::normalize(leans), arrow->heading), 0.8f);
        }
    }
    EXPECT_GE(decks, 5);
}

// As the chase camera shows it: ridden off to either side of the line, or turned across the
// road, the arrow's tip leans on screen to the side where the place it points at is.
TEST(GuideArrowSeen, OnScreenItLeansTowardWhereTheRoadGoes) {
    OnCourse c(1, 1);
    ASSERT_TRUE(c.ok);
    auto* arrow = c.bike->child(0)->GetComponent<GuideArrow>();
    ASSERT_TRUE(arrow && arrow->pointer);
    const int w = 1280, h = 720;
    int leaning = 0;
    for (float s : {60.0f, 160.0f, 300.0f})
        for (float l : {-3.5f, 0.0f, 3.5f})
            for (float turn : {-25.0f, 0.0f, 25.0f}) {
                SCOPED_TRACE(std::to_string(s) + " m, " + std::to_string(l) + " m right, turned " + std::to_string(turn));
                ASSERT_TRUE(c.put(s, l, 12.0f, turn));
                // Long enough for the camera to come round behind the bike, short of the kerbs.
                ASSERT_TRUE(c.ride(0.3f, 12.0f, 0.0f));
                rp::Camera* cam = rp::Camera::main();
                ASSERT_NE(cam, nullptr);
                Vec3 p = arrow->pointer->position();
                Vec3 at = cam->worldToScreenPoint(p, w, h);
                Vec3 tip = cam->worldToScreenPoint(p + arrow->pointer->forward() * 0.3f, w, h);
                Vec3 aim = cam->worldToScreenPoint(p + arrow->heading * 0.3f, w, h);
                float want = aim.x - at.x, shown = tip.x - at.x;
                if (std::abs(want) < 1.0f) continue;
                ++leaning;
                EXPECT_GT(want * shown, 0.0f) << "the aim is " << want << " px across, the tip " << shown;
            }
    EXPECT_GT(leaning, 10);
}

// ---- the rescue ----------------------------------------------------------------------------

// Where the bike was put back: on the road's line, facing along the course, at rest.
void expectOnTheCourseFacingAlong(const OnCourse& c) {
    float s = c.road->distanceAlong(c.bike->position());
    EXPECT_LT(c.offLine(), 0.5f) << "m off the course's line";
    Vec3 f = c.bike->forward();
    f.y = 0.0f;
    EXPECT_GT(glm::dot(glm::normalize(f), c.road->forwardAt(s)), 0.97f) << "faces along the course";
    EXPECT_GT(glm::dot(c.bike->up(), rp::kUp), 0.9f) << "on its wheels";
}

// Nose-first against a wall across the road, throttle held: within three seconds the bike is
// back on the course a few metres behind, facing along it.
TEST(Rescue, ABikeWedgedAgainstAWallWithTheThrottleHeldIsPutBackOnTheCourse) {
    OnCourse c(5, 1);
    ASSERT_TRUE(c.ok);
    float s = 60.0f;
    while (!c.straight(s, 20.0f)) s += 5.0f;
    rp::GameObject* wall = c.engine->createObject("Wall");
    wall->setPosition(c.road->pointAt(s + 6.0f) + Vec3(0, 1.5f, 0));
    wall->setRotation(glm::angleAxis(headingOf(c.road->forwardAt(s)), rp::kUp));
    wall->AddComponent<rp::BoxCollider>()->size = Vec3(12.0f, 3.0f, 0.5f);
    ASSERT_TRUE(c.put(s, 0.0f, 8.0f));
    float clock = c.manager->mytime, when = -1.0f, t = 0.0f;
    ASSERT_TRUE(c.ride(6.0f, 1e3f, 0.0f, [&] {
        t += 0.02f;
        if (when < 0.0f && c.rescue->rescues > 0) {
            when = t;
            expectOnTheCourseFacingAlong(c);
            EXPECT_LT(c.speed(), 0.5f) << "at rest";
            float back = s + 6.0f - c.road->distanceAlong(c.bike->position(), s);
            EXPECT_GT(back, 2.0f) << "m before the wall";
            EXPECT_LT(back, 12.0f) << "m before the wall";
        }
    }));
    ASSERT_GT(when, 0.0f) << "rescued";
    // The wall is met about a second in; stuck two seconds later at most.
    EXPECT_LT(when, 3.5f) << "s after setting off";
    EXPECT_NEAR(c.manager->mytime, clock - 6.0f, 0.1f) << "the clock ran on through the rescue";
}

// Upside down, or turned round on the road: put back facing along the course.
TEST(Rescue, AnUpturnedOrTurnedRoundBikeIsPutBackFacingAlongTheCourse) {
    struct Case {
        const char* what;
        Vec3 axis;       // turned about, in the bike's own frame
        float degrees;
        float throttle;
        float within;    // seconds
    } cases[] = {{"on its roof", rp::kForward, 180.0f, 0.0f, 2.0f},
                 {"on its side", rp::kForward, 90.0f, 1.0f, 2.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OnCourse c(10, 6);
        ASSERT_TRUE(c.ok);
        float s = 40.0f;
        while (!c.straight(s, 40.0f)) s += 5.0f;
        ASSERT_TRUE(c.put(s, 1.0f, 0.0f));
        Vec3 at = c.bike->position() + Vec3(0, 0.8f, 0);
        c.body->Teleport(at, c.bike->rotation() * glm::angleAxis(glm::radians(k.degrees), k.axis));
        float t = 0.0f, when = -1.0f;
        ASSERT_TRUE(c.ride(k.within + 0.5f, k.throttle <= 0.0f ? 0.0f : 1e3f, 0.0f, [&] {
            t += 0.02f;
            if (when < 0.0f && c.rescue->rescues > 0) {
                when = t;
                expectOnTheCourseFacingAlong(c);
            }
        }));
        ASSERT_GT(when, 0.0f) << "rescued";
        EXPECT_LT(when, k.within);
        EXPECT_EQ(c.controller->resets, 0) << "rescued rather than set up where it lay";
    }
}

// Turned round on the road: a player who rides back a little way for a scoring object just
// missed is left to it, for as long as it takes; ridden on back along the course, the bike is
// put back facing the right way once it has gone the wrong way for 3 s and far back.
TEST(Rescue, ABikeRiddenBackALittleIsLeftAloneRiddenFarBackItIsTurnedRound) {
    OnCourse c(10, 1);
    ASSERT_TRUE(c.ok);
    float s = 100.0f;
    while (!c.straight(s - 80.0f, 80.0f)) s += 5.0f;
    ASSERT_TRUE(c.put(s, 0.0f, 10.0f));
    ASSERT_TRUE(c.ride(0.5f, 10.0f, 0.0f));
    const float farthest = c.road->distanceAlong(c.bike->position(), s);
    ASSERT_TRUE(c.put(s, 0.0f, 5.0f, 180.0f));
    ASSERT_TRUE(c.ride(4.5f, 5.0f, 0.0f));
    EXPECT_EQ(c.rescue->rescues, 0) << "ridden back for 4.5 s";
    float back = farthest - c.road->distanceAlong(c.bike->position(), s);
    EXPECT_GT(back, 15.0f) << "m back";
    float lastBack = back;
    ASSERT_TRUE(c.ride(8.0f, 12.0f, 0.0f, [&] {
        if (c.rescue->rescues > 0) return;
        lastBack = farthest - c.road->distanceAlong(c.bike->position(), s);
    }));
    ASSERT_EQ(c.rescue->rescues, 1) << "ridden on back";
    EXPECT_GT(lastBack, c.rescue->wrongWayMetres - 1.0f) << "m back when turned round (a frame before)";
    EXPECT_LT(lastBack, c.rescue->wrongWayMetres + 40.0f);
    expectOnTheCourseFacingAlong(c);
}

// A bike far from where it was last on the road (put there, as a tester's `launch` does, or
// after a long jump) riding on properly along the course: no rescue takes it back.
TEST(Rescue, ABikeRidingOnFarFromWhereItLastWasIsLeftAlone) {
    for (int level : {5, 9, 15}) {
        SCOPED_TRACE("Level" + std::to_string(level));
        OnCourse c(level, 1);
        ASSERT_TRUE(c.ok);
        ASSERT_TRUE(c.ride(1.0f, 8.0f, 0.0f));
        float s = 0.5f * c.road->length();
        while (!c.straight(s, 60.0f)) s += 5.0f;
        ASSERT_TRUE(c.put(s, 0.0f, 12.0f));
        ASSERT_TRUE(c.ride(4.0f, 12.0f, 0.0f));
        EXPECT_EQ(c.rescue->rescues, 0);
        EXPECT_GT(c.road->distanceAlong(c.bike->position()), s + 30.0f) << "rode on from " << s << " m";
    }
}

// R and Backspace rescue on demand while the ride is on, and nowhere else: not under the
// objective dialog, in the intro flight or the pause panel.
TEST(Rescue, TheKeysRescueOnDemandOnlyWhileTheRideIsOn) {
    auto press = [](OnCourse& c, const char* key) {
        c.keyFrames.tap.push_back(key);
        c.engine->runFrame();
        c.engine->runFrame();
    };
    for (const char* key : {"R", "Backspace"}) {
        SCOPED_TRACE(key);
        OnCourse c(3, 1);
        ASSERT_TRUE(c.ok);
        ASSERT_TRUE(c.put(80.0f, 2.0f, 10.0f, 30.0f));
        c.ride(0.5f, 1e3f, 0.0f);
        press(c, key);
        EXPECT_EQ(c.rescue->rescues, 1);
        expectOnTheCourseFacingAlong(c);
        c.manager->pauseFunction();
        press(c, key);
        EXPECT_EQ(c.rescue->rescues, 1) << "not in the pause panel";
        c.manager->resumeFunction();
        press(c, key);
        EXPECT_EQ(c.rescue->rescues, 2) << "resumed";
    }
}

TEST(Rescue, NotBeforeTheRideHasBegun) {
    rp::PlayerPrefs::setStore(nullptr);
    rp::PlayerPrefs::DeleteAll();
    rp::PlayerPrefs::SetInt(keys::Level, 2);
    rp::PlayerPrefs::SetInt(keys::Vehicle, 1);
    rp::EngineConfig cfg;
    cfg.sceneDir = RAMPRIDER_SOURCE_DIR "/scenes";
    rp::Engine engine(cfg);
    rp::PhysicsModule physics;
    engine.addModule(&physics);
    ASSERT_TRUE(engine.openScene(sceneload::levelSceneName(2)));
    engine.runFrame();
    auto* rescue = engine.findComponent<BikeRescue>();
    ASSERT_NE(rescue, nullptr);
    FreeModeGameManager* m = FreeModeGameManager::instance.get();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(rescue->riding()) << "under the objective dialog";
    rescue->Rescue();
    m->objectiveok();
    engine.runFrame();
    EXPECT_FALSE(rescue->riding()) << "in the intro flight";
    rescue->Rescue();
    EXPECT_EQ(rescue->rescues, 0);
    m->SkipIntro();
    engine.runFrame();
    EXPECT_TRUE(rescue->riding());
    engine.shutdown();
    engine.removeModule(&physics);
}

}  // namespace

// The thin things beside the road (a works lamp post, a canyon cactus, a gate's post) stop the
// chase camera's sphere: swept through one at head height, it comes to rest short of it.
TEST(CameraProps, TheChaseCamerasSphereMeetsThePostsBesideTheRoad) {
    struct Case {
        int level;
        std::string parent, part;  // the first child of `parent` whose `part` is solid
    } cases[] = {{15, "Scenery", "Pole"}, {10, "Scenery", "Stem"}, {1, "Gates", "PostLeft"}};
    for (const Case& k : cases) {
        SCOPED_TRACE("Level" + std::to_string(k.level) + " " + k.part);
        OnCourse c(k.level, 1);
        ASSERT_TRUE(c.ok);
        rp::GameObject* found = nullptr;
        for (const auto& o : c.engine->findObject(k.parent)->children())
            for (const auto& part : o->children())
                if (!found && part->name() == k.part && part->GetComponent<rp::Collider>()) found = part.get();
        ASSERT_NE(found, nullptr) << "a solid " << k.part;
        Vec3 p = found->position();
        // Head height over the road, or lower where the part is short (a cactus on its shelf).
        float y = std::min(c.road->pointAt(c.road->distanceAlong(p)).y + 2.0f, p.y + 1.0f);
        for (Vec3 across : {Vec3(1, 0, 0), Vec3(0, 0, 1)}) {
            Vec3 from = Vec3(p.x, y, p.z) - across * 3.0f, to = Vec3(p.x, y, p.z) + across * 3.0f;
            Vec3 got = rp::camera::clearPlace(from, to, 0.3f, -1e6f);
            EXPECT_LT(glm::length(got - from), 3.0f - 0.3f) << "the sphere stopped short of the post";
        }
    }
}
