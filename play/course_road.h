#pragma once
// A level's road, laid along its course line: the scene gives the line as frames a metre or so
// apart (where the road's centre runs at surface height, how far it banks, how wide it is and
// how high its kerbs stand) and the component builds the meshes that draw it and that its
// objects' MeshColliders take as their shapes: the riding surface (one mesh per material, so
// a bridge deck or a gravel trap looks its own), the kerbs in alternating stripes, and the
// sides down to the ground. Frames of width 0 are gaps: jumps over water.
//
// The line runs on through the gaps and is what the guide arrow, the cameras and the built-in
// rider follow along the course; `gates` are the course's pass-through gates in riding order.
#include <vector>

#include "engine/engine.h"

class CourseRoad : public rp::Component {
public:
    static void Reflect(rp::ClassBuilder<CourseRoad>& c);

    // One entry per frame, all lists as long as `points`.
    std::vector<rp::Vec3> points;  // the line at the road's surface
    std::vector<float> bank;       // roll about the line, degrees, right side down positive
    std::vector<float> width;      // between the kerbs; 0: no road (a gap)
    std::vector<float> kerb;       // kerb height; 0: none
    std::vector<int> material;     // which of `surfaces` the road up to the next frame is in
    std::vector<float> base;       // world height the road's sides reach down to

    float kerbWidth = 0.5f;
    float stripe = 3.0f;  // length of one kerb colour

    std::vector<rp::Ref<rp::GameObject>> surfaces;  // mesh objects, by material
    std::vector<rp::Ref<rp::GameObject>> kerbs;     // two: the kerb's stripes in turn
    rp::Ref<rp::GameObject> sides;
    std::vector<rp::Ref<rp::GameObject>> gates;    // in riding order
    rp::Ref<rp::GameObject> finish;                // the end point

    void Awake() override;

    // Course queries for whoever follows the line (arrow, cameras, rider). `s` is the
    // distance along the line from its first frame.
    float length() const;
    rp::Vec3 pointAt(float s) const;
    rp::Vec3 forwardAt(float s) const;  // horizontal, unit
    // The course distance of the line's nearest point to `p`; with `hint` >= 0 only near
    // that distance, so that a course passing close to itself is followed, not jumped.
    float distanceAlong(rp::Vec3 p, float hint = -1.0f) const;
    // The first gate the course reaches after distance `s`, or the end point after the last.
    rp::GameObject* nextGate(float s) const;

    // The first course road of the loaded scenes, or nullptr.
    static CourseRoad* find();

private:
    std::vector<float> dist_;   // course distance of each frame
    std::vector<float> gateS_;  // course distance of each gate
    void measure();
    // The course distance of the nearest point to `p` on the line from frame lo to frame hi.
    float nearestOn(rp::Vec3 p, size_t lo, size_t hi) const;
    void build();
};
