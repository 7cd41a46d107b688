#pragma once
// The bike's chase camera: behind and above the bike, damped, looking at the rider.
//
// Its target is either `target` from the scene, or the object held by the field
// `targetField` of the first component of class `targetComponent` (the level manager's
// "Loader"), read through the class registry so this package knows no game class. It is
// read on the camera's first frame, and again on its first LateUpdate if it was still
// empty then (the manager's own first frame may come after the camera's).
#include <string>

#include "platform/engine.h"

namespace rp {

class BikeFollowCamera : public Component {
public:
    static void Reflect(ClassBuilder<BikeFollowCamera>& c);
    std::string targetComponent;
    std::string targetField;
    Ref<GameObject> target;
    float distance = 6.0f;
    float height = 2.2f;
    float lookHeight = 1.0f;
    float positionDamping = 4.0f;  // 1/s
    float headingDamping = 3.0f;   // 1/s

    void Start() override;
    void LateUpdate() override;
    // Looks the target up again (after the scene changed which bike is shown).
    void ReadTarget();

private:
    bool lateTried_ = false;
    bool placed_ = false;
    float heading_ = 0.0f;  // yaw in degrees
};

}  // namespace rp
