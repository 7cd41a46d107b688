/*
 * Turns a ride's poses into base64 text and back, and answers where the ghost is at a given
 * moment. encode() writes a fixed header and then equal-sized samples through Writer, and decode()
 * checks size, magic, format, course and count before reading the same fields in the same order
 * through Reader. The two must change together, and kFormat with them. Positions travel as running
 * sums of centimetre steps, so a sample can only be understood after the ones before it. poseAt()
 * then blends between neighbouring decoded samples.
 */
#include "core/ghost_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/keys.h"
#include "engine/prefs.h"

namespace ghost {
namespace {

// "RPGH", the format, the bike, the course hash, the sample count, the first position in cm.
constexpr char kMagic[4] = {'R', 'P', 'G', 'H'};
// 30 bytes, in the order listed above; encode() and decode() both size their data by this sum.
constexpr size_t kHeader = 4 + 1 + 1 + 8 + 4 + 12;
// 16 bytes: three position steps, the packed rotation, the rider's roll and the rider's pitch.
constexpr size_t kSample = 6 + 6 + 2 + 2;
// No component but the largest of a unit quaternion can exceed this: two equal ones at the limit
// already use up the whole length (0.5 + 0.5 = 1).
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr int kQuatBits = 15;
constexpr float kQuatSteps = static_cast<float>((1 << kQuatBits) - 1);

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every three bytes become four characters, with = filling up a short last group. The bytes of
// "RPG" (52 50 47 in hex) give "UlBH"; a single leftover byte gives two characters and "==".
std::string toBase64(const std::vector<std::uint8_t>& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<std::uint32_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= in[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kBase64[v & 63] : '=';
    }
    return out;
}

// Strict inverse of toBase64(): line breaks, blanks and missing padding are refused. Empty text
// succeeds with no bytes, and `out` may be partly filled on failure.
bool fromBase64(const std::string& in, std::vector<std::uint8_t>& out) {
    if (in.size() % 4 != 0) return false;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        int pad = 0;
        std::uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = in[i + k];
            // Padding only at the very end, and at most two.
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const int d = value(c);
            // Once a = has been seen, a data character after it makes the text invalid.
            if (d < 0 || pad) return false;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// Appends integers low byte first, whatever the machine's own byte order. It holds a reference, so
// the vector must outlive it.
struct Writer {
    std::vector<std::uint8_t>& b;
    void u8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void i16(int v) { u16(static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)))); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
};

// Mirror of Writer. It does no bounds checks: decode() must have compared the byte count with what
// will be read.
struct Reader {
    const std::vector<std::uint8_t>& b;
    size_t at = 0;
    unsigned u8() { return b[at++]; }
    unsigned u16() {
        // Read in a statement of its own because C++ does not fix which operand of | is evaluated
        // first, and each read moves `at`.
        unsigned lo = u8();
        return lo | (u8() << 8);
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    std::uint64_t u64() {
        std::uint64_t lo = u32();
        return lo | (static_cast<std::uint64_t>(u32()) << 32);
    }
    // The cast through 16 bits brings the sign back: ff ff reads as -1, not 65535.
    int i16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16())); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
};

// A value that is no number (a body the physics lost) counts as 0 rather than as whatever
// rounding NaN gives.
int clampedRound(float v, float lo, float hi) {
    // Clamping comes before rounding, so the result fits the integer field it is written to.
    return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, lo, hi))) : 0;
}

// The three smallest components of a unit quaternion and which one was left out (the largest,
// made positive: q and -q are the same rotation), in 48 bits.
std::uint64_t packRotation(rp::Quat q) {
    // Normalising a zero or non-finite quaternion would give NaN, so such a rotation is stored as
    // no rotation.
    if (!(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) || glm::length(q) < 1e-6f)
        q = rp::Quat(1, 0, 0, 0);
    q = glm::normalize(q);
    std::array<float, 4> c = {q.w, q.x, q.y, q.z};
    size_t big = 0;
    for (size_t i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[big])) big = i;
    const float sign = c[big] < 0.0f ? -1.0f : 1.0f;
    // The index of the left-out component takes the two lowest bits; the other three follow in w,
    // x, y, z order, 2 + 3 × 15 = 47 bits in all.
    std::uint64_t bits = big;
    int shift = 2;
    for (size_t i = 0; i < 4; ++i) {
        if (i == big) continue;
        const float v = std::clamp(c[i] * sign / kHalfSqrt2, -1.0f, 1.0f);
        // Maps -1..1 onto 0..32767. Zero falls on 16383.5 and is stored as 16384, which reads back
        // as about 0.00003 before scaling.
        bits |= static_cast<std::uint64_t>(std::lround((v + 1.0f) * 0.5f * kQuatSteps)) << shift;
        shift += kQuatBits;
    }
    return bits;
}

rp::Quat unpackRotation(std::uint64_t bits) {
    const size_t big = bits & 3;
    std::array<float, 4> c{};
    float sum = 0.0f;
    int shift = 2;
    for (size_t i = 0; i < 4; ++i) {
        if (i == big) continue;
        const float v = static_cast<float>((bits >> shift) & ((1u << kQuatBits) - 1)) / kQuatSteps * 2.0f - 1.0f;
        c[i] = v * kHalfSqrt2;
        sum += c[i] * c[i];
        shift += kQuatBits;
    }
    // The left-out component follows from the unit length. Rounding or hand-made bits can push the
    // sum above 1, hence the floor at 0 before the root; normalising evens out the rest.
    c[big] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return glm::normalize(rp::Quat(c[0], c[1], c[2], c[3]));
}

}  // namespace

// Works out at (76800 - 30) / 16 = 4798 samples, just under four minutes at 20 a second. Their
// 76798 bytes encode to exactly 102400 characters.
size_t maxPoses() { return (kMaxText / 4 * 3 - kHeader) / kSample; }

std::string encode(const Recording& r) {
    if (r.poses.empty() || r.poses.size() > maxPoses()) return {};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kHeader + kSample * r.poses.size());
    Writer w{bytes};
    for (char c : kMagic) w.u8(static_cast<unsigned char>(c));
    w.u8(kFormat);
    // The bike has one byte, so numbers outside 0..255 are stored as the nearest end.
    w.u8(static_cast<unsigned>(std::clamp(r.bike, 0, 255)));
    w.u64(r.course);
    w.u32(static_cast<std::uint32_t>(r.poses.size()));
    constexpr float kFar = 2.0e9f;  // centimetres an int32 holds, with room
    std::array<int, 3> at{};
    for (int k = 0; k < 3; ++k) {
        // The header holds the start as an absolute position. The first sample still writes a
        // step, which comes out as 0.
        at[static_cast<size_t>(k)] = clampedRound(r.poses[0].position[k] * 100.0f, -kFar, kFar);
        w.i32(at[static_cast<size_t>(k)]);
    }
    for (const Pose& p : r.poses) {
        for (int k = 0; k < 3; ++k) {
            // A step too long for 16 bits (a teleport) is made over the next samples.
            auto& a = at[static_cast<size_t>(k)];
            // A place that is no number stays where the steps so far have landed.
            const float cm = p.position[k] * 100.0f;
            const long long want = std::isfinite(cm) ? std::llround(static_cast<double>(std::clamp(cm, -kFar, kFar))) : a;
            // A jump of 1 km (100000 cm) is written as 32767, 32767, 32767 and 1699, so the ghost
            // catches up by the fourth sample if the bike stays there.
            const int step = static_cast<int>(std::clamp<long long>(want - a, -32767, 32767));
            a += step;
            w.i16(step);
        }
        const std::uint64_t rot = packRotation(p.rotation);
        w.u32(static_cast<std::uint32_t>(rot));
        w.u16(static_cast<unsigned>(rot >> 32));
        // Hundredths of a degree in 16 bits reach ±327.67 degrees; larger angles are cut off
        // there.
        w.i16(clampedRound(p.riderRoll * 100.0f, -32767.0f, 32767.0f));
        w.i16(clampedRound(p.riderPitch * 100.0f, -32767.0f, 32767.0f));
    }
    return toBase64(bytes);
}

Read decode(const std::string& text, std::uint64_t course, Recording& out, std::string* why) {
    // Cleared first and filled only by the move at the end, so no failure leaves a half-read ride
    // in `out`.
    out = Recording{};
    auto fail = [&](Read r, std::string what) {
        if (why) *why = std::move(what);
        return r;
    };
    if (text.empty()) return Read::Missing;
    if (text.size() > kMaxText) return fail(Read::Malformed, fmt::format("{} bytes, more than a ghost takes", text.size()));
    std::vector<std::uint8_t> bytes;
    if (!fromBase64(text, bytes)) return fail(Read::Malformed, "not a ghost recording (not base64)");
    // The length test must come first: the magic comparison and the header reads below rely on
    // those 30 bytes being present.
    if (bytes.size() < kHeader || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return fail(Read::Malformed, "not a ghost recording");
    Reader r{bytes, 4};
    const unsigned format = r.u8();
    // Checked before anything further is read, since another format may lay out the remaining
    // bytes differently.
    if (format != kFormat)
        return fail(Read::OtherFormat, fmt::format("recorded in format {}, this game reads format {}", format, kFormat));
    Recording rec;
    rec.bike = static_cast<int>(r.u8());
    rec.course = r.u64();
    if (rec.course != course)
        return fail(Read::OtherCourse,
                    fmt::format("recorded on another course (course {:016x}, the level's is {:016x})", rec.course, course));
    const std::uint32_t count = r.u32();
    // The byte count must match exactly, which keeps every read in the loop inside the data. The
    // limit on `count` also bounds the allocation below.
    if (count == 0 || count > maxPoses() || bytes.size() != kHeader + kSample * count)
        return fail(Read::Malformed, fmt::format("{} samples in {} bytes", count, bytes.size()));
    // Wide enough that no run of steps in a hand-made recording can overflow it.
    std::array<long long, 3> at{};
    for (auto& a : at) a = r.i32();
    rec.poses.resize(count);
    for (Pose& p : rec.poses) {
        for (int k = 0; k < 3; ++k) {
            auto& a = at[static_cast<size_t>(k)];
            // Adds the step to the running total in whole centimetres; summing in float metres
            // would gather rounding errors along the ride.
            a += r.i16();
            p.position[k] = static_cast<float>(a) / 100.0f;
        }
        std::uint64_t rot = r.u32();
        rot |= static_cast<std::uint64_t>(r.u16()) << 32;
        p.rotation = unpackRotation(rot);
        p.riderRoll = static_cast<float>(r.i16()) / 100.0f;
        p.riderPitch = static_cast<float>(r.i16()) / 100.0f;
    }
    out = std::move(rec);
    return Read::Ok;
}

// At t = 0.13 the position is 2.6 samples, so the result lies 60% of the way from pose 2 to pose
// 3.
Pose poseAt(const Recording& r, float t) {
    if (r.poses.empty()) return {};
    const float at = std::max(0.0f, t) * kRate;
    const size_t i = static_cast<size_t>(at);
    // Covers the last sample as well, which has no successor to blend with.
    if (i + 1 >= r.poses.size()) return r.poses.back();
    const float f = at - static_cast<float>(i);
    const Pose& a = r.poses[i];
    const Pose& b = r.poses[i + 1];
    // glm::slerp takes the shorter way round, which matters because packing may flip a
    // quaternion's sign between samples. Roll and pitch are blended as plain numbers, without
    // wrapping at 360 degrees.
    return {glm::mix(a.position, b.position, f), glm::slerp(a.rotation, b.rotation, f),
            a.riderRoll + (b.riderRoll - a.riderRoll) * f, a.riderPitch + (b.riderPitch - a.riderPitch) * f};
}

bool shown() { return rp::PlayerPrefs::GetInt(keys::GhostShown, 1) != 0; }
void setShown(bool on) { rp::PlayerPrefs::SetInt(keys::GhostShown, on ? 1 : 0); }

// The result depends on byte order within the data, and a size of 0 returns `h` unchanged.
std::uint64_t hashBytes(const void* data, size_t size, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace ghost
