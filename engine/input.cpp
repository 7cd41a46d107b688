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
    bool blocked = false;
    Source last = Source::None;
};
State& st() {
    static State s;
    return s;
}
}  // namespace

bool GetKey(std::string_view name) { return !st().blocked && st().held.count(name) > 0; }
bool GetKeyDown(std::string_view name) { return !st().blocked && st().pressedThisFrame.count(name) > 0; }

void setKey(std::string_view name, bool down) {
    std::string k(name);
    if (down) {
        if (!st().held.count(k)) st().pressedThisFrame.insert(k);
        st().held.insert(k);
        st().releaseNextFrame.erase(k);
    } else if (st().pressedThisFrame.count(k)) {
        st().releaseNextFrame.insert(k);
    } else {
        st().held.erase(k);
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
    for (const std::string& k : st().releaseNextFrame) st().held.erase(k);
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

void noteSource(Source s) { st().last = s; }
Source lastSource() { return st().last; }

void setBlocked(bool b) { st().blocked = b; }
bool blocked() { return st().blocked; }

}  // namespace rp::Input
