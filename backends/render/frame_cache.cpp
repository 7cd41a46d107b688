/*
 * Decides how much of a frame must be redrawn and keeps the last picture in an offscreen
 * framebuffer. plan() compares the view's fingerprint and a stamp of each draw with those of the
 * previous call, then overwrites them, so it belongs once in a frame. valid_ ties the steps
 * together: a moving view or a rebuilt framebuffer clears it, and until the caller sets it with
 * markValid() a still view gets Full. With one view repeated, a fresh cache thus plans Direct,
 * then Full, then Partial once the full picture is marked valid.
 */
#include "backends/render/frame_cache.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "engine/mesh.h"
#include "backends/render/draw_list.h"

namespace rp::render {

// Compares by bits, not by value: 0.0 and -0.0 count as different, while a NaN with the same bits
// equals itself and does not keep the view moving.
void ViewFingerprint::add(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    bits_.push_back(b);
}

void ViewFingerprint::add(const void* p) {
    // Widened to 64 bits before the shift, since shifting a 32-bit pointer value by 32 would be
    // undefined; there the second word is just 0.
    auto v = reinterpret_cast<std::uintptr_t>(p);
    bits_.push_back(static_cast<std::uint32_t>(v));
    bits_.push_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}

void ViewFingerprint::add(const std::string& s) {
    auto h = std::hash<std::string_view>{}(s);
    bits_.push_back(static_cast<std::uint32_t>(h));
    bits_.push_back(static_cast<std::uint32_t>(s.size()));
}

namespace {

// Leaves out `look`, which plan() has already compared. The version is compared as well as the
// pointer because a mesh can change in place.
bool sameStamp(const DrawStamp& s, const DrawItem& d) {
    const MeshRenderer& look = *d.look;
    return s.mesh == d.mesh && s.version == d.mesh->version && s.model == d.model && s.color == look.color &&
           s.emissive == look.emissive && s.shine == look.shine && s.water == look.water && s.worldTexture == look.worldTexture &&
           s.textureScale == look.textureScale && s.texture == look.texture.name &&
           s.castsShadow == d.castsShadow && s.receivesShadow == look.receiveShadows;
}

void stamp(DrawStamp& s, const DrawItem& d) {
    const MeshRenderer& look = *d.look;
    s.look = d.look;
    s.mesh = d.mesh;
    s.version = d.mesh->version;
    s.model = d.model;
    s.color = look.color;
    s.emissive = look.emissive;
    s.shine = look.shine;
    s.water = look.water;
    s.worldTexture = look.worldTexture;
    s.textureScale = look.textureScale;
    if (s.texture != look.texture.name) s.texture = look.texture.name;
    s.castsShadow = d.castsShadow;
    s.receivesShadow = look.receiveShadows;
    s.lo = d.lo;
    s.hi = d.hi;
}

}  // namespace

FrameCache::~FrameCache() { release(); }

void FrameCache::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

FrameCache::Plan FrameCache::plan(const ViewFingerprint& view, const std::vector<DrawItem>& draws,
                                  std::vector<std::pair<Vec3, Vec3>>& changedBoxes,
                                  std::vector<bool>& changedCasters) {
    changedBoxes.clear();
    changedCasters.clear();
    const bool still = view == last_;
    if (!still) last_ = view;
    Plan p = Plan::Partial;
    if (!still) {
        p = Plan::Direct;
        valid_ = false;
    } else if (!valid_ || stamps_.size() != draws.size()) {
        p = Plan::Full;
    } else {
        // Draws are matched by index, so this relies on the list keeping its order between frames.
        for (size_t i = 0; i < draws.size(); ++i) {
            const DrawStamp& s = stamps_[i];
            const DrawItem& d = draws[i];
            // A different renderer in this place: the scene changed too much to follow.
            if (s.look != d.look) {
                p = Plan::Full;
                break;
            }
            if (sameStamp(s, d)) continue;
            // Both places need redrawing: a box that moved from x 0-1 to x 2-3 must be erased at
            // the first and drawn at the second.
            changedBoxes.emplace_back(s.lo, s.hi);
            changedBoxes.emplace_back(d.lo, d.hi);
            // Pushed twice to stay parallel to changedBoxes. A draw that stops casting still
            // counts, as its old shadow has to go.
            bool caster = s.castsShadow || d.castsShadow;
            changedCasters.push_back(caster);
            changedCasters.push_back(caster);
        }
    }
    // The loop may have collected boxes before it broke off.
    if (p == Plan::Full) {
        changedBoxes.clear();
        changedCasters.clear();
    }
    if (stamps_.size() != draws.size()) stamps_.resize(draws.size());
    // Stamped under Direct too, so the first still frame compares with the latest draws.
    for (size_t i = 0; i < draws.size(); ++i) stamp(stamps_[i], draws[i]);
    return p;
}

GLuint FrameCache::framebuffer(int width, int height) {
    if (fbo_ && width == width_ && height == height_) return fbo_;
    release();
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The size stays 0 after a failure, so the next call tries again.
    if (!complete) {
        release();
        return 0;
    }
    width_ = width;
    height_ = height;
    // New storage has undefined contents, so nothing in it may be reused yet.
    valid_ = false;
    return fbo_;
}

void FrameCache::present(GLuint target, int width, int height) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Copies colour only, unscaled; the target's own depth is left as it was.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

}  // namespace rp::render
