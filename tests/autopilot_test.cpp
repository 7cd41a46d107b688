// The built-in rider's course analysis and route planning, on small hand-laid grids: a road
// along +s with the features the levels are made of (cones, crash zones, a ramp jump, a drop
// without a ramp, a narrow bridge, scoring objects).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rider/autopilot_course.h"

namespace {

using autopilot::CourseGrid;
using autopilot::Pickup;
using autopilot::Route;

// Ground height at (s, l), or nothing over the sea.
using Ground = std::function<std::optional<float>(float s, float l)>;

constexpr float kRoadHalf = 6.0f;

CourseGrid lay(float length, const Ground& ground, const std::function<bool(float, float)>& crash = {}) {
    CourseGrid g;
    g.s0 = -4.0f;
    g.l0 = -10.0f;
    g.resize(static_cast<int>((length + 6.0f - g.s0) / g.ds) + 1, static_cast<int>(2.0f * -g.l0 / g.dl) + 1);
    g.endSlice = g.sliceAt(length);
    for (int i = 0; i < g.slices; ++i)
        for (int c = 0; c < g.cols; ++c) {
            float s = g.sliceS(i), l = g.colL(c);
            if (auto h = ground(s, l)) {
                g.at(i, c).ground = true;
                g.at(i, c).height = *h;
                g.at(i, c).crash = crash && crash(s, l);
            }
        }
    autopilot::analyse(g);
    return g;
}

std::optional<float> road(float, float l) {
    if (std::abs(l) <= kRoadHalf) return 0.0f;
    return std::nullopt;
}

Route plan(const CourseGrid& g, const std::vector<Pickup>& pickups = {}, float l = 0.0f) {
    return autopilot::planRoute(g, g.sliceAt(0.0f), l, 0.0f, pickups, 10000);
}

// The route's offset at every slice from a to b.
std::vector<float> along(const CourseGrid& g, const Route& r, float a, float b) {
    std::vector<float> out;
    for (float s = a; s <= b; s += g.ds) out.push_back(r.at(g, s));
    return out;
}

TEST(AutopilotCourse, OpenRoadRunsStraightToTheEnd) {
    CourseGrid g = lay(60.0f, road);
    Route r = plan(g);
    ASSERT_TRUE(r.valid());
    EXPECT_TRUE(r.reachesEnd);
    for (float l : along(g, r, 0.0f, 60.0f)) EXPECT_NEAR(l, 0.0f, 1e-4f);
}

TEST(AutopilotCourse, KeepsClearOfWallsAndCrashZones) {
    struct Case {
        const char* what;
        Ground ground;
        std::function<bool(float, float)> crash;
    };
    // Each blocks the middle of the road from s 20 to 22 and from l -1 to 1.
    auto inBlock = [](float s, float l) { return s >= 20.0f && s <= 22.0f && std::abs(l) <= 1.0f; };
    const Case cases[] = {
        {"cone", [&](float s, float l) -> std::optional<float> {
             if (auto h = road(s, l)) return inBlock(s, l) ? 1.6f : *h;
             return std::nullopt;
         }, {}},
        {"crash zone", road, inBlock},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CourseGrid g = lay(50.0f, k.ground, k.crash);
        Route r = plan(g);
        ASSERT_TRUE(r.valid());
        for (float s = 19.0f; s <= 23.0f; s += g.ds)
            EXPECT_GT(std::abs(r.at(g, s)), 1.0f + 0.7f) << "at s " << s;
        EXPECT_TRUE(r.reachesEnd);
    }
}

TEST(AutopilotCourse, JumpsOnlyFromTheRampAndRidesItStraight) {
    // A ramp 4 wide rising to 0.8 m at s 50, flat road to 52, sea to 58, road again.
    Ground ground = [](float s, float l) -> std::optional<float> {
        if (std::abs(l) > kRoadHalf) return std::nullopt;
        if (s > 52.0f && s < 58.0f) return std::nullopt;
        if (s >= 44.0f && s <= 50.0f && std::abs(l) <= 2.0f) return 0.8f * (s - 44.0f) / 6.0f;
        return 0.0f;
    };
    CourseGrid g = lay(90.0f, ground);
    int mid = g.sliceAt(55.0f);
    EXPECT_TRUE(g.flag(mid, g.colAt(0.0f)) & autopilot::kGap);
    EXPECT_TRUE(g.flag(mid, g.colAt(4.0f)) & autopilot::kBlocked) << "beside the ramp the sea is no jump";
    EXPECT_GT(g.jumpSpeed[static_cast<size_t>(g.sliceAt(49.0f))], 5.0f);
    EXPECT_EQ(g.jumpSpeed[static_cast<size_t>(g.sliceAt(65.0f))], 0.0f);

    // Starting off to the side, the route lines up with the ramp's middle before its line-up
    // (the straight stretch before the ramp) and holds its line over the ramp and the gap.
    Route r = plan(g, {}, 4.5f);
    ASSERT_TRUE(r.valid());
    EXPECT_TRUE(r.reachesEnd);
    float line = r.at(g, 44.0f);
    EXPECT_LE(std::abs(line), 2.0f - 0.75f + 1e-4f);
    for (float l : along(g, r, 41.0f, 60.0f)) EXPECT_FLOAT_EQ(l, line);
}

TEST(AutopilotCourse, ADropWithoutARampIsTheEndOfTheRoad) {
    Ground ground = [](float s, float l) -> std::optional<float> {
        if (s > 30.0f && s < 33.0f) return std::nullopt;
        return road(s, l);
    };
    CourseGrid g = lay(60.0f, ground);
    EXPECT_TRUE(g.flag(g.sliceAt(31.5f), g.colAt(0.0f)) & autopilot::kBlocked);
    EXPECT_EQ(g.jumpSpeed[static_cast<size_t>(g.sliceAt(28.0f))], 0.0f);
    EXPECT_FALSE(plan(g).valid()) << "no way on over the sea";
}

TEST(AutopilotCourse, AConeBeforeTheSeaIsNoRamp) {
    // A bridge 3 m wide from s 30 to 45; a cone 1.6 m tall and 1.2 m across stands beside its
    // entry, some way before the water or right at its edge. Its top is high above the far
    // side, but nothing rides up onto it: the sea beside the bridge stays a drop, and no
    // speed is asked for a jump.
    for (float before : {6.0f, 0.5f}) {
        SCOPED_TRACE(before);
        Ground ground = [before](float s, float l) -> std::optional<float> {
            if (s > 30.0f && s < 45.0f) return std::abs(l) <= 1.5f ? std::optional<float>(0.0f) : std::nullopt;
            float cs = 30.0f - before;
            if (std::abs(s - cs) <= 0.6f && std::abs(l - 3.5f) <= 0.6f) return 1.6f;
            return road(s, l);
        };
        CourseGrid g = lay(80.0f, ground);
        for (int i = 0; i < g.slices; ++i) EXPECT_EQ(g.jumpSpeed[static_cast<size_t>(i)], 0.0f) << g.sliceS(i);
        EXPECT_TRUE(g.flag(g.sliceAt(31.0f), g.colAt(3.5f)) & autopilot::kBlocked);
        EXPECT_FALSE(g.flag(g.sliceAt(31.0f), g.colAt(3.5f)) & autopilot::kGap);
        Route r = plan(g);
        ASSERT_TRUE(r.valid());
        EXPECT_TRUE(r.reachesEnd);
        EXPECT_LE(std::abs(r.at(g, 38.0f)), 1.5f - 0.75f + 1e-4f);
    }
}

TEST(AutopilotCourse, CrossesANarrowBridgeInItsMiddleAndStraight) {
    // A bridge 3 m wide from s 30 to 50 over the sea.
    Ground ground = [](float s, float l) -> std::optional<float> {
        if (s > 30.0f && s < 50.0f) return std::abs(l) <= 1.5f ? std::optional<float>(0.0f) : std::nullopt;
        return road(s, l);
    };
    CourseGrid g = lay(80.0f, ground);
    // The object at 28 is beside the bridge: worth a detour before it, not a crooked entry.
    Route r = plan(g, {Pickup{{20.0f, -3.0f}, 0.3f, 20}});
    ASSERT_TRUE(r.valid());
    EXPECT_TRUE(r.reachesEnd);
    float line = r.at(g, 30.0f);
    EXPECT_LE(std::abs(line), 1.5f - 0.75f + 1e-4f);
    for (float l : along(g, r, 26.0f, 51.0f)) EXPECT_FLOAT_EQ(l, line);
}

TEST(AutopilotCourse, GoesThroughScoringObjectsAndAroundTooLowOnes) {
    CourseGrid g = lay(80.0f, road);
    Pickup ball{{30.0f, 2.5f}, 0.35f, 10};
    Pickup plank{{55.0f, 0.0f}, 1.1f, 20, true};
    Route r = plan(g, {ball, plank});
    ASSERT_TRUE(r.valid());
    EXPECT_NEAR(r.at(g, 30.0f), 2.5f, 0.35f);
    EXPECT_EQ(r.points, 10) << "the plank scores nothing";
    EXPECT_GT(std::abs(r.at(g, 55.0f)), 1.1f + 0.8f);
    // Objects behind the bike are no longer on its way.
    Route later = autopilot::planRoute(g, g.sliceAt(35.0f), 0.0f, 0.0f, {ball}, 10000);
    ASSERT_TRUE(later.valid());
    EXPECT_EQ(later.points, 0);
}

TEST(AutopilotCourse, StartsFromWhereTheBikeIsEvenOnABlockedCell) {
    CourseGrid g = lay(40.0f, road);
    // On the edge margin: the first cell is blocked, the route still leads back in.
    Route r = plan(g, {}, 5.9f);
    ASSERT_TRUE(r.valid());
    EXPECT_FLOAT_EQ(r.lateral.front(), 5.9f);
    EXPECT_LE(std::abs(r.at(g, 20.0f)), kRoadHalf - 0.75f);
}

TEST(AutopilotCourse, LaunchSpeed) {
    EXPECT_EQ(autopilot::launchSpeed(0.0f, 1.0f, 0.2f), 0.0f);
    EXPECT_TRUE(std::isinf(autopilot::launchSpeed(5.0f, 0.0f, 0.0f))) << "flat, with nothing to fall: never lands";
    // 10 m at 15 degrees, landing 1 m lower: v² = g d² / (2 cos²θ (d tanθ + h)).
    float a = 15.0f * 3.14159265f / 180.0f;
    float want = std::sqrt(9.81f * 100.0f / (2.0f * std::cos(a) * std::cos(a) * (10.0f * std::tan(a) + 1.0f)));
    EXPECT_NEAR(autopilot::launchSpeed(10.0f, 1.0f, a), want, 1e-3f);
    EXPECT_LT(autopilot::launchSpeed(10.0f, 2.0f, a), autopilot::launchSpeed(10.0f, 1.0f, a)) << "a deeper landing needs less";
}

TEST(AutopilotCourse, CourseCoordinatesFollowTheLineToTheEnd) {
    CourseGrid g;
    g.origin = {10.0f, 0.0f, 5.0f};
    g.along = {1.0f, 0.0f, 0.0f};  // the course runs along +x: across is -z
    g.across = {0.0f, 0.0f, -1.0f};
    rp::Vec2 c = g.toCourse({13.0f, 7.0f, 3.0f});
    EXPECT_FLOAT_EQ(c.x, 3.0f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    rp::Vec3 w = g.toWorld(c.x, c.y, 7.0f);
    EXPECT_FLOAT_EQ(w.x, 13.0f);
    EXPECT_FLOAT_EQ(w.z, 3.0f);
}

}  // namespace
