#include "backends/render/renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/settings.h"
#include "engine/particles.h"
#include "backends/render/antialiasing.h"
#include "backends/render/draw_list.h"
#include "backends/render/effects_pass.h"
#include "backends/render/frame_cache.h"
#include "backends/render/frame_uniforms.h"
#include "backends/render/gl_program.h"
#include "backends/render/gpu_mesh_cache.h"
#include "backends/render/render_settings.h"
#include "backends/render/shaders.h"
#include "backends/render/texture_cache.h"

namespace rp::render {
namespace {

constexpr long kEvictAfterFrames = 300;

struct CameraView {
    const Camera* camera;
    bool isMain;
};

struct Sun {
    bool on = false;
    Vec3 toSun{0.0f, 1.0f, 0.0f};
    Vec3 color{0.0f};
    bool shadows = false;
    float shadowStrength = 0.0f;
    // A second directional light, if the scene has one: lights and outlines, casts nothing.
    bool rim = false;
    Vec3 toRim{0.0f, 1.0f, 0.0f};
    Vec3 rimColor{0.0f};
};

Vec3 rgb(Vec4 c) { return Vec3(c); }
Vec3 toLinear(Vec3 c) { return glm::pow(glm::max(c, Vec3(0.0f)), Vec3(2.2f)); }

// The six planes of a view-projection's frustum (OpenGL clip conventions), normalised so
// that a sphere test is one dot product per plane.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
        for (Vec4& p : planes) {
            float len = glm::length(Vec3(p));
            if (len > 0.0f) p /= len;
        }
    }
    bool sees(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
    // Whether the shadow of a sphere, cast along `lightDir`, can fall inside. Outside a plane
    // that the light runs along or out of, the shadow stays outside it too.
    bool mayShadow(Vec3 c, float r, Vec3 lightDir) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), lightDir) <= 0.0f && glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

// "antialiasing" in the settings file: "auto" (multisampling on a GPU, none on a software
// rasterizer), "msaa" (FXAA where the context has no multisampling), "fxaa" or "off". Where
// the file does not say, the graphics preset's choice.
Antialiasing::Mode antialiasingFromSettings(const std::string& presetChoice) {
    std::string v = Settings::get("antialiasing", presetChoice);
    if (v == "off") return Antialiasing::Mode::Off;
    if (v == "fxaa") return Antialiasing::Mode::Fxaa;
    if (v == "msaa") return Antialiasing::Mode::Multisample;
    if (v != "auto") log::line("Settings: antialiasing \"" + v + "\" is not auto, msaa, fxaa or off; using auto");
    return Antialiasing::Mode::Automatic;
}

Mat4 localMatrix(const GameObject& o) {
    return glm::translate(Mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
           glm::scale(Mat4(1.0f), o.localScale());
}

// The eight corners of a box.
void corners(Vec3 lo, Vec3 hi, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
}

// Where world points land in a view (pixels within `viewport`), with a margin for the
// rasterizer's rounding; the whole viewport when one of them is behind the eye.
template <class Points>
PixelRect screenRect(const Points& points, const Mat4& viewProj, const PixelRect& viewport) {
    if (std::empty(points)) return {};
    Vec2 a(1e30f), b(-1e30f);
    for (const Vec3& p : points) {
        Vec4 clip = viewProj * Vec4(p, 1.0f);
        if (clip.w <= 1e-5f) return viewport;
        Vec2 ndc = Vec2(clip) / clip.w;
        a = glm::min(a, ndc);
        b = glm::max(b, ndc);
    }
    const float w = static_cast<float>(viewport.x1 - viewport.x0), h = static_cast<float>(viewport.y1 - viewport.y0);
    auto px = [&](float ndc, float size, int origin) { return static_cast<float>(origin) + (ndc * 0.5f + 0.5f) * size; };
    // Clamped before the conversion: a box far off to the side must not overflow an int.
    auto clampPx = [](float v) { return std::clamp(v, -1e6f, 1e6f); };
    PixelRect r{static_cast<int>(std::floor(clampPx(px(a.x, w, viewport.x0)))) - 2,
                static_cast<int>(std::floor(clampPx(px(a.y, h, viewport.y0)))) - 2,
                static_cast<int>(std::ceil(clampPx(px(b.x, w, viewport.x0)))) + 2,
                static_cast<int>(std::ceil(clampPx(px(b.y, h, viewport.y0)))) + 2};
    return r.clippedTo(viewport);
}

PixelRect screenRect(Vec3 lo, Vec3 hi, const Mat4& viewProj, const PixelRect& viewport) {
    Vec3 c[8];
    corners(lo, hi, c);
    return screenRect(c, viewProj, viewport);
}

// The corners of the part of a box on the inner side of four planes (dot(plane, p) >= 0):
// each face of the box clipped in turn. Every corner of the clipped solid lies on a face
// of the box, so the clipped faces' corners are all of them. False when nothing is left.
bool clipBoxToColumn(Vec3 lo, Vec3 hi, const Vec4 planes[4], std::vector<Vec3>& out) {
    out.clear();
    Vec3 c[8];
    corners(lo, hi, c);
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    Vec3 bufA[16], bufB[16];
    for (const auto& face : kFaces) {
        int n = 4;
        for (int i = 0; i < 4; ++i) bufA[i] = c[face[i]];
        Vec3* in = bufA;
        Vec3* next = bufB;
        for (int p = 0; p < 4 && n > 0; ++p) {
            const Vec4& pl = planes[p];
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const Vec3& a = in[i];
                const Vec3& b = in[(i + 1) % n];
                float da = glm::dot(Vec3(pl), a) + pl.w, db = glm::dot(Vec3(pl), b) + pl.w;
                if (da >= 0.0f) next[m++] = a;
                if ((da >= 0.0f) != (db >= 0.0f)) next[m++] = a + (b - a) * (da / (da - db));
            }
            n = m;
            std::swap(in, next);
        }
        out.insert(out.end(), in, in + n);
    }
    return !out.empty();
}

// The part of `viewProj`'s view that falls in `sub` (pixels of `viewport`), as a
// view-projection of its own: what culls draws against a redrawn rectangle.
Mat4 subView(const Mat4& viewProj, const PixelRect& sub, const PixelRect& viewport) {
    const float w = static_cast<float>(viewport.x1 - viewport.x0), h = static_cast<float>(viewport.y1 - viewport.y0);
    float x0 = (sub.x0 - viewport.x0) / w * 2.0f - 1.0f, x1 = (sub.x1 - viewport.x0) / w * 2.0f - 1.0f;
    float y0 = (sub.y0 - viewport.y0) / h * 2.0f - 1.0f, y1 = (sub.y1 - viewport.y0) / h * 2.0f - 1.0f;
    Mat4 m(1.0f);
    m[0][0] = 2.0f / (x1 - x0);
    m[3][0] = -(x1 + x0) / (x1 - x0);
    m[1][1] = 2.0f / (y1 - y0);
    m[3][1] = -(y1 + y0) / (y1 - y0);
    return m * viewProj;
}

// Where in the shadow map's square casters stand, on a coarse grid, and how high the highest
// of them reaches in each cell. With the sun above, a receiver is shaded only by a caster in
// one of its cells (the light's projection is orthographic: a shadow falls straight along it)
// that rises above the receiver's lowest point; one that no caster can shade takes the variant
// without the shadow taps. A ground plane casts, but shades nothing that stands on it.
struct CasterReach {
    static constexpr int kCells = 32;
    std::array<float, kCells * kCells> top{};
    bool sunAbove = true;
    static bool cells(const Mat4& lightViewProj, Vec3 lo, Vec3 hi, int& x0, int& y0, int& x1, int& y1) {
        Vec3 c[8];
        corners(lo, hi, c);
        Vec2 a(1e30f), b(-1e30f);
        for (const Vec3& p : c) {
            Vec2 q = Vec2(lightViewProj * Vec4(p, 1.0f));
            a = glm::min(a, q);
            b = glm::max(b, q);
        }
        auto cell = [](float ndc) {
            return static_cast<int>(std::floor(std::clamp((ndc * 0.5f + 0.5f) * kCells, -1.0f, float(kCells))));
        };
        x0 = std::max(cell(a.x), 0);
        y0 = std::max(cell(a.y), 0);
        x1 = std::min(cell(b.x), kCells - 1);
        y1 = std::min(cell(b.y), kCells - 1);
        return x0 <= x1 && y0 <= y1;
    }
    void clear(bool sunIsAbove) {
        top.fill(-1e30f);
        sunAbove = sunIsAbove;
    }
    void add(const Mat4& lvp, Vec3 lo, Vec3 hi) {
        int x0, y0, x1, y1;
        if (!cells(lvp, lo, hi, x0, y0, x1, y1)) return;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float& t = top[static_cast<size_t>(y * kCells + x)];
                t = std::max(t, hi.y);
            }
    }
    bool reaches(const Mat4& lvp, Vec3 lo, Vec3 hi) const {
        int x0, y0, x1, y1;
        if (!cells(lvp, lo, hi, x0, y0, x1, y1)) return false;
        // A few centimetres: what rests on a surface is not under it.
        const float below = sunAbove ? lo.y + 0.02f : -1e29f;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (top[static_cast<size_t>(y * kCells + x)] > below) return true;
        return false;
    }
};

// A draw whose radius is under this share of its distance takes its fog per vertex.
constexpr float kVertexFogSize = 0.05f;

// The uniforms of the lit program that change from draw to draw; the rest is in the block.
struct LitProgram {
    GlProgram program;
    bool tried = false;
    bool ok = false;
    GLint model = -1, normalMatrix = -1, uvScale = -1, worldTexture = -1, color = -1, emissive = -1, shine = -1;
    GLint mirror = -1, mirrorSize = -1;
};

// A glazed surface that mirrors what stands on it (MeshRenderer::mirror): its top face.
struct Mirror {
    Vec2 centre{0.0f};
    float top = 0.0f;
    Vec2 half{0.0f};
    float strength = 0.0f;
};

// The 3D scene drawn at a lower resolution, stretched over the screen with a linear filter
// (a drawn triangle rather than a blit: WebGL cannot blit into a multisampled canvas).
const char* const kUpscaleFragment = R"(#version 330 core
precision mediump float;
in vec2 vUV;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUV).rgb, 1.0); }
)";

}  // namespace

struct Renderer::Impl {
    explicit Impl(std::string textureDir) : textures(std::move(textureDir)) {}

    LitProgram lit[shaders::kLitVariants];
    GlProgram shadow;
    bool shadowTried = false;
    GLint shadowMVP = -1;
    struct SkyProgram {
        GlProgram program;
        bool tried = false;
        GLint inverseViewProj = -1, top = -1, horizon = -1, ground = -1, toSun = -1, sunColor = -1;
        GLint sunGlow = -1, haze = -1, cloud = -1, cloudColor = -1;
    } sky[4];  // without and with the sun, without and with clouds
    FrameUniformBuffer frameBlock;
    FrameUniforms frameValues;
    GpuMeshCache meshes;
    TextureCache textures;
    GLuint whiteTex = 0, shadowTex = 0, shadowFbo = 0, emptyVao = 0;
    bool ok = false;
    std::string error;
    RenderStats stats;
    long frame = 0;

    // Kept from frame to frame: a frame allocates nothing once these have grown.
    std::vector<DrawItem> draws;
    std::vector<CameraView> cameras;
    std::vector<const DrawItem*> opaque, seeThrough, mirrorImages;
    std::vector<Mirror> mirrors;
    struct CameraFrame {
        PixelRect rect;
        bool hidden = false;  // a later camera paints over all of it
        Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    };
    std::vector<CameraFrame> cameraFrames;  // parallel to `cameras`
    const Camera* mainCam = nullptr;
    const Light* light = nullptr;
    const Light* rimLight = nullptr;
    bool waterShown = false;  // some water is drawn this frame (it moves, so no view is still)
    EffectsPass effects;
    Antialiasing aa;
    std::string aaChoice;  // the preset's, as last given to `aa`

    // The graphics preset this frame (engine/graphics.h), and the 3D scene's own framebuffer
    // when it is drawn at less than the screen's resolution.
    graphics::Quality quality;
    int shadowSize = 1024;
    struct Scaled {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        GlProgram upscale;
        bool tried = false;
    } scaled;

    // GL state as last set in this frame, so that nothing is set twice in a row.
    struct State {
        const LitProgram* program = nullptr;
        GLuint vao = 0;
        GLuint texture = 0;
        GLuint normalMap = 0;
        GLenum frontFace = 0;
        const DrawItem* material = nullptr;
    } gl;

    // The still view's kept picture and what it takes to tell what changed.
    FrameCache cache;
    ViewFingerprint fingerprint;
    std::vector<std::pair<Vec3, Vec3>> changedBoxes;
    std::vector<bool> changedCasters;
    Vec4 columnPlanes[4];
    std::vector<Vec3> clipped;
    std::vector<PixelRect> casterTexels;

    // This frame, for overlays that ask for more of the scene after it was drawn.
    FrameCache::Plan framePlan = FrameCache::Plan::Direct;
    PixelRect redrawn;
    bool presentedOnce = false;
    GLuint screenTarget = 0;
    int width = 0, height = 0;
    double time = 0.0;  // the game clock this frame: the water's waves, the clouds, the effects
    Sun sun;
    const RenderSettings* look = nullptr;
    Mat4 lightViewProj{1.0f};
    Frustum lightFrustum{Mat4(1.0f)};
    CasterReach casterReach;

    bool init();
    bool buildShadow();
    SkyProgram* skyProgram(bool sun, bool clouds);
    void release();
    LitProgram* litProgram(unsigned variant);
    void collect(Engine& engine, Sun& sun);
    void visit(GameObject& o, const Mat4* parentWorld);
    void shadowPass(const Mat4& lightViewProj, const PixelRect& texels);
    void frameCameras(int width, int height);
    void fingerprintView(int width, int height, const Sun& sun, const RenderSettings& look);
    void dirtyRegions(const Mat4& lightViewProj, bool shadowed, PixelRect& shadowTexels, PixelRect& screen);
    void drawCamera(size_t index, const PixelRect& dirty, const Sun& sun, const Mat4& lightViewProj,
                    const Frustum* lightFrustum, const RenderSettings& look);
    void clearCamera(const Camera& cam, const CameraFrame& f, const PixelRect& area);
    void uploadFrameUniforms(const CameraFrame& f, Vec3 eye, const Sun& sun, const Mat4& lightViewProj,
                             const RenderSettings& look);
    void beginOpaque(const Sun& sun);
    unsigned litVariant(const DrawItem& d, float dist, const Sun& sun, const Frustum* lightFrustum,
                        const Mat4& lightViewProj, const RenderSettings& look);
    void sortDraws(const Frustum& frustum, Vec3 eye, const Sun& sun, const Frustum* lightFrustum,
                   const Mat4& lightViewProj, const RenderSettings& look);
    void findMirrorImages();
    void mirrorPass();
    void effectsPass(const CameraFrame& f, Vec3 eye, const RenderSettings& look);
    void seeThroughPass();
    void drawLit(const DrawItem& d);
    void drawScene(const PixelRect& area);
    void skyPass(const Camera& cam, const CameraFrame& f, const Sun& sun, const RenderSettings& look);
    void leaveForOverlays();
    void applyQuality();
    GLuint scaledTarget(int w, int h);
    void upscale();
    // The steps of renderScene, in order.
    void beginFrame(Engine& engine, int w, int h);
    bool placeShadow(int w, int h);
    FrameCache::Plan planFrame(int w, int h, GLuint& target);
    void scaleDown(int w, int h, GLuint& target, int& sceneW, int& sceneH);
    void drawSmoothed(const PixelRect& dirty, GLuint target, int sceneW, int sceneH);
    void bindVao(GLuint vao) {
        if (gl.vao != vao) glBindVertexArray(gl.vao = vao);
    }
};

// The programs are built when a frame first needs them, not here: a start-up scene of widgets
// alone (the splash) then shows without waiting for shaders it does not use.
bool Renderer::Impl::buildShadow() {
    if (!shadowTried) {
        shadowTried = true;
        std::string why;
        if (shadow.build(shaders::kShadowVertex, shaders::kShadowFragment, &why)) {
            shadowMVP = shadow.location("uLightMVP");
        } else {
            error = "shadow shader: " + why;
            log::line(error);
        }
    }
    return shadow.id() != 0;
}

Renderer::Impl::SkyProgram* Renderer::Impl::skyProgram(bool sun, bool clouds) {
    SkyProgram& p = sky[(sun ? 1 : 0) + (clouds ? 2 : 0)];
    if (!p.tried) {
        p.tried = true;
        std::string why;
        if (p.program.build(shaders::kSkyVertex, shaders::skyFragment(sun, clouds).c_str(), &why)) {
            p.inverseViewProj = p.program.location("uInverseViewProj");
            p.top = p.program.location("uTop");
            p.horizon = p.program.location("uHorizon");
            p.ground = p.program.location("uGround");
            p.toSun = p.program.location("uToSun");
            p.sunColor = p.program.location("uSunColor");
            p.sunGlow = p.program.location("uSunGlow");
            p.haze = p.program.location("uHaze");
            p.cloud = p.program.location("uCloud");
            p.cloudColor = p.program.location("uCloudColor");
            p.program.use();
            p.program.set("uClouds", 3);
            glUseProgram(0);
        } else {
            error = "sky shader: " + why;
            log::line(error);
        }
    }
    return p.program.id() ? &p : nullptr;
}

bool Renderer::Impl::init() {
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "shadow framebuffer incomplete";
        return false;
    }
    // Core profiles draw nothing without a vertex array bound, even with no attributes.
    glGenVertexArrays(1, &emptyVao);
    frameBlock.create(shaders::kFrameBinding);
    whiteTex = textures.get("");
    quality = graphics::current();
    aaChoice = quality.antialiasing;
    aa.choose(antialiasingFromSettings(aaChoice));
    return true;
}

// The preset's choices that live in GL objects: the shadow map's size, the anti-aliasing.
void Renderer::Impl::applyQuality() {
    quality = graphics::current();
    const int wantShadow = std::clamp(quality.shadowMapSize, 64, 4096);
    if (wantShadow != shadowSize) {
        shadowSize = wantShadow;
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (quality.antialiasing != aaChoice) {
        aaChoice = quality.antialiasing;
        aa.choose(antialiasingFromSettings(aaChoice));
    }
}

// The scene's framebuffer for a `w` × `h` picture, made again when the size changes (the
// automatic scale changes it a few times a session at most).
GLuint Renderer::Impl::scaledTarget(int w, int h) {
    Scaled& t = scaled;
    if (t.fbo && w == t.width && h == t.height) return t.fbo;
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    t.width = w;
    t.height = h;
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width, t.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, screenTarget);
    if (!complete) {
        log::line("renderer: the scaled scene's framebuffer is incomplete; drawing at full resolution");
        glDeleteFramebuffers(1, &t.fbo);
        t.fbo = 0;
        glDeleteTextures(1, &t.color);
        t.color = 0;
        glDeleteRenderbuffers(1, &t.depth);
        t.depth = 0;
        t.width = t.height = 0;
    }
    return t.fbo;
}

// The scaled scene stretched over the whole screen target.
void Renderer::Impl::upscale() {
    Scaled& t = scaled;
    if (!t.tried) {
        t.tried = true;
        std::string why;
        if (t.upscale.build(shaders::kScreenTriangleVertex, kUpscaleFragment, &why)) {
            t.upscale.use();
            t.upscale.set("uScene", 0);
        } else {
            log::line("upscale shader: " + why);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, screenTarget);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (!t.upscale.id()) return;
    t.upscale.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    gl = {};
}

void Renderer::Impl::release() {
    if (scaled.fbo) glDeleteFramebuffers(1, &scaled.fbo);
    if (scaled.color) glDeleteTextures(1, &scaled.color);
    if (scaled.depth) glDeleteRenderbuffers(1, &scaled.depth);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
}

LitProgram* Renderer::Impl::litProgram(unsigned variant) {
    LitProgram& p = lit[variant];
    if (!p.tried) {
        p.tried = true;
        std::string why;
        p.ok = p.program.build(shaders::litVertex(variant).c_str(), shaders::litFragment(variant).c_str(), &why);
        if (!p.ok) {
            error = "lit shader (variant " + std::to_string(variant) + "): " + why;
            log::line(error);
        } else {
            GLuint id = p.program.id();
            GLuint block = glGetUniformBlockIndex(id, shaders::kFrameBlock);
            if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, shaders::kFrameBinding);
            p.model = p.program.location("uModel");
            p.normalMatrix = p.program.location("uNormalMatrix");
            p.uvScale = p.program.location("uUVScale");
            p.worldTexture = p.program.location("uWorldTexture");
            p.color = p.program.location("uColor");
            p.emissive = p.program.location("uEmissive");
            p.shine = p.program.location("uShine");
            p.mirror = p.program.location("uMirror");
            p.mirrorSize = p.program.location("uMirrorSize");
            p.program.use();
            p.program.set("uTexture", 0);
            p.program.set("uShadowMap", 1);
            p.program.set("uNormalMap", 2);
            glUseProgram(0);
        }
    }
    return p.ok ? &p : nullptr;
}

// Walks one object and its subtree in hierarchy order, carrying the parent's world matrix
// down instead of climbing the parents again for every object.
void Renderer::Impl::visit(GameObject& o, const Mat4* parentWorld) {
    // Inactive or destroyed objects take their whole subtree with them.
    if (!o.activeInHierarchy() || o.destroyed()) return;
    const Mat4 world = parentWorld ? *parentWorld * localMatrix(o) : localMatrix(o);
    const bool tagged = !mainCam && o.CompareTag("MainCamera");
    bool firstCamera = true;
    const MeshFilter* filter = nullptr;
    bool filterLooked = false;
    for (const auto& c : o.components()) {
        Component* comp = c.get();
        if (auto* cam = componentAs<Camera>(comp)) {
            // The main camera as Camera::main() finds it: the first tagged active object whose
            // first camera is enabled.
            bool isMain = tagged && firstCamera && cam->enabled();
            if (isMain) mainCam = cam;
            firstCamera = false;
            if (cam->enabled()) cameras.push_back({cam, isMain});
            continue;
        }
        if (!comp->enabled()) continue;
        if (auto* l = componentAs<Light>(comp)) {
            if (l->type == "directional") {
                if (!light) light = l;
                else if (!rimLight) rimLight = l;
            }
        } else if (auto* look = componentAs<MeshRenderer>(comp)) {
            if (look->water) waterShown = true;
            if (!filterLooked) {
                filter = o.GetComponent<MeshFilter>();
                filterLooked = true;
            }
            const Mesh* mesh = filter ? filter->current() : nullptr;
            if (!mesh || mesh->indices.empty()) continue;
            DrawItem& d = draws.emplace_back();
            d.mesh = mesh;
            d.look = look;
            d.model = world;
            glm::mat3 m3(world);
            d.normalMatrix = glm::transpose(glm::inverse(m3));
            d.mirrored = glm::determinant(m3) < 0.0f;
            d.seeThrough = look->color.a < 0.999f;
            d.castsShadow = look->castShadows && !d.seeThrough;
            d.centre = Vec3(world * Vec4(mesh->bounds.center(), 1.0f));
            float scale = std::max({glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2])});
            d.radius = glm::length(mesh->bounds.size()) * 0.5f * scale;
            // The box around the mesh's box: centre moved, half extents through |m3|.
            Vec3 half = mesh->bounds.size() * 0.5f;
            Vec3 ext = glm::abs(m3[0]) * half.x + glm::abs(m3[1]) * half.y + glm::abs(m3[2]) * half.z;
            d.lo = d.centre - ext;
            d.hi = d.centre + ext;
        }
    }
    for (const auto& ch : o.children()) visit(*ch, &world);
}

void Renderer::Impl::collect(Engine& engine, Sun& sun) {
    draws.clear();
    cameras.clear();
    mainCam = nullptr;
    light = nullptr;
    rimLight = nullptr;
    waterShown = false;
    // Components are found in the order the engine calls them: the active scene, then the
    // persistent objects.
    if (Scene* active = engine.activeScene())
        for (const auto& r : active->roots()) visit(*r, nullptr);
    for (const auto& r : engine.persistentScene().roots()) visit(*r, nullptr);
    // The main camera last, on top; the others by depth, ties in hierarchy order. Insertion
    // sort: stable, in place, and there are a handful of cameras at most.
    for (size_t i = 1; i < cameras.size(); ++i) {
        CameraView v = cameras[i];
        auto before = [&](const CameraView& a) {
            if (a.isMain != v.isMain) return v.isMain;
            return a.camera->depth <= v.camera->depth;
        };
        size_t j = i;
        while (j > 0 && !before(cameras[j - 1])) {
            cameras[j] = cameras[j - 1];
            --j;
        }
        cameras[j] = v;
    }
    if (light) {
        sun.on = true;
        sun.toSun = -glm::normalize(light->direction());
        sun.color = rgb(light->color) * std::max(light->intensity, 0.0f);
        sun.shadows = light->shadows && light->shadowStrength > 0.0f;
        sun.shadowStrength = glm::clamp(light->shadowStrength, 0.0f, 1.0f);
    }
    if (rimLight && rimLight->intensity > 0.0f) {
        sun.rim = true;
        sun.toRim = -glm::normalize(rimLight->direction());
        sun.rimColor = rgb(rimLight->color) * rimLight->intensity;
    }
    findMirrorImages();
}

// The mirrors of the frame, and which draws are their images: turned over, under a mirror's
// top and with the centre over it. A draw turned over for any other reason (a part modelled
// once for both sides) is drawn as any other.
void Renderer::Impl::findMirrorImages() {
    mirrors.clear();
    for (const DrawItem& d : draws)
        if (d.look->mirror > 0.0f && !d.mirrored)
            mirrors.push_back({Vec2(d.centre.x, d.centre.z), d.hi.y, Vec2(d.hi.x - d.lo.x, d.hi.z - d.lo.z) * 0.5f,
                               std::min(d.look->mirror, 1.0f)});
    if (mirrors.empty()) return;
    for (DrawItem& d : draws) {
        if (!d.mirrored || d.look->mirror > 0.0f) continue;
        for (size_t i = 0; i < mirrors.size(); ++i) {
            const Mirror& m = mirrors[i];
            const Vec2 off = (Vec2(d.centre.x, d.centre.z) - m.centre) / glm::max(m.half, Vec2(1e-4f));
            if (d.hi.y <= m.top + 0.01f && glm::dot(off, off) <= 1.0f) {
                d.mirror = static_cast<int>(i);
                break;
            }
        }
    }
}

// The light's view-projection for the shadow map, fitted around the part of `cam`'s view
// within `shadowDistance`.
Mat4 fitShadow(const Camera& cam, const Sun& sun, float shadowDistance, float aspect, int shadowSize) {
    const GameObject& co = cam.go();
    float reach = std::max(shadowDistance, 1.0f);
    float tanY = std::tan(glm::radians(glm::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
    float tanX = tanY * aspect;
    Vec3 centre = co.position() + co.forward() * (reach * 0.5f);
    // The sphere around the slice of the view out to `reach`.
    float radius = reach * std::sqrt(0.25f + tanX * tanX + tanY * tanY);
    Vec3 dir = -sun.toSun;
    Vec3 up = std::abs(dir.y) > 0.99f ? kForward : kUp;
    float back = radius + 100.0f;  // casters behind the viewed region (a tall ramp) still count
    Mat4 view = glm::lookAt(centre - dir * back, centre, up);
    Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.1f, back + radius);
    // Move in whole texels only: a shadow edge that crawls as the camera moves flickers.
    Mat4 vp = proj * view;
    Vec4 origin = vp * Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const float half = static_cast<float>(shadowSize) * 0.5f;
    Vec2 texels = Vec2(origin) * half;
    Vec2 snapped = glm::round(texels);
    proj[3][0] += (snapped.x - texels.x) / half;
    proj[3][1] += (snapped.y - texels.y) / half;
    return proj * view;
}

// Renders the shadow casters into the part `texels` of the shadow map (all of it, or where
// a caster moved), the rest of the map staying as the last frame left it.
void Renderer::Impl::shadowPass(const Mat4& vp, const PixelRect& texels) {
    if (!buildShadow()) return;
    const PixelRect whole{0, 0, shadowSize, shadowSize};
    const bool all = texels.area() == whole.area();
    Frustum region(all ? vp : subView(vp, texels, whole));
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    if (all) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(texels.x0, texels.y0, texels.x1 - texels.x0, texels.y1 - texels.y0);
    }
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both faces: planes and open meshes must shadow too.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    shadow.use();
    gl.program = nullptr;
    // With one camera, what casts no shadow into its view is left out too: the light's box is
    // a sphere around the view, far wider than it, behind the camera and to its sides.
    const bool oneView = cameras.size() == 1 && !cameraFrames.front().rect.empty();
    const Frustum view(oneView ? cameraFrames.front().viewProj : vp);
    const Vec3 lightDir = -sun.toSun;
    for (const DrawItem& d : draws) {
        if (!d.castsShadow || !region.sees(d.centre, d.radius)) continue;
        if (oneView && !view.mayShadow(d.centre, d.radius, lightDir)) continue;
        const auto& gpu = meshes.get(*d.mesh, frame);
        glUniformMatrix4fv(shadowMVP, 1, GL_FALSE, glm::value_ptr(vp * d.model));
        bindVao(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    stats.shadowTexelsDrawn += texels.area();
}

void Renderer::Impl::drawLit(const DrawItem& d) {
    LitProgram* p = litProgram(d.variant);
    if (!p) return;
    const auto& gpu = meshes.get(*d.mesh, frame);
    if (gl.program != p) {
        p->program.use();
        gl.program = p;
        gl.material = nullptr;  // uniforms belong to the program
        ++stats.programChanges;
    }
    // A mirroring scale turns the winding over; front faces are clockwise on screen because
    // the view mirrors z (see Camera::viewMatrix).
    GLenum front = d.mirrored ? GL_CCW : GL_CW;
    if (gl.frontFace != front) glFrontFace(gl.frontFace = front);
    glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(d.model));
    glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(d.normalMatrix));
    if (d.variant & shaders::kLitMirrored) {
        const Mirror& m = mirrors[static_cast<size_t>(d.mirror)];
        glUniform4f(p->mirror, m.centre.x, m.top, m.centre.y, m.strength);
        glUniform2f(p->mirrorSize, m.half.x, m.half.y);
    }
    if (!gl.material || !sameMaterial(*gl.material, d)) {
        const MeshRenderer& look = *d.look;
        Vec3 c = toLinear(rgb(look.color));
        glUniform4f(p->color, c.r, c.g, c.b, look.color.a);
        glUniform1f(p->emissive, glm::clamp(look.emissive, 0.0f, 1.0f));
        if (d.variant & shaders::kLitShine) glUniform1f(p->shine, glm::clamp(look.shine, 0.0f, 1.0f));
        if (d.variant & shaders::kLitTexture) {
            glUniform2f(p->uvScale, look.textureScale.x, look.textureScale.y);
            glUniform1f(p->worldTexture, std::max(look.worldTexture, 0.0f));
            GLuint tex = textures.get(look.texture.name);
            if (gl.texture != tex) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, gl.texture = tex);
            }
        }
        if (d.variant & (shaders::kLitNormalMap | shaders::kLitWater)) {
            GLuint relief = textures.normalMap(look.texture.name.empty() ? "water" : look.texture.name);
            if (gl.normalMap != relief) {
                glActiveTexture(GL_TEXTURE2);
                glBindTexture(GL_TEXTURE_2D, gl.normalMap = relief);
                glActiveTexture(GL_TEXTURE0);
            }
        }
        gl.material = &d;
        ++stats.materialChanges;
    }
    bindVao(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
}

// Each camera's rectangle of the screen and its matrices.
void Renderer::Impl::frameCameras(int width, int height) {
    cameraFrames.resize(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        const Camera& cam = *cameras[i].camera;
        CameraFrame& f = cameraFrames[i];
        Vec4 r = glm::clamp(cam.viewport, Vec4(0.0f), Vec4(1.0f));
        int x = static_cast<int>(std::lround(r.x * width)), y = static_cast<int>(std::lround(r.y * height));
        int w = std::min(static_cast<int>(std::lround(r.z * width)), width - x);
        int h = std::min(static_cast<int>(std::lround(r.w * height)), height - y);
        f.rect = {x, y, x + w, y + h};
        if (f.rect.empty()) continue;
        f.view = cam.viewMatrix();
        f.proj = cam.projectionMatrix(static_cast<float>(w) / static_cast<float>(h));
        f.viewProj = f.proj * f.view;
    }
    // A camera drawn after another, over a rectangle that holds all of the other's, and that
    // paints every pixel of it (clearing to a colour, or drawing its sky behind its scene)
    // leaves nothing of the other to see: that one is not drawn at all. A menu with a second
    // camera over the whole screen would otherwise shade every pixel twice.
    for (size_t i = 0; i < cameras.size(); ++i) {
        CameraFrame& f = cameraFrames[i];
        f.hidden = false;
        for (size_t j = i + 1; j < cameras.size() && !f.rect.empty(); ++j) {
            const CameraFrame& later = cameraFrames[j];
            const std::string& clear = cameras[j].camera->clearFlags;
            if ((clear == "color" || clear == "sky") && later.rect.clippedTo(f.rect).area() == f.rect.area()) {
                f.hidden = true;
                break;
            }
        }
    }
}

void Renderer::Impl::fingerprintView(int width, int height, const Sun& sun, const RenderSettings& look) {
    ViewFingerprint& f = fingerprint;
    f.clear();
    f.add(static_cast<float>(width));
    f.add(static_cast<float>(height));
    for (size_t i = 0; i < cameras.size(); ++i) {
        const Camera& cam = *cameras[i].camera;
        f.add(&cam);
        f.add(cameras[i].isMain ? 1.0f : 0.0f);
        f.add(cameraFrames[i].viewProj);
        f.add(cam.viewport);
        f.add(cam.clearFlags);
        f.add(cam.backgroundColor);
        f.add(cam.go().position());
    }
    f.add(sun.on ? 1.0f : 0.0f);
    f.add(sun.toSun);
    f.add(sun.color);
    f.add(sun.shadows ? sun.shadowStrength : -1.0f);
    f.add(sun.rim ? sun.rimColor : Vec3(-1.0f));
    f.add(sun.toRim);
    f.add(look.skyTopColor);
    f.add(look.skyHorizonColor);
    f.add(look.skyGroundColor);
    f.add(look.ambientSkyColor);
    f.add(look.ambientGroundColor);
    f.add(look.ambientIntensity);
    f.add(look.fog ? 1.0f : 0.0f);
    f.add(look.fogColor);
    f.add(look.fogStart);
    f.add(look.fogEnd);
    f.add(look.shadowDistance);
    f.add(look.hazeColor);
    f.add(look.hazeStrength);
    f.add(look.cloudCover);
    f.add(look.cloudColor);
    f.add(look.cloudScale);
    f.add(look.cloudSpeed);
    f.add(look.sunGlow);
    f.add(quality.renderScale);
    f.add(quality.reliefDistance);
    f.add(quality.reflections ? 1.0f : 0.0f);
    f.add(static_cast<float>(shadowSize));
    f.add(quality.softShadows ? 1.0f : 0.0f);
    // What moves by itself: drifting clouds, waves, and effects under way are no still view.
    bool moving = (look.cloudCover > 0.0f && look.cloudSpeed != 0.0f) || waterShown ||
                  Particles::aliveAt(static_cast<float>(time)) > 0 || SkidMarks::aliveAt(static_cast<float>(time)) > 0;
    if (moving) f.add(static_cast<float>(time));
}

// What a still frame must redraw: in the shadow map, where a changed caster was or is now;
// on the screen, where any changed draw was or is, and where a receiver may see the shadow
// map's changed part.
void Renderer::Impl::dirtyRegions(const Mat4& lightViewProj, bool shadowed, PixelRect& shadowTexels,
                                  PixelRect& screen) {
    shadowTexels = {};
    screen = {};
    const PixelRect wholeMap{0, 0, shadowSize, shadowSize};
    // Light space is a box: ortho projection, so w is 1 and xy map straight to texels.
    auto lightBounds = [&](Vec3 lo, Vec3 hi, Vec3& a, Vec3& b) {
        Vec3 c[8];
        corners(lo, hi, c);
        a = Vec3(1e30f);
        b = Vec3(-1e30f);
        for (const Vec3& p : c) {
            Vec3 q = Vec3(lightViewProj * Vec4(p, 1.0f));
            a = glm::min(a, q);
            b = glm::max(b, q);
        }
    };
    auto toTexel = [this](float ndc) { return std::clamp((ndc * 0.5f + 0.5f) * shadowSize, -1e6f, 1e6f); };
    casterTexels.clear();
    if (shadowed) {
        for (size_t i = 0; i < changedBoxes.size(); ++i) {
            if (!changedCasters[i]) continue;
            Vec3 a, b;
            lightBounds(changedBoxes[i].first, changedBoxes[i].second, a, b);
            // The receivers look up four taps, three quarters of a texel off, a little off their surface.
            PixelRect r{static_cast<int>(std::floor(toTexel(a.x))) - 2, static_cast<int>(std::floor(toTexel(a.y))) - 2,
                        static_cast<int>(std::ceil(toTexel(b.x))) + 2, static_cast<int>(std::ceil(toTexel(b.y))) + 2};
            r = r.clippedTo(wholeMap);
            if (r.empty()) continue;
            casterTexels.push_back(r);
            shadowTexels.add(r);
        }
    }
    for (size_t c = 0; c < cameras.size(); ++c) {
        const CameraFrame& f = cameraFrames[c];
        if (f.rect.empty() || f.hidden) continue;
        for (const auto& [lo, hi] : changedBoxes) screen.add(screenRect(lo, hi, f.viewProj, f.rect));
        // Each changed caster's texels, before and after, bound a column of light: light x
        // and y within them, four half-spaces of the world (the light's projection is
        // orthographic, so each is a plane). The shadow pass redraws their union, but only in
        // these columns can a texel come out different; where a receiver's box meets one, it
        // may now be lit differently.
        for (const PixelRect& t : casterTexels) {
            float x0 = t.x0 / float(shadowSize) * 2.0f - 1.0f, x1 = t.x1 / float(shadowSize) * 2.0f - 1.0f;
            float y0 = t.y0 / float(shadowSize) * 2.0f - 1.0f, y1 = t.y1 / float(shadowSize) * 2.0f - 1.0f;
            auto row = [&](int i) { return Vec4(lightViewProj[0][i], lightViewProj[1][i], lightViewProj[2][i], lightViewProj[3][i]); };
            columnPlanes[0] = row(0) - Vec4(0, 0, 0, x0);  // x >= x0
            columnPlanes[1] = Vec4(0, 0, 0, x1) - row(0);  // x <= x1
            columnPlanes[2] = row(1) - Vec4(0, 0, 0, y0);
            columnPlanes[3] = Vec4(0, 0, 0, y1) - row(1);
            for (const DrawItem& d : draws) {
                if (!d.look->receiveShadows) continue;
                if (!clipBoxToColumn(d.lo, d.hi, columnPlanes, clipped)) continue;
                screen.add(screenRect(clipped, f.viewProj, f.rect));
            }
        }
    }
}

// The sky behind the opaque scene, where nothing covered it. The sun and its glow are left
// out of the program when no ray of this view comes within 60 degrees of the sun: beyond that
// the glow adds less than a twentieth of a level.
void Renderer::Impl::skyPass(const Camera& cam, const CameraFrame& f, const Sun& sun, const RenderSettings& look) {
    bool sunSeen = false;
    if (sun.on) {
        const float aspect = static_cast<float>(f.rect.x1 - f.rect.x0) / static_cast<float>(f.rect.y1 - f.rect.y0);
        const float tanY = std::tan(glm::radians(glm::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
        const float halfDiagonal = std::atan(std::sqrt(tanY * tanY * (1.0f + aspect * aspect)));
        const float toAxis = std::acos(glm::clamp(glm::dot(cam.go().forward(), sun.toSun), -1.0f, 1.0f));
        sunSeen = toAxis - halfDiagonal < glm::radians(60.0f);
    }
    const bool clouds = look.cloudCover > 0.0f;
    SkyProgram* p = skyProgram(sunSeen, clouds);
    if (!p) return;
    Mat4 rotOnly = f.view;
    rotOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    p->program.use();
    gl.program = nullptr;
    glUniformMatrix4fv(p->inverseViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(f.proj * rotOnly)));
    Vec3 top = rgb(look.skyTopColor), horizon = rgb(look.skyHorizonColor), ground = rgb(look.skyGroundColor);
    glUniform3f(p->top, top.r, top.g, top.b);
    glUniform3f(p->horizon, horizon.r, horizon.g, horizon.b);
    glUniform3f(p->ground, ground.r, ground.g, ground.b);
    if (sunSeen) {
        glUniform3f(p->toSun, sun.toSun.x, sun.toSun.y, sun.toSun.z);
        Vec3 sc = glm::min(sun.color, Vec3(1.0f));
        glUniform3f(p->sunColor, sc.r, sc.g, sc.b);
        glUniform1f(p->sunGlow, std::max(look.sunGlow, 0.0f));
        Vec3 hz = rgb(look.hazeColor);
        glUniform4f(p->haze, hz.r, hz.g, hz.b, glm::clamp(look.hazeStrength, 0.0f, 1.0f));
    }
    if (clouds) {
        // Drifting with the game clock, so that a pause holds them too.
        float drift = static_cast<float>(std::fmod(time * look.cloudSpeed / 60.0, 1.0));
        glUniform4f(p->cloud, glm::clamp(look.cloudCover, 0.0f, 1.0f), std::max(look.cloudScale, 0.05f), drift,
                    drift * 0.37f);
        Vec3 cc = rgb(look.cloudColor);
        glUniform3f(p->cloudColor, cc.r, cc.g, cc.b);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, textures.get("clouds"));
        glActiveTexture(GL_TEXTURE0);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    bindVao(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void Renderer::Impl::drawCamera(size_t index, const PixelRect& dirty, const Sun& sun, const Mat4& lightViewProj,
                                const Frustum* lightFrustum, const RenderSettings& look) {
    const Camera& cam = *cameras[index].camera;
    const CameraFrame& f = cameraFrames[index];
    if (f.rect.empty() || f.hidden) return;
    const PixelRect area = dirty.clippedTo(f.rect);
    ++stats.cameras;
    if (area.empty()) return;
    stats.pixelsDrawn += area.area();
    const bool whole = area.area() == f.rect.area();
    const Frustum frustum(whole ? f.viewProj : subView(f.viewProj, area, f.rect));
    const Vec3 eye = cam.go().position();

    clearCamera(cam, f, area);
    uploadFrameUniforms(f, eye, sun, lightViewProj, look);
    beginOpaque(sun);
    sortDraws(frustum, eye, sun, lightFrustum, lightViewProj, look);
    for (const DrawItem* d : opaque) drawLit(*d);
    if (cam.clearFlags == "sky") skyPass(cam, f, sun, look);
    mirrorPass();
    effectsPass(f, eye, look);
    seeThroughPass();
}

// The camera's rectangle, and within it the part `area` redrawn, cleared as the camera says.
void Renderer::Impl::clearCamera(const Camera& cam, const CameraFrame& f, const PixelRect& area) {
    glViewport(f.rect.x0, f.rect.y0, f.rect.x1 - f.rect.x0, f.rect.y1 - f.rect.y0);
    glScissor(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == "color") {
        Vec4 c = cam.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == "depth" || cam.clearFlags == "sky") {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

// What every draw of the camera shares, in the one block the lit variants read.
void Renderer::Impl::uploadFrameUniforms(const CameraFrame& f, Vec3 eye, const Sun& sun, const Mat4& lightViewProj,
                                         const RenderSettings& look) {
    FrameUniforms& u = frameValues;
    u.viewProj = f.viewProj;
    u.lightViewProj = lightViewProj;
    u.cameraPos = Vec4(eye, 1.0f);
    u.toSun = Vec4(sun.toSun, 0.0f);
    u.sunColor = Vec4(sun.on ? sun.color : Vec3(0.0f), 0.0f);
    float amb = std::max(look.ambientIntensity, 0.0f);
    u.ambientSky = Vec4(toLinear(rgb(look.ambientSkyColor)) * amb, 0.0f);
    u.ambientGround = Vec4(toLinear(rgb(look.ambientGroundColor)) * amb, 0.0f);
    u.fogColor = Vec4(toLinear(rgb(look.fogColor)), 0.0f);
    u.fogRange = Vec4(look.fogStart, 1.0f / std::max(look.fogEnd - look.fogStart, 0.001f), 0.0f, 0.0f);
    u.shadowParams = Vec4(1.0f / shadowSize, sun.shadows ? sun.shadowStrength : 0.0f,
                          sun.shadows ? std::max(look.shadowDistance, 1.0f) * 0.0012f : 0.0f,
                          static_cast<float>(shadowSize));
    u.skyTop = Vec4(toLinear(rgb(look.skyTopColor)), 0.0f);
    u.skyHorizon = Vec4(toLinear(rgb(look.skyHorizonColor)), 0.0f);
    u.haze = Vec4(toLinear(rgb(look.hazeColor)), sun.on ? glm::clamp(look.hazeStrength, 0.0f, 1.0f) : 0.0f);
    u.time = Vec4(static_cast<float>(time), 0.0f, 0.0f, 0.0f);
    u.toRim = Vec4(sun.toRim, 0.0f);
    u.rimColor = Vec4(sun.rim ? sun.rimColor : Vec3(0.0f), 0.0f);
    frameBlock.upload(u);
}

void Renderer::Impl::beginOpaque(const Sun& sun) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    if (sun.shadows) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glActiveTexture(GL_TEXTURE0);
    }
}

// The shader variant a draw's pixels need. Beyond the shadow map the shadow taps would all
// read "lit", and short of the fog's start the fog would add nothing: such a draw takes the
// variant without them and looks the same, for less work per pixel.
unsigned Renderer::Impl::litVariant(const DrawItem& d, float dist, const Sun& sun, const Frustum* lightFrustum,
                                    const Mat4& lightViewProj, const RenderSettings& look) {
    unsigned v = 0;
    if (!d.look->texture.name.empty()) v |= shaders::kLitTexture;
    if (d.look->water) v = (v & ~shaders::kLitTexture) | shaders::kLitWater;
    else if ((v & shaders::kLitTexture) && dist - d.radius < quality.reliefDistance &&
             TextureCache::hasNormalMap(d.look->texture.name))
        v |= shaders::kLitNormalMap;
    if (d.look->shine > 0.0f && !d.look->water) v |= shaders::kLitShine;
    if (sun.rim && !d.look->water) v |= shaders::kLitRim;
    if (sun.shadows && d.look->receiveShadows && lightFrustum && lightFrustum->sees(d.centre, d.radius) &&
        casterReach.reaches(lightViewProj, d.lo, d.hi)) {
        v |= quality.softShadows ? shaders::kLitShadows : shaders::kLitShadows | shaders::kLitHardShadow;
        ++stats.shadowReceivers;
    }
    if ((v & shaders::kLitWater) && !quality.reflections) v |= shaders::kLitPlainWater;
    if (look.fog && dist + d.radius > look.fogStart) {
        v |= shaders::kLitFog;
        // Small for its distance (a tenth of it across at most): per vertex looks the same.
        if (d.radius < dist * kVertexFogSize) v |= shaders::kLitVertexFog;
    }
    return v;
}

// The draws in the camera's view, each with its variant, into the opaque list (near to far)
// and the see-through list (left for seeThroughPass to order).
void Renderer::Impl::sortDraws(const Frustum& frustum, Vec3 eye, const Sun& sun, const Frustum* lightFrustum,
                               const Mat4& lightViewProj, const RenderSettings& look) {
    opaque.clear();
    seeThrough.clear();
    mirrorImages.clear();
    for (DrawItem& d : draws) {
        if (!frustum.sees(d.centre, d.radius)) {
            ++stats.culled;
            continue;
        }
        const float dist = glm::length(d.centre - eye);
        d.variant = litVariant(d, dist, sun, lightFrustum, lightViewProj, look);
        if (d.mirror >= 0) {
            d.variant |= shaders::kLitMirrored;
            d.sortDepth = dist;
            mirrorImages.push_back(&d);
        } else if (d.seeThrough) {
            d.sortDepth = dist;
            seeThrough.push_back(&d);
        } else {
            // By the far side of the bounds: a wide ground plane, whose centre may be near,
            // comes after what stands on it.
            d.sortDepth = dist + d.radius;
            d.sortBand = depthBand(d.sortDepth);
            opaque.push_back(&d);
        }
    }
    sortOpaque(opaque);
}

// The mirrors' images over the opaque mirrors, back to front, each faded in by its mirror's
// strength; they write no depth, so they never hide one another's far parts wrongly.
void Renderer::Impl::mirrorPass() {
    if (mirrorImages.empty()) return;
    sortBackToFront(mirrorImages);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem* d : mirrorImages) drawLit(*d);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Dust, spray, debris, sparks and skid marks over the opaque scene and the sky.
void Renderer::Impl::effectsPass(const CameraFrame& f, Vec3 eye, const RenderSettings& look) {
    const FrameUniforms& u = frameValues;
    EffectsView ev;
    ev.viewProj = f.viewProj;
    ev.eye = eye;
    const Mat4 camWorld = glm::inverse(f.view);
    ev.right = glm::normalize(Vec3(camWorld[0]));
    ev.up = glm::normalize(Vec3(camWorld[1]));
    ev.time = static_cast<float>(time);
    ev.light = Vec3(u.ambientSky) + Vec3(u.sunColor) * 0.7f;
    ev.fogColor = Vec3(u.fogColor);
    ev.fogRange = Vec2(look.fogStart, look.fogEnd);
    ev.fog = look.fog;
    ev.particleBudget = quality.particleBudget;
    effects.draw(ev);
    stats.particlesDrawn += effects.particlesDrawn();
    gl.program = nullptr;
    gl.vao = 0;
}

// The see-through meshes last, back to front, blended over everything, writing no depth.
void Renderer::Impl::seeThroughPass() {
    if (seeThrough.empty()) return;
    sortBackToFront(seeThrough);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem* d : seeThrough) drawLit(*d);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

Renderer::Renderer(std::string textureDir) : impl_(std::make_unique<Impl>(std::move(textureDir))) {
    impl_->ok = impl_->init();
}

Renderer::~Renderer() { impl_->release(); }

bool Renderer::ok() const { return impl_->ok; }
const std::string& Renderer::error() const { return impl_->error; }
const RenderStats& Renderer::stats() const { return impl_->stats; }
const GpuMeshCache& Renderer::meshCache() const { return impl_->meshes; }
unsigned Renderer::texture(const std::string& name) { return impl_->textures.get(name); }

void Renderer::renderScene(Engine& engine, int width, int height) {
    Impl& m = *impl_;
    m.stats = {};
    m.framePlan = FrameCache::Plan::Direct;
    m.redrawn = {};
    if (!m.ok || width <= 0 || height <= 0) return;
    m.beginFrame(engine, width, height);
    const bool shadowed = m.placeShadow(width, height);
    GLuint drawTarget = m.screenTarget;
    const FrameCache::Plan plan = m.planFrame(width, height, drawTarget);
    int sceneW = width, sceneH = height;
    if (plan == FrameCache::Plan::Direct && m.quality.renderScale < 0.999f)
        m.scaleDown(width, height, drawTarget, sceneW, sceneH);
    const bool scaledDown = sceneW != width || sceneH != height;
    PixelRect shadowTexels{0, 0, m.shadowSize, m.shadowSize}, dirty{0, 0, sceneW, sceneH};
    if (plan == FrameCache::Plan::Partial) m.dirtyRegions(m.lightViewProj, shadowed, shadowTexels, dirty);
    // Meshes that a still frame does not draw are in use all the same.
    if (dirty.empty())
        for (const DrawItem& d : m.draws) m.meshes.get(*d.mesh, m.frame);

    if (shadowed && !shadowTexels.empty()) m.shadowPass(m.lightViewProj, shadowTexels);
    m.drawSmoothed(dirty, drawTarget, sceneW, sceneH);
    if (scaledDown) {
        m.width = width;
        m.height = height;
        m.upscale();
        dirty = {0, 0, width, height};
    }
    m.redrawn = dirty;
    if (plan != FrameCache::Plan::Direct) m.cache.markValid();
    m.leaveForOverlays();
    m.meshes.evictOlderThan(m.frame, kEvictAfterFrames);
}

// The frame's size, clock and quality, then what it draws, under what light, through which cameras.
void Renderer::Impl::beginFrame(Engine& engine, int w, int h) {
    ++frame;
    gl = {};
    GLint boundTarget = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundTarget);
    screenTarget = static_cast<GLuint>(boundTarget);
    width = w;
    height = h;
    time = engine.time();
    applyQuality();

    sun = {};
    collect(engine, sun);
    look = &RenderSettings::current();
    frameCameras(w, h);
}

// The sun's shadow fitted to the main camera's view, and how far each caster's shadow reaches.
// False when this frame has no shadow.
bool Renderer::Impl::placeShadow(int w, int h) {
    lightViewProj = Mat4(1.0f);
    const bool shadowed = sun.shadows && !cameras.empty();
    if (shadowed) {
        const CameraView& fitTo = cameras.back();  // the main camera when there is one
        Vec4 r = fitTo.camera->viewport;
        float aspect = (r.w * h) > 0.0f ? (r.z * w) / (r.w * h) : 1.0f;
        lightViewProj = fitShadow(*fitTo.camera, sun, look->shadowDistance, aspect, shadowSize);
    } else {
        sun.shadows = false;
    }
    lightFrustum = Frustum(lightViewProj);
    casterReach.clear(sun.toSun.y > 0.0f);
    if (shadowed)
        for (const DrawItem& d : draws)
            if (d.castsShadow) casterReach.add(lightViewProj, d.lo, d.hi);
    return shadowed;
}

// A view that stays put is drawn into the cache and only its changes redrawn; `target` becomes
// the cache's framebuffer then, when there is one.
FrameCache::Plan Renderer::Impl::planFrame(int w, int h, GLuint& target) {
    fingerprintView(w, h, sun, *look);
    FrameCache::Plan plan = cache.plan(fingerprint, draws, changedBoxes, changedCasters);
    if (plan != FrameCache::Plan::Direct) {
        target = cache.framebuffer(w, h);
        if (!target) {
            plan = FrameCache::Plan::Direct;
            target = screenTarget;
        }
    }
    framePlan = plan;
    stats.cachedView = plan != FrameCache::Plan::Direct;
    return plan;
}

// A moving view at the preset's lower resolution: drawn into the scene's own framebuffer
// and stretched over the screen, under the overlays, which stay at the screen's. A still
// view redraws only what changed, at full resolution.
void Renderer::Impl::scaleDown(int w, int h, GLuint& target, int& sceneW, int& sceneH) {
    const float s = std::max(quality.renderScale, 0.1f);
    const int sw = std::max(1, static_cast<int>(std::lround(w * s)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * s)));
    if (GLuint t = scaledTarget(sw, sh)) {
        target = t;
        sceneW = sw;
        sceneH = sh;
        width = sw;
        height = sh;
        frameCameras(sw, sh);
    }
}

// Smoothed: drawn into the anti-aliasing framebuffer, then resolved into the target.
void Renderer::Impl::drawSmoothed(const PixelRect& dirty, GLuint target, int sceneW, int sceneH) {
    const GLuint smooth = dirty.empty() ? 0 : aa.begin(sceneW, sceneH);
    glBindFramebuffer(GL_FRAMEBUFFER, smooth ? smooth : target);
    drawScene(dirty);
    if (smooth) aa.finish(target, dirty);
}

// Every camera, within `area` of the bound framebuffer.
void Renderer::Impl::drawScene(const PixelRect& area) {
    if (area.empty()) return;
    const PixelRect wholeScreen{0, 0, width, height};
    glViewport(0, 0, width, height);
    // Where no camera draws (none at all, or viewports that leave a gap) the screen is dark
    // rather than whatever the swapped-in back buffer last held, which would flicker. A first
    // camera that covers the screen and clears it (or draws its sky) leaves no gap.
    bool covered = false;
    if (!cameras.empty()) {
        const Camera& first = *cameras.front().camera;
        covered = cameraFrames.front().rect.area() == wholeScreen.area() &&
                  (first.clearFlags == "color" || first.clearFlags == "sky");
    }
    if (!covered) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < cameras.size(); ++i)
        drawCamera(i, area, sun, lightViewProj, sun.shadows ? &lightFrustum : nullptr, *look);
}

// The state the overlays drawn after the scene expect, with the framebuffer they draw into
// bound: the screen's, or the cache's for a still view.
void Renderer::Impl::leaveForOverlays() {
    glBindFramebuffer(GL_FRAMEBUFFER, framePlan == FrameCache::Plan::Direct ? screenTarget : cache.framebuffer(width, height));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glViewport(0, 0, width, height);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl = {};
}

PixelRect Renderer::redrawnRect() const { return impl_->redrawn; }

bool Renderer::drewSceneInFull() const {
    const RenderStats& st = stats();
    return !st.cachedView && st.pixelsDrawn > 0;
}

void Renderer::redrawAlso(const PixelRect& r) {
    Impl& m = *impl_;
    if (m.framePlan == FrameCache::Plan::Direct || r.empty()) return;
    PixelRect grown = m.redrawn;
    grown.add(r.clippedTo({0, 0, m.width, m.height}));
    if (grown.x0 == m.redrawn.x0 && grown.y0 == m.redrawn.y0 && grown.x1 == m.redrawn.x1 && grown.y1 == m.redrawn.y1)
        return;
    // The whole grown rectangle afresh: drawing part of it twice gives the same pixels.
    const GLuint target = m.cache.framebuffer(m.width, m.height);
    const GLuint smooth = m.aa.begin(m.width, m.height);
    glBindFramebuffer(GL_FRAMEBUFFER, smooth ? smooth : target);
    m.drawScene(grown);
    if (smooth) m.aa.finish(target, grown);
    m.redrawn = grown;
    m.leaveForOverlays();
}

bool Renderer::present(bool evenUnchanged) {
    Impl& m = *impl_;
    if (m.framePlan == FrameCache::Plan::Direct) return true;
    if (!evenUnchanged && m.framePlan == FrameCache::Plan::Partial && m.redrawn.empty() && m.presentedOnce)
        return false;
    m.cache.present(m.screenTarget, m.width, m.height);
    m.presentedOnce = true;
    return true;
}

}  // namespace rp::render
