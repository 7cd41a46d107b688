#pragma once
// An on-screen driving button. The level's `controls` object holds a few of these; while one
// is held (pointer down until pointer up, through the EventTrigger on its object), its
// `value` is added to its `axis` of the drive input. A button switched off while held lets
// go, so hiding the controls at a pause never leaves the throttle stuck open.
#include <string>

#include "engine/engine.h"
#include "engine/input.h"

namespace rp {

class TouchDriveButton : public Component {
public:
    static void Reflect(ClassBuilder<TouchDriveButton>& c);
    ~TouchDriveButton() override;
    std::string axis = "throttle";  // "throttle" or "steer"
    float value = 1.0f;             // -1 to 1
    bool held = false;

    void Press();
    void Release();
    void Start() override;
    void OnDisable() override;

    // What the held buttons add up to, each axis clamped to -1..1.
    static Input::DriveInput total();
    // The device or script input with the touch buttons on top.
    static Input::DriveInput combined();
};

}  // namespace rp
