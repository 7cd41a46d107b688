#pragma once
#include "engine/engine.h"
#include "engine/ui.h"

// A drag-to-orbit camera about a target at a fixed distance, with a pitch limit and smoothing.
class MouseOrbitScript : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<MouseOrbitScript>& c);

    rp::Ref<rp::GameObject> target;
    float distance = 10.0f;
    float lerpSpeed = 15.0f;
    float xSpeed = 250.0f;
    float ySpeed = 120.0f;
    float yMinLimit = -20.0f;
    float yMaxLimit = 80.0f;
    bool isDrag = false;
    rp::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    rp::Vec3 position{0.0f};

    void Start() override;
    void Update() override;
    void OnPointerDrag(const rp::PointerEvent& e);
    void OnEndDrag(const rp::PointerEvent& e);
    static float ClampAngle(float angle, float min, float max);

private:
    float x = 0.0f;  // yaw, degrees
    float y = 0.0f;  // pitch, degrees
};
