#pragma once
// Cameras and lights as components. A camera draws while its object is active; the camera on
// the active object tagged "MainCamera" draws last, over the others (which draw in `depth`
// order), so a picture-in-picture view sets a small `viewport` and the main view fills the rest.
#include <string>

#include "engine/engine.h"

namespace rp {

class Camera : public Component {
public:
    static void Reflect(ClassBuilder<Camera>& c);

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 1000.0f;
    // What the camera draws before the scene: "sky" (the sky gradient), "color"
    // (`backgroundColor`), "depth" (keeps the picture below, clears depth) or "nothing".
    std::string clearFlags = "sky";
    Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0.0f;               // drawing order among cameras that are not the main one
    Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height as fractions of the screen, y up

    // Game space (+z forward) to OpenGL eye space (looking down -z); scale is ignored.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    // A world point in screen pixels (x right, y down from the top), with its distance along
    // the view in z; z < 0 when the point is behind the camera.
    Vec3 worldToScreenPoint(Vec3 world, int screenWidth, int screenHeight) const;

    // The camera of the active object tagged "MainCamera", or nullptr.
    static Camera* main();
};

// The sun: a directional light shining along its object's forward (+z) axis.
class Light : public Component {
public:
    static void Reflect(ClassBuilder<Light>& c);

    std::string type = "directional";  // the only kind drawn for now
    Vec4 color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.75f;  // 0 no shadow, 1 only ambient light in shadow

    Vec3 direction() const { return go().forward(); }
};

}  // namespace rp
