#pragma once
// Keeps a still view's picture from frame to frame (platform-internal: GL inside). A menu
// whose camera, light and look stay put and where only a turntable turns need not shade the
// whole screen again, nor redraw the whole shadow map: the cache holds the last 3D picture in
// a framebuffer of its own and the renderer redraws only the rectangle where something
// changed (and, in the shadow map, only where a moving caster was or is), then copies the
// picture to the screen.
//
// While the view moves (riding a level) none of this is used: the scene is drawn straight
// to the screen, and the cache costs a comparison of the view's fingerprint per frame.
#include "backends/gl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/scene_renderer.h"

namespace rp {
class MeshRenderer;
struct Mesh;
}  // namespace rp

namespace rp::render {

struct DrawItem;

using rp::PixelRect;  // engine/scene_renderer.h: the overlays share it

// Everything a frame's picture depends on besides the meshes (the frame's size, the cameras,
// the sun, the scene's look), as raw bits: two frames with equal fingerprints see the same
// view under the same light and look.
class ViewFingerprint {
public:
    void clear() { bits_.clear(); }
    void add(float v);
    void add(Vec3 v) { add(v.x), add(v.y), add(v.z); }
    void add(Vec4 v) { add(v.x), add(v.y), add(v.z), add(v.w); }
    void add(const Mat4& m) {
        for (int c = 0; c < 4; ++c) add(m[c]);
    }
    void add(const void* p);
    void add(const std::string& s);
    bool operator==(const ViewFingerprint& o) const { return bits_ == o.bits_; }

private:
    std::vector<std::uint32_t> bits_;
};

// What a draw looked like last frame, to tell what changed.
struct DrawStamp {
    const MeshRenderer* look = nullptr;
    const Mesh* mesh = nullptr;
    unsigned version = 0;
    Mat4 model{1.0f};
    Vec4 color{0.0f};
    float emissive = 0.0f;
    float shine = 0.0f;
    bool water = false;
    float worldTexture = 0.0f;
    Vec2 textureScale{0.0f};
    std::string texture;
    bool castsShadow = false, receivesShadow = false;
    Vec3 lo{0.0f}, hi{0.0f};  // world bounds
};

class FrameCache {
public:
    FrameCache() = default;
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    enum class Plan {
        Direct,   // the view moves: draw to the screen, keep nothing
        Full,     // still, but nothing kept yet (or the meshes changed wholesale): draw it all
        Partial,  // still: redraw the changed rectangles only (maybe none)
    };
    // Compares this frame's view and draws with the last frame's and remembers them.
    // `changedBoxes` gets the world bounds, before and after, of every draw that changed,
    // `changedCasters` which of them cast shadows (before or after).
    Plan plan(const ViewFingerprint& view, const std::vector<DrawItem>& draws,
              std::vector<std::pair<Vec3, Vec3>>& changedBoxes, std::vector<bool>& changedCasters);
    // Forgets the kept picture: the next still frame is drawn whole.
    void invalidate() { valid_ = false; }

    // The cache's framebuffer, made (or remade) at the given size; 0 when it cannot be.
    GLuint framebuffer(int width, int height);
    void markValid() { valid_ = true; }
    // Copies the kept picture into `target`.
    void present(GLuint target, int width, int height) const;

private:
    void release();
    ViewFingerprint last_;
    std::vector<DrawStamp> stamps_;
    bool valid_ = false;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace rp::render
