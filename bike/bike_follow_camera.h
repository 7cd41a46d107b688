#pragma once
// The bike's follow camera, with three views that NextView cycles through: chase (behind and
// above, high enough to see the road ahead over the rider), near (closer and lower) and
// onboard (at the rider's eyes).
//
// The chase views sit behind the bike's heading, drawn a little toward the direction it
// travels in (so a slide does not swing the view to its side), swinging after it with a
// short, smooth lag, and look a little ahead
// of the bike: into a bend, and down toward the landing over a jump. They never go inside
// the world: a sphere cast from the bike to the camera pulls the camera in where something
// solid is in the way, and the camera stays above `floor` (the water's surface, set in the
// scene), which no collider marks.
//
// Its target is either `target` from the scene, or the object held by the field
// `targetField` of the first component of class `targetComponent` (the level manager's
// "Loader"), read through the class registry so this package knows no game class. It is
// read on the camera's first frame, and again on its first LateUpdate if it was still
// empty then (the manager's own first frame may come after the camera's).
#include <string>

#include "engine/engine.h"

namespace rp {

class BikeFollowCamera : public Component {
public:
    static void Reflect(ClassBuilder<BikeFollowCamera>& c);
    std::string targetComponent;
    std::string targetField;
    Ref<GameObject> target;
    float distance = 7.0f;        // chase view: behind the bike, m
    float height = 3.2f;          // and above it
    float nearDistance = 4.0f;    // near view
    float nearHeight = 1.9f;
    float onboardHeight = 1.55f;  // onboard view: the rider's eyes above the bike's base
    float onboardAhead = 0.8f;    // and ahead of its middle, in front of the rider's visor
    float lookHeight = 1.0f;      // the chase views look at this height above the bike...
    float lookAhead = 0.45f;      // ...this many seconds of travel ahead of it (within 2 to 9 m)
    float headingDamping = 5.0f;  // 1/s: how fast the camera swings after the bike
    float slideLook = 15.0f;      // degrees the view may turn from the heading toward the travel
    float heightDamping = 4.0f;   // 1/s: how fast it follows the bike up and down
    float radius = 0.3f;          // of the sphere kept clear round the camera
    float floor = -1e6f;          // world height the camera stays above (a water surface)
    int view = 0;                 // 0 chase, 1 near, 2 onboard

    void Start() override;
    void LateUpdate() override;
    // Looks the target up again (after the scene changed which bike is shown).
    void ReadTarget();
    // The next view: chase, near, onboard, chase...
    void NextView();
    // Straight to its place behind the target on the next frame, no swing (the bike was put
    // somewhere else).
    void Snap();

private:
    bool lateTried_ = false;
    bool placed_ = false;
    float heading_ = 0.0f;  // yaw in degrees
    float baseY_ = 0.0f;    // the bike's height as the camera follows it
};

namespace camera {
// Where a camera wanting to be at `to` may go when it looks from `from`: pulled in toward
// `from` where static, solid geometry (not triggers, not moving bodies) comes within
// `radius` of the line, and kept `radius` above `floor`.
Vec3 clearPlace(Vec3 from, Vec3 to, float radius, float floor);
}  // namespace camera

}  // namespace rp
