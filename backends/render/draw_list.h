#pragma once
// The frame's meshes as the renderer draws them (platform-internal). Collected once a frame
// into storage that is kept from frame to frame, then ordered per camera:
//   - opaque draws near to far in bands of distance, and within a band by program variant,
//     then texture, then front to back, so that the depth test rejects hidden pixels before
//     they are shaded and state changes only where the material does within a band;
//   - see-through draws back to front, as blending needs.
// A new kind of material (water, a second texture) adds its own fields to DrawItem and to
// sameMaterial(), and its own variant bits in shaders.h.
#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace rp {
struct Mesh;
class MeshRenderer;
}  // namespace rp

namespace rp::render {

struct DrawItem {
    const Mesh* mesh = nullptr;
    const MeshRenderer* look = nullptr;
    Mat4 model{1.0f};
    glm::mat3 normalMatrix{1.0f};
    bool mirrored = false;
    int mirror = -1;  // the mirror this draw is the image in (the renderer's list), or -1
    bool seeThrough = false;
    bool castsShadow = false;
    Vec3 centre{0.0f};  // bounding sphere in world space
    float radius = 0.0f;
    Vec3 lo{0.0f}, hi{0.0f};  // bounding box in world space
    // Filled per camera.
    unsigned variant = 0;  // shaders::LitFeature bits
    float sortDepth = 0.0f;
    int sortBand = 0;  // depthBand(sortDepth)
};

// The band of distance (metres from the eye) that opaque draws are ordered by first.
int depthBand(float depth);

// Whether two draws can share their material uniforms and texture.
bool sameMaterial(const DrawItem& a, const DrawItem& b);

// Orders `list` (pointers into the frame's draws) in place; neither allocates.
void sortOpaque(std::vector<const DrawItem*>& list);
void sortBackToFront(std::vector<const DrawItem*>& list);

}  // namespace rp::render
