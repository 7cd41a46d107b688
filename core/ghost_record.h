#pragma once
// The recording of a ride that the level shows again as its ghost: where the bike was, which
// way it faced and how the rider sat, 20 times a second of the level's clock, with the bike
// that rode it and a hash of the course it was ridden on. Stored as text (base64 of a compact
// binary form) under the level's "Ghost" key: 16 bytes a sample before base64, so about
// 25 KB a minute of riding and never more than kMaxText.
//
// Positions are kept to the centimetre as steps from the sample before, each step taken from
// where the steps so far have landed, so the error never grows along the ride. Rotations keep
// their three smallest components at 15 bits; the rider's roll and pitch are hundredths of a
// degree.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace ghost {

inline constexpr int kFormat = 1;              // bump when the binary form changes
inline constexpr float kRate = 20.0f;          // samples a second of the level's clock
inline constexpr size_t kMaxText = 100 * 1024;  // what one level's ghost may take in the store

struct Pose {
    rp::Vec3 position{0.0f};
    rp::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float riderRoll = 0.0f;   // degrees, as the rider's posture holds them
    float riderPitch = 0.0f;
};

struct Recording {
    int bike = 0;
    std::uint64_t course = 0;  // courseHash of the level it was ridden on
    std::vector<Pose> poses;   // pose k at k / kRate seconds of the level's clock
    // The seconds the recording covers.
    float length() const { return poses.empty() ? 0.0f : static_cast<float>(poses.size() - 1) / kRate; }
};

// The most samples a recording may hold and still fit in kMaxText.
size_t maxPoses();

// The stored text; empty when the recording is empty or holds more than maxPoses().
std::string encode(const Recording& r);

enum class Read { Ok, Missing, Malformed, OtherFormat, OtherCourse };
// Reads a stored ghost for a level whose course hashes to `course`. Anything but Ok leaves
// `out` empty and, except for Missing, says why in `why` (one clause, for a log line).
Read decode(const std::string& text, std::uint64_t course, Recording& out, std::string* why = nullptr);

// The pose at `t` seconds of the level's clock, between the two samples about it; the first
// before the start, the last after the end.
Pose poseAt(const Recording& r, float t);

// The settings panel's switch (the store's "GhostShown"): on until the player turns it off.
bool shown();
void setShown(bool on);

// FNV-1a over raw bytes, chained: courseHash(b, n, courseHash(a, m)) hashes a then b.
inline constexpr std::uint64_t kHashStart = 14695981039346656037ull;
std::uint64_t hashBytes(const void* data, size_t size, std::uint64_t h = kHashStart);

}  // namespace ghost
