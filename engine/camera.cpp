/*
 * Takes points from the game world to the screen: the view matrix brings them into the camera's
 * eye space, the projection matrix into clip space, and worldToScreenPoint chains both before
 * fitting the result to the viewport in pixels. Camera settings are read afresh on each call, so
 * changes show at once. The file also finds the main camera by its tag and registers the fields of
 * cameras and lights.
 */
#include "engine/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace rp {

void Camera::Reflect(ClassBuilder<Camera>& c) {
    // Field lookups use these strings, so an access path says Camera.near, not Camera.nearClip.
    c.field("fieldOfView", &Camera::fieldOfView)
        .field("near", &Camera::nearClip)
        .field("far", &Camera::farClip)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth)
        .field("viewport", &Camera::viewport);
}
RP_COMPONENT(Camera)

Mat4 Camera::viewMatrix() const {
    const GameObject& o = go();
    Mat4 world = glm::translate(Mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation());
    // The game looks along +z and OpenGL along -z: mirror z after moving into the camera's
    // frame. The mirror flips triangle winding on screen; the renderer culls accordingly.
    Mat4 flipZ = glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
    return flipZ * glm::inverse(world);
}

Mat4 Camera::projectionMatrix(float aspect) const {
    // These limits keep the projection finite: a field of view of 0 or 180 degrees, a near plane
    // at 0, or equal near and far planes would make it degenerate.
    float fov = glm::clamp(fieldOfView, 1.0f, 179.0f);
    float n = nearClip > 1e-4f ? nearClip : 1e-4f;
    float f = farClip > n * 1.001f ? farClip : n * 1.001f;
    return glm::perspective(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, n, f);
}

Vec3 Camera::worldToScreenPoint(Vec3 world, int screenWidth, int screenHeight) const {
    float vw = viewport.z * static_cast<float>(screenWidth), vh = viewport.w * static_cast<float>(screenHeight);
    Vec4 eye = viewMatrix() * Vec4(world, 1.0f);
    Vec4 clip = projectionMatrix(vh > 0.0f ? vw / vh : 1.0f) * eye;
    // A point level with the camera has w near 0; the tiny substitute avoids dividing by zero.
    float w = std::abs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    Vec3 ndc = Vec3(clip) / w;
    float x = viewport.x * static_cast<float>(screenWidth) + (ndc.x * 0.5f + 0.5f) * vw;
    float yUp = viewport.y * static_cast<float>(screenHeight) + (ndc.y * 0.5f + 0.5f) * vh;
    // Flips y to count from the top: on a 600-pixel screen, 450 up becomes 150 down. Eye space
    // looks along -z, so negating it makes distances ahead positive.
    return {x, static_cast<float>(screenHeight) - yUp, -eye.z};
}

Camera* Camera::main() {
    // A tagged object with no camera, or a disabled one, is passed over and the search goes on.
    for (GameObject* o : GameObject::FindGameObjectsWithTag("MainCamera"))
        if (auto* cam = o->GetComponent<Camera>(); cam && cam->enabled()) return cam;
    return nullptr;
}

void Light::Reflect(ClassBuilder<Light>& c) {
    c.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("shadowStrength", &Light::shadowStrength);
}
RP_COMPONENT(Light)

}  // namespace rp
