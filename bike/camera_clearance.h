#pragma once
// Keeps a camera that rides on a moving object (the finish view spinning round the bike) out
// of the world: each frame it goes back to its place on its parent, and is pulled in toward
// the parent where something solid is in the way, and kept above `floor` (a water surface).
#include "engine/engine.h"

namespace rp {

class CameraClearance : public Component {
public:
    static void Reflect(ClassBuilder<CameraClearance>& c);
    float pivotHeight = 1.0f;  // it looks out from this high above its parent
    float radius = 0.3f;
    float floor = -1e6f;

    void Start() override;
    void LateUpdate() override;

private:
    Vec3 rest_{0.0f};  // its own place on its parent, as the scene set it
};

}  // namespace rp
