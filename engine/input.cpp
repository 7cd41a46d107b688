#include "engine/input.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace rp::Input {
namespace {
struct State {
    std::set<std::string, std::less<>> held;
    std::set<std::string, std::less<>> pressedThisFrame;
    // Released in the frame they went down in: held until the next frame begins, so a tap
    // shorter than a frame is still seen by everything that reads the keys.
    std::set<std::string, std::less<>> releaseNextFrame;
    std::map<std::string, float, std::less<>> axes;
    std::optional<DriveInput> script;
    DriveInput device;
    // Keys acted on (useKey): up to every reader until released and pressed again.
    std::set<std::string, std::less<>> used;
    bool blocked = false;
    bool ridingNow = false, ridingBefore = false;
    Source last = Source::None;
};
State& st() {
    static State s;
    return s;
}

// The pad's buttons that stand for keys.
constexpr std::pair<std::string_view, std::string_view> kPadAliases[] = {
    {"PadB", "Escape"}, {"PadUp", "Up"}, {"PadDown", "Down"}, {"PadLeft", "Left"}, {"PadRight", "Right"},
};

template <class Set>
bool has(const Set& s, std::string_view name) {
    if (s.count(name) && !st().used.count(name)) return true;
    for (auto [pad, key] : kPadAliases)
        if (key == name && s.count(pad) && !st().used.count(pad)) return true;
    return false;
}
}  // namespace

bool GetKey(std::string_view name) { return !st().blocked && has(st().held, name); }
bool GetKeyDown(std::string_view name) { return !st().blocked && has(st().pressedThisFrame, name); }

bool pressedThrough(std::string_view name) { return has(st().pressedThisFrame, name); }

void useKey(std::string_view name) {
    auto use = [](std::string_view k) {
        if (st().held.count(k)) st().used.insert(std::string(k));
    };
    use(name);
    for (auto [pad, key] : kPadAliases)
        if (key == name || pad == name) use(key == name ? pad : key);
}

bool heldDown(std::string_view name) {
    if (st().blocked) return false;
    if (st().held.count(name)) return true;
    for (auto [pad, key] : kPadAliases)
        if (key == name && st().held.count(pad)) return true;
    return false;
}

void restoreKey(std::string_view name) {
    auto restore = [](std::string_view k) {
        if (auto it = st().used.find(k); it != st().used.end()) st().used.erase(it);
    };
    restore(name);
    for (auto [pad, key] : kPadAliases)
        if (key == name || pad == name) restore(key == name ? pad : key);
}

void setKey(std::string_view name, bool down) {
    std::string k(name);
    if (down && !st().held.count(k)) st().used.erase(k);
    if (down) {
        if (!st().held.count(k)) st().pressedThisFrame.insert(k);
        st().held.insert(k);
        st().releaseNextFrame.erase(k);
    } else if (st().pressedThisFrame.count(k)) {
        st().releaseNextFrame.insert(k);
    } else {
        st().held.erase(k);
        st().used.erase(k);
    }
}

float GetAxis(std::string_view axis) {
    if (st().blocked) return 0.0f;
    auto it = st().axes.find(axis);
    return it == st().axes.end() ? 0.0f : it->second;
}

void setAxis(std::string_view axis, float value) { st().axes[std::string(axis)] = value; }

void reset() { st() = State{}; }

void beginFrame() {
    for (const std::string& k : st().releaseNextFrame) {
        st().held.erase(k);
        st().used.erase(k);
    }
    st().ridingBefore = st().ridingNow;
    st().ridingNow = false;
    st().releaseNextFrame.clear();
    st().pressedThisFrame.clear();
    for (auto& [k, v] : st().axes) v = 0.0f;
}

DriveInput drive() {
    // A script's hands (drive, the built-in rider) are a tester's, like its calls: a
    // full-screen ad withholds only the player's devices.
    if (st().script) return *st().script;
    if (st().blocked) return DriveInput{};
    auto key = [](const char* a, const char* b) { return GetKey(a) || GetKey(b) ? 1.0f : 0.0f; };
    const DriveInput& pad = st().device;
    DriveInput d;
    d.throttle = std::clamp(key("Up", "W") - key("Down", "S") + pad.throttle, -1.0f, 1.0f);
    d.steer = std::clamp(key("Right", "D") - key("Left", "A") + pad.steer, -1.0f, 1.0f);
    // A stick in use steers as it stands; otherwise the steering is the keys'.
    d.digitalSteer = pad.steer == 0.0f;
    return d;
}
void setScriptDrive(std::optional<DriveInput> d) { st().script = d; }
void setDeviceDrive(DriveInput d) { st().device = d; }
DriveInput deviceDrive() { return st().blocked ? DriveInput{} : st().device; }

void noteSource(Source s) { st().last = s; }
Source lastSource() { return st().last; }

void noteRiding() { st().ridingNow = true; }
bool riding() { return st().ridingNow || st().ridingBefore; }

void setBlocked(bool b) { st().blocked = b; }
bool blocked() { return st().blocked; }

}  // namespace rp::Input
