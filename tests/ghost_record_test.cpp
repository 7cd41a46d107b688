// The ghost's recording as the store keeps it: what comes back of a ride, how much it takes,
// and what a stored text that is not this course's ghost reads as.
#include "core/ghost_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The other-course case below spells these digits out in its expected message, so a change here
// must be made there too.
constexpr std::uint64_t kCourse = 0x1234abcd5678ef01ull;

// A ride of `seconds`: a climbing curve with the bike leaning into it and pitching over
// crests, the rider hanging off, and one rescue (a jump of 600 m back) halfway.
ghost::Recording ride(float seconds) {
    ghost::Recording r;
    r.bike = 4;
    r.course = kCourse;
    // Both ends are samples, hence the extra one: at 20 samples a second, 5 s gives 101 poses.
    const int n = static_cast<int>(seconds * ghost::kRate) + 1;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / ghost::kRate;
        ghost::Pose p;
        p.position = rp::Vec3(300.0f * std::sin(t * 0.05f), 8.0f * std::sin(t * 0.3f), 28.0f * t);
        // The shift applies to every pose from the middle on, so the ride has a single jump back
        // and then goes on at its usual pace.
        if (i >= n / 2) p.position.z -= 600.0f;
        // The rightmost turn applies first: lean, then pitch, then heading. The lean and pitch
        // therefore stay relative to the way the bike faces.
        p.rotation = glm::angleAxis(t * 0.05f, rp::Vec3(0, 1, 0)) * glm::angleAxis(0.2f * std::sin(t), rp::Vec3(1, 0, 0)) *
                     glm::angleAxis(0.6f * std::cos(t * 0.7f), rp::Vec3(0, 0, 1));
        p.riderRoll = 25.0f * std::sin(t * 0.7f);
        p.riderPitch = -6.0f + 12.0f * std::cos(t * 0.4f);
        r.poses.push_back(p);
    }
    return r;
}

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
// The cap at 1 matters because rounding can take the product of equal rotations just above it,
// where acos gives NaN.
float angleBetween(rp::Quat a, rp::Quat b) { return 2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))); }

TEST(GhostRecord, ARideComesBackToTheCentimetreInUnderAHundredKilobytes) {
    // The longest countdown of the levels today is 135 s.
    const ghost::Recording in = ride(135.0f);
    const std::string text = ghost::encode(in);
    // An empty text is how encode refuses a recording.
    ASSERT_FALSE(text.empty());
    EXPECT_LT(text.size(), 100u * 1024u);
    ghost::Recording out;
    std::string why;
    ASSERT_EQ(ghost::decode(text, kCourse, out, &why), ghost::Read::Ok) << why;
    EXPECT_EQ(out.bike, 4);
    ASSERT_EQ(out.poses.size(), in.poses.size());
    float worstAfterJump = 0.0f, worst = 0.0f, worstTurn = 0.0f, worstRider = 0.0f;
    // Must match the sample at which ride() starts its shift. For 135 s there are 2701 poses and
    // the jump is at 1350.
    const size_t jump = in.poses.size() / 2;
    for (size_t i = 0; i < in.poses.size(); ++i) {
        const float d = glm::distance(in.poses[i].position, out.poses[i].position);
        // The rescue's jump is longer than one step holds: a few samples make it up.
        if (i >= jump && i < jump + 4) {
            worstAfterJump = std::max(worstAfterJump, d);
            // Leaves out the turn and rider checks too for these four samples. From the fifth on
            // the centimetre limit holds again, so the position must have caught up by then: with
            // the jump at 1350, sample 1354 is back under it.
            continue;
        }
        worst = std::max(worst, d);
        worstTurn = std::max(worstTurn, angleBetween(in.poses[i].rotation, out.poses[i].rotation));
        worstRider = std::max({worstRider, std::fabs(in.poses[i].riderRoll - out.poses[i].riderRoll),
                               std::fabs(in.poses[i].riderPitch - out.poses[i].riderPitch)});
    }
    EXPECT_LT(worst, 0.01f) << "the steps add up without drifting";
    EXPECT_GT(worstAfterJump, 1.0f) << "the jump did not need several steps: the test rides too short a rescue";
    EXPECT_LT(worstTurn, glm::radians(0.1f)) << "a few millimetres at the ends of a bike";
    EXPECT_LT(worstRider, 0.01f);
}

TEST(GhostRecord, ARideTooLongToKeepIsNotKept) {
    ghost::Recording r = ride(10.0f);
    // Pads the ride to exactly the limit by repeating its last pose. The test then covers both
    // sides of the boundary: this many poses are encoded, one more gives an empty text.
    r.poses.resize(ghost::maxPoses(), r.poses.back());
    const std::string most = ghost::encode(r);
    EXPECT_FALSE(most.empty());
    // The longest recording encode accepts has to stay within the length decode accepts, or it
    // could be stored and never read back.
    EXPECT_LE(most.size(), ghost::kMaxText);
    r.poses.push_back(r.poses.back());
    EXPECT_EQ(ghost::encode(r), "");
    EXPECT_EQ(ghost::encode(ghost::Recording{}), "") << "nothing recorded";
}

TEST(GhostRecord, APoseThatIsNoNumberKeepsTheLastPlace) {
    ghost::Recording r = ride(1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A second in, well before the ride's rescue halfway.
    r.poses[5] = {rp::Vec3(nan, 2.0f, nan), rp::Quat(nan, 0, 0, 0), nan, std::numeric_limits<float>::infinity()};
    ghost::Recording out;
    ASSERT_EQ(ghost::decode(ghost::encode(r), kCourse, out), ghost::Read::Ok);
    // Each coordinate is handled by itself: the NaN x keeps the value of pose 4, while the finite
    // y beside it is stored as given.
    EXPECT_LT(std::fabs(out.poses[5].position.x - r.poses[4].position.x), 0.01f);
    EXPECT_FLOAT_EQ(out.poses[5].position.y, 2.0f);
    // An unusable rotation becomes the identity, and unusable rider angles become 0; neither is
    // carried over from the pose before.
    EXPECT_FLOAT_EQ(out.poses[5].rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(out.poses[5].riderRoll, 0.0f);
    // NaN spreads through sums, so had it entered the running position, every later pose would be
    // lost.
    EXPECT_LT(glm::distance(out.poses[6].position, r.poses[6].position), 0.01f) << "and goes on from there";
}

TEST(GhostRecord, WhatIsNotThisCoursesGhostIsIgnoredAndSaysWhy) {
    const std::string good = ghost::encode(ride(5.0f));
    // The same recording with format 0: the format is byte 4, the middle byte of the second
    // base64 group (characters 4 to 7).
    std::string older = good;
    {
        // A character's index in this string is its six-bit base64 value.
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        unsigned v = 0;
        // Four characters make 24 bits, which are bytes 3, 4 and 5 of the recording; byte 4 is the
        // middle eight.
        for (size_t i = 4; i < 8; ++i) v = v << 6 | static_cast<unsigned>(digits.find(good[i]));
        v &= ~0xff00u;
        // Puts the characters back from last to first, six bits at a time from the low end. The
        // index stops at 3, so the unsigned counter never wraps.
        for (size_t i = 7; i >= 4; --i, v >>= 6) older[i] = digits[v & 63];
    }
    const struct {
        const char* name;
        std::string text;
        std::uint64_t course;
        ghost::Read read;
        // Left empty, the message is not checked at all; it does not mean that decode gives none.
        std::string why;
    } cases[] = {
        {"nothing stored", "", kCourse, ghost::Read::Missing, ""},
        {"ours", good, kCourse, ghost::Read::Ok, ""},
        {"another course", good, kCourse + 1, ghost::Read::OtherCourse,
         "recorded on another course (course 1234abcd5678ef01, the level's is 1234abcd5678ef02)"},
        {"an older format", older, kCourse, ghost::Read::OtherFormat, "recorded in format 0, this game reads format 1"},
        {"not base64", "RPGH!!!!", kCourse, ghost::Read::Malformed, "not a ghost recording (not base64)"},
        {"cut short", good.substr(0, good.size() - 8), kCourse, ghost::Read::Malformed, ""},
        {"something else's base64", "aGVsbG8gd29ybGQsIHRoaXMgaXMgbm8gZ2hvc3Q=", kCourse, ghost::Read::Malformed,
         "not a ghost recording"},
        {"beyond what a ghost takes", std::string(ghost::kMaxText + 4, 'A'), kCourse, ghost::Read::Malformed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ghost::Recording out;
        // Starts with three poses in place, so a failed decode has to clear them and cannot pass
        // by leaving `out` untouched.
        out.poses.resize(3);
        std::string why;
        EXPECT_EQ(ghost::decode(c.text, c.course, out, &why), c.read);
        if (!c.why.empty()) {
            EXPECT_EQ(why, c.why);
        }
        if (c.read != ghost::Read::Ok) {
            EXPECT_TRUE(out.poses.empty()) << "nothing of it is shown";
        } else {
            // The 5 s ride at 20 samples a second, with both ends counted.
            EXPECT_EQ(out.poses.size(), 101u);
        }
    }
}

// Samples are 0.05 s apart, and a time between two of them blends both neighbours. 0.0875 s is
// 1.75 samples in, so three quarters of the way from the second to the third: height 0.75, z 2 +
// 0.75 × 2 = 3.5 and turn 10 + 7.5 = 17.5. Times outside the recording hold its first or last
// pose.
TEST(GhostRecord, APoseBetweenSamplesFollowsTheClock) {
    ghost::Recording r;
    r.poses = {{rp::Vec3(0, 0, 0), rp::Quat(1, 0, 0, 0), 0.0f, 0.0f},
               {rp::Vec3(0, 0, 2), glm::angleAxis(glm::radians(10.0f), rp::Vec3(0, 1, 0)), 10.0f, -4.0f},
               {rp::Vec3(0, 1, 4), glm::angleAxis(glm::radians(20.0f), rp::Vec3(0, 1, 0)), 20.0f, -8.0f}};
    const struct {
        float t;
        rp::Vec3 at;
        float turn, roll;
    } cases[] = {
        {-1.0f, {0, 0, 0}, 0.0f, 0.0f},       // before the clock starts: the start
        {0.0f, {0, 0, 0}, 0.0f, 0.0f},
        {0.025f, {0, 0, 1}, 5.0f, 5.0f},      // halfway to the second sample
        {0.05f, {0, 0, 2}, 10.0f, 10.0f},
        {0.0875f, {0, 0.75f, 3.5f}, 17.5f, 17.5f},
        {0.1f, {0, 1, 4}, 20.0f, 20.0f},
        {60.0f, {0, 1, 4}, 20.0f, 20.0f},     // after the end: where it finished
    };
    // Three samples span two gaps of 0.05 s.
    EXPECT_FLOAT_EQ(r.length(), 0.1f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const ghost::Pose p = ghost::poseAt(r, c.t);
        EXPECT_LT(glm::distance(p.position, c.at), 1e-4f);
        // Measured from the identity and without a sign, which is enough because the sample turns
        // are all positive and about one axis.
        EXPECT_NEAR(glm::degrees(angleBetween(p.rotation, rp::Quat(1, 0, 0, 0))), c.turn, 1e-2f);
        EXPECT_NEAR(p.riderRoll, c.roll, 1e-4f);
    }
}

}  // namespace
