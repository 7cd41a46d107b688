#pragma once
// What a ridden bike throws off and leaves behind, on the bike's object beside its
// BikeController: dust behind the rear wheel on sand, skid marks where a tyre locks or slides
// on a hard road, sparks where the bike slides on its side, and a view that widens a little
// toward top speed.
#include "engine/engine.h"

namespace rp {

class BikeController;
class Camera;
class Rigidbody;

class BikeEffects : public Component {
public:
    static void Reflect(ClassBuilder<BikeEffects>& c);

    float dustPerSecond = 40.0f;    // at full speed on sand
    float sparksPerSecond = 90.0f;  // sliding fast on the bike's side
    float tyreWidth = 0.14f;        // of the skid marks, metres
    float widening = 0.12f;         // share the view widens at top speed

    // State, for tools and tests.
    bool onDust = false;
    bool skidding = false;
    float fieldOfView = 0.0f;  // what it last set on the main camera

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Ground;
    void widen(float share);
    // The steps of a frame's effects, in order.
    Ground feelGround(Vec3 up) const;
    void raiseDust(const Ground& g, float speed, Vec3 up, Vec3 fwd, float dt);
    void markSkids(const Ground& g, Vec3 v, Vec3 right);
    void grindSparks(Vec3 v, float speed, float dt);
    BikeController* bike_ = nullptr;
    Rigidbody* body_ = nullptr;
    int strips_[2] = {0, 0};
    float owedDust_ = 0.0f, owedSparks_ = 0.0f;
    Camera* camera_ = nullptr;
    float baseFov_ = 0.0f;
};

}  // namespace rp
