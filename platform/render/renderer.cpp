#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/render/draw_list.h"
#include "platform/render/frame_uniforms.h"
#include "platform/render/gl_program.h"
#include "platform/render/gpu_mesh_cache.h"
#include "platform/render/render_settings.h"
#include "platform/render/shaders.h"
#include "platform/render/texture_cache.h"

namespace rp::render {
namespace {

constexpr int kShadowSize = 1024;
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
};

Mat4 localMatrix(const GameObject& o) {
    return glm::translate(Mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
           glm::scale(Mat4(1.0f), o.localScale());
}

// The uniforms of the lit program that change from draw to draw; the rest is in the block.
struct LitProgram {
    GlProgram program;
    bool tried = false;
    bool ok = false;
    GLint model = -1, normalMatrix = -1, uvScale = -1, color = -1, emissive = -1;
};

}  // namespace

struct Renderer::Impl {
    explicit Impl(std::string textureDir) : textures(std::move(textureDir)) {}

    LitProgram lit[shaders::kLitVariants];
    GlProgram shadow, sky;
    GLint shadowMVP = -1;
    struct {
        GLint inverseViewProj = -1, top = -1, horizon = -1, ground = -1, toSun = -1, sunColor = -1, sunOn = -1;
    } skyLoc;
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
    std::vector<const DrawItem*> opaque, seeThrough;
    const Camera* mainCam = nullptr;
    const Light* light = nullptr;

    // GL state as last set in this frame, so that nothing is set twice in a row.
    struct State {
        const LitProgram* program = nullptr;
        GLuint vao = 0;
        GLuint texture = 0;
        GLenum frontFace = 0;
        const DrawItem* material = nullptr;
    } gl;

    bool init();
    void release();
    LitProgram* litProgram(unsigned variant);
    void collect(Engine& engine, Sun& sun);
    void visit(GameObject& o, const Mat4* parentWorld);
    Mat4 shadowPass(const Camera& cam, const Sun& sun, float shadowDistance, float aspect, Frustum& lightFrustum);
    void drawCamera(const CameraView& view, int width, int height, const Sun& sun, const Mat4& lightViewProj,
                    const Frustum* lightFrustum, const RenderSettings& look);
    void drawLit(const DrawItem& d);
    void bindVao(GLuint vao) {
        if (gl.vao != vao) glBindVertexArray(gl.vao = vao);
    }
};

bool Renderer::Impl::init() {
    std::string why;
    // Every lit variant is a subset of the fullest one: if that builds, they all do. The
    // others are built when a draw first needs them.
    if (!litProgram(shaders::kLitVariants - 1) ||
        !shadow.build(shaders::kShadowVertex, shaders::kShadowFragment, &why) ||
        !sky.build(shaders::kSkyVertex, shaders::kSkyFragment, &why)) {
        if (error.empty()) error = why;
        return false;
    }
    shadowMVP = shadow.location("uLightMVP");
    skyLoc.inverseViewProj = sky.location("uInverseViewProj");
    skyLoc.top = sky.location("uTop");
    skyLoc.horizon = sky.location("uHorizon");
    skyLoc.ground = sky.location("uGround");
    skyLoc.toSun = sky.location("uToSun");
    skyLoc.sunColor = sky.location("uSunColor");
    skyLoc.sunOn = sky.location("uSunOn");

    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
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
    return true;
}

void Renderer::Impl::release() {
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
            p.color = p.program.location("uColor");
            p.emissive = p.program.location("uEmissive");
            p.program.use();
            p.program.set("uTexture", 0);
            p.program.set("uShadowMap", 1);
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
            if (!light && l->type == "directional") light = l;
        } else if (auto* look = componentAs<MeshRenderer>(comp)) {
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
        }
    }
    for (const auto& ch : o.children()) visit(*ch, &world);
}

void Renderer::Impl::collect(Engine& engine, Sun& sun) {
    draws.clear();
    cameras.clear();
    mainCam = nullptr;
    light = nullptr;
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
}

// Renders the shadow casters into the shadow map, fitted around the part of `cam`'s view
// within `shadowDistance`, and returns the matrix that looks them up.
Mat4 Renderer::Impl::shadowPass(const Camera& cam, const Sun& sun, float shadowDistance, float aspect,
                                Frustum& lightFrustum) {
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
    Vec2 texels = Vec2(origin) * (kShadowSize * 0.5f);
    Vec2 snapped = glm::round(texels);
    proj[3][0] += (snapped.x - texels.x) / (kShadowSize * 0.5f);
    proj[3][1] += (snapped.y - texels.y) / (kShadowSize * 0.5f);
    vp = proj * view;
    lightFrustum = Frustum(vp);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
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
    for (const DrawItem& d : draws) {
        if (!d.castsShadow || !lightFrustum.sees(d.centre, d.radius)) continue;
        const auto& gpu = meshes.get(*d.mesh, frame);
        glUniformMatrix4fv(shadowMVP, 1, GL_FALSE, glm::value_ptr(vp * d.model));
        bindVao(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return vp;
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
    if (!gl.material || !sameMaterial(*gl.material, d)) {
        const MeshRenderer& look = *d.look;
        Vec3 c = toLinear(rgb(look.color));
        glUniform4f(p->color, c.r, c.g, c.b, look.color.a);
        glUniform1f(p->emissive, glm::clamp(look.emissive, 0.0f, 1.0f));
        if (d.variant & shaders::kLitTexture) {
            glUniform2f(p->uvScale, look.textureScale.x, look.textureScale.y);
            GLuint tex = textures.get(look.texture.name);
            if (gl.texture != tex) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, gl.texture = tex);
            }
        }
        gl.material = &d;
        ++stats.materialChanges;
    }
    bindVao(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
}

void Renderer::Impl::drawCamera(const CameraView& view, int width, int height, const Sun& sun,
                                const Mat4& lightViewProj, const Frustum* lightFrustum, const RenderSettings& look) {
    const Camera& cam = *view.camera;
    Vec4 r = glm::clamp(cam.viewport, Vec4(0.0f), Vec4(1.0f));
    int x = static_cast<int>(std::lround(r.x * width)), y = static_cast<int>(std::lround(r.y * height));
    int w = std::min(static_cast<int>(std::lround(r.z * width)), width - x);
    int h = std::min(static_cast<int>(std::lround(r.w * height)), height - y);
    if (w <= 0 || h <= 0) return;
    ++stats.cameras;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (cam.clearFlags == "color") {
        Vec4 c = cam.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags == "depth" || cam.clearFlags == "sky") {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    float aspect = static_cast<float>(w) / static_cast<float>(h);
    Mat4 viewM = cam.viewMatrix();
    Mat4 proj = cam.projectionMatrix(aspect);
    Mat4 vp = proj * viewM;
    Frustum frustum(vp);
    Vec3 eye = cam.go().position();

    FrameUniforms& u = frameValues;
    u.viewProj = vp;
    u.lightViewProj = lightViewProj;
    u.cameraPos = Vec4(eye, 1.0f);
    u.toSun = Vec4(sun.toSun, 0.0f);
    u.sunColor = Vec4(sun.on ? sun.color : Vec3(0.0f), 0.0f);
    float amb = std::max(look.ambientIntensity, 0.0f);
    u.ambientSky = Vec4(toLinear(rgb(look.ambientSkyColor)) * amb, 0.0f);
    u.ambientGround = Vec4(toLinear(rgb(look.ambientGroundColor)) * amb, 0.0f);
    u.fogColor = Vec4(toLinear(rgb(look.fogColor)), 0.0f);
    u.fogRange = Vec4(look.fogStart, 1.0f / std::max(look.fogEnd - look.fogStart, 0.001f), 0.0f, 0.0f);
    u.shadowParams = Vec4(1.0f / kShadowSize, sun.shadows ? sun.shadowStrength : 0.0f,
                          sun.shadows ? std::max(look.shadowDistance, 1.0f) * 0.0012f : 0.0f, 0.0f);
    frameBlock.upload(u);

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

    // Each draw takes the variant its pixels need. Beyond the shadow map the shadow taps
    // would all read "lit", and short of the fog's start the fog would add nothing: such a
    // draw takes the variant without them and looks the same, for less work per pixel.
    opaque.clear();
    seeThrough.clear();
    for (DrawItem& d : draws) {
        if (!frustum.sees(d.centre, d.radius)) {
            ++stats.culled;
            continue;
        }
        float dist = glm::length(d.centre - eye);
        unsigned v = 0;
        if (!d.look->texture.name.empty()) v |= shaders::kLitTexture;
        if (sun.shadows && d.look->receiveShadows && lightFrustum && lightFrustum->sees(d.centre, d.radius))
            v |= shaders::kLitShadows;
        if (look.fog && dist + d.radius > look.fogStart) v |= shaders::kLitFog;
        d.variant = v;
        if (d.seeThrough) {
            d.sortDepth = dist;
            seeThrough.push_back(&d);
        } else {
            // By the far side of the bounds: a wide ground plane, whose centre may be near,
            // comes after what stands on it.
            d.sortDepth = dist + d.radius;
            opaque.push_back(&d);
        }
    }
    sortOpaque(opaque);
    for (const DrawItem* d : opaque) drawLit(*d);

    if (cam.clearFlags == "sky") {
        Mat4 rotOnly = viewM;
        rotOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        sky.use();
        gl.program = nullptr;
        glUniformMatrix4fv(skyLoc.inverseViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(proj * rotOnly)));
        Vec3 top = rgb(look.skyTopColor), horizon = rgb(look.skyHorizonColor), ground = rgb(look.skyGroundColor);
        glUniform3f(skyLoc.top, top.r, top.g, top.b);
        glUniform3f(skyLoc.horizon, horizon.r, horizon.g, horizon.b);
        glUniform3f(skyLoc.ground, ground.r, ground.g, ground.b);
        glUniform3f(skyLoc.toSun, sun.toSun.x, sun.toSun.y, sun.toSun.z);
        Vec3 sc = glm::min(sun.color, Vec3(1.0f));
        glUniform3f(skyLoc.sunColor, sc.r, sc.g, sc.b);
        glUniform1f(skyLoc.sunOn, sun.on ? 1.0f : 0.0f);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        bindVao(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    if (!seeThrough.empty()) {
        sortBackToFront(seeThrough);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const DrawItem* d : seeThrough) drawLit(*d);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

Renderer::Renderer(std::string textureDir) : impl_(std::make_unique<Impl>(std::move(textureDir))) {
    impl_->ok = impl_->init();
}

Renderer::~Renderer() { impl_->release(); }

bool Renderer::ok() const { return impl_->ok; }
const std::string& Renderer::error() const { return impl_->error; }
const RenderStats& Renderer::stats() const { return impl_->stats; }
const GpuMeshCache& Renderer::meshCache() const { return impl_->meshes; }

void Renderer::renderScene(Engine& engine, int width, int height) {
    Impl& m = *impl_;
    m.stats = {};
    if (!m.ok || width <= 0 || height <= 0) return;
    ++m.frame;
    m.gl = {};
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);

    Sun sun;
    m.collect(engine, sun);
    const RenderSettings& look = RenderSettings::current();

    Mat4 lightViewProj(1.0f);
    Frustum lightFrustum(lightViewProj);
    bool shadowed = false;
    if (sun.shadows && !m.cameras.empty()) {
        const CameraView& fitTo = m.cameras.back();  // the main camera when there is one
        Vec4 r = fitTo.camera->viewport;
        float aspect = (r.w * height) > 0.0f ? (r.z * width) / (r.w * height) : 1.0f;
        lightViewProj = m.shadowPass(*fitTo.camera, sun, look.shadowDistance, aspect, lightFrustum);
        shadowed = true;
    } else {
        sun.shadows = false;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    // Where no camera draws (none at all, or viewports that leave a gap) the screen is dark
    // rather than whatever the swapped-in back buffer last held, which would flicker. A first
    // camera that covers the screen and clears it (or draws its sky) leaves no gap.
    bool covered = false;
    if (!m.cameras.empty()) {
        const Camera& first = *m.cameras.front().camera;
        Vec4 r = glm::clamp(first.viewport, Vec4(0.0f), Vec4(1.0f));
        covered = r == Vec4(0.0f, 0.0f, 1.0f, 1.0f) && (first.clearFlags == "color" || first.clearFlags == "sky");
    }
    if (!covered) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraView& v : m.cameras)
        m.drawCamera(v, width, height, sun, lightViewProj, shadowed ? &lightFrustum : nullptr, look);

    // Leave the state the overlays drawn after us expect.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glViewport(0, 0, width, height);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    m.meshes.evictOlderThan(m.frame, kEvictAfterFrames);
}

}  // namespace rp::render
