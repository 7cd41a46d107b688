#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/render/gl_program.h"
#include "platform/render/gpu_mesh_cache.h"
#include "platform/render/render_settings.h"
#include "platform/render/shaders.h"
#include "platform/render/texture_cache.h"

namespace rp::render {
namespace {

constexpr int kShadowSize = 1024;
constexpr long kEvictAfterFrames = 300;

struct Draw {
    const Mesh* mesh;
    const MeshRenderer* look;
    Mat4 model;
    glm::mat3 normalMatrix;
    bool mirrored;
    Vec3 centre;  // bounding sphere in world space
    float radius;
};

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

// The six planes of a view-projection's frustum (OpenGL clip conventions).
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
    }
    bool sees(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r * glm::length(Vec3(p))) return false;
        return true;
    }
};

}  // namespace

struct Renderer::Impl {
    explicit Impl(std::string textureDir) : textures(std::move(textureDir)) {}

    GlProgram lit, shadow, sky;
    GpuMeshCache meshes;
    TextureCache textures;
    GLuint shadowTex = 0, shadowFbo = 0, emptyVao = 0;
    bool ok = false;
    std::string error;
    RenderStats stats;
    long frame = 0;
    std::vector<Draw> draws;
    std::vector<CameraView> cameras;

    void init();
    void release();
    void collect(Engine& engine, Sun& sun);
    Mat4 shadowPass(const Camera& cam, const Sun& sun, float shadowDistance, float aspect);
    void drawCamera(const CameraView& view, int width, int height, const Sun& sun, const Mat4& lightViewProj,
                    const RenderSettings& look);
    void drawMesh(const Draw& d);
};

void Renderer::Impl::init() {
    std::string why;
    if (!lit.build(shaders::kLitVertex, shaders::kLitFragment, &why) ||
        !shadow.build(shaders::kShadowVertex, shaders::kShadowFragment, &why) ||
        !sky.build(shaders::kSkyVertex, shaders::kSkyFragment, &why)) {
        error = why;
        return;
    }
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
        return;
    }
    // Core profiles draw nothing without a vertex array bound, even with no attributes.
    glGenVertexArrays(1, &emptyVao);

    lit.use();
    lit.set("uTexture", 0);
    lit.set("uShadowMap", 1);
    glUseProgram(0);
    ok = true;
}

void Renderer::Impl::release() {
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
}

void Renderer::Impl::collect(Engine& engine, Sun& sun) {
    draws.clear();
    cameras.clear();
    Camera* mainCam = Camera::main();
    const Light* light = nullptr;
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.destroyed()) return;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                cameras.push_back({cam, cam == mainCam});
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
                if (!light && l->type == "directional") light = l;
            } else if (auto* look = dynamic_cast<MeshRenderer*>(c.get())) {
                auto* filter = o.GetComponent<MeshFilter>();
                const Mesh* mesh = filter ? filter->current() : nullptr;
                if (!mesh || mesh->indices.empty()) continue;
                Draw d{mesh, look, o.localToWorld(), {}, false, {}, 0.0f};
                glm::mat3 m3(d.model);
                d.normalMatrix = glm::transpose(glm::inverse(m3));
                d.mirrored = glm::determinant(m3) < 0.0f;
                d.centre = Vec3(d.model * Vec4(mesh->bounds.center(), 1.0f));
                float scale = std::max({glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2])});
                d.radius = glm::length(mesh->bounds.size()) * 0.5f * scale;
                draws.push_back(d);
            }
        }
    });
    // The main camera last, on top; the others by depth, ties in hierarchy order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const CameraView& a, const CameraView& b) {
        if (a.isMain != b.isMain) return !a.isMain;
        return a.camera->depth < b.camera->depth;
    });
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
Mat4 Renderer::Impl::shadowPass(const Camera& cam, const Sun& sun, float shadowDistance, float aspect) {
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
    Frustum lightFrustum(vp);
    for (const Draw& d : draws) {
        if (!d.look->castShadows || d.look->color.a < 0.999f) continue;
        if (!lightFrustum.sees(d.centre, d.radius)) continue;
        const auto& gpu = meshes.get(*d.mesh, frame);
        shadow.set("uLightMVP", vp * d.model);
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowCasters;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return vp;
}

void Renderer::Impl::drawMesh(const Draw& d) {
    const auto& gpu = meshes.get(*d.mesh, frame);
    // A mirroring scale turns the winding over; front faces are clockwise on screen because
    // the view mirrors z (see Camera::viewMatrix).
    glFrontFace(d.mirrored ? GL_CCW : GL_CW);
    lit.set("uModel", d.model);
    lit.set("uNormalMatrix", d.normalMatrix);
    lit.set("uUVScale", d.look->textureScale);
    lit.set("uColor", d.look->color);
    lit.set("uEmissive", d.look->emissive);
    lit.set("uShadowOn", d.look->receiveShadows ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures.get(d.look->texture.name));
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
}

void Renderer::Impl::drawCamera(const CameraView& view, int width, int height, const Sun& sun,
                                const Mat4& lightViewProj, const RenderSettings& look) {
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

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    lit.use();
    lit.set("uViewProj", vp);
    lit.set("uLightViewProj", lightViewProj);
    lit.set("uNormalOffset", sun.shadows ? std::max(look.shadowDistance, 1.0f) * 0.0012f : 0.0f);
    lit.set("uShadowTexel", Vec2(1.0f / kShadowSize));
    lit.set("uShadowStrength", sun.shadows ? sun.shadowStrength : 0.0f);
    lit.set("uToSun", sun.toSun);
    lit.set("uSunColor", sun.on ? sun.color : Vec3(0.0f));
    float amb = std::max(look.ambientIntensity, 0.0f);
    lit.set("uAmbientSky", glm::pow(rgb(look.ambientSkyColor), Vec3(2.2f)) * amb);
    lit.set("uAmbientGround", glm::pow(rgb(look.ambientGroundColor), Vec3(2.2f)) * amb);
    lit.set("uCameraPos", eye);
    lit.set("uFogColor", rgb(look.fogColor));
    lit.set("uFogRange", Vec2(look.fogStart, look.fogEnd));
    lit.set("uFogOn", look.fog ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex);

    std::vector<const Draw*> seeThrough;
    for (const Draw& d : draws) {
        if (!frustum.sees(d.centre, d.radius)) {
            ++stats.culled;
            continue;
        }
        if (d.look->color.a < 0.999f) seeThrough.push_back(&d);
        else drawMesh(d);
    }

    if (cam.clearFlags == "sky") {
        Mat4 rotOnly = viewM;
        rotOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        sky.use();
        sky.set("uInverseViewProj", glm::inverse(proj * rotOnly));
        sky.set("uTop", rgb(look.skyTopColor));
        sky.set("uHorizon", rgb(look.skyHorizonColor));
        sky.set("uGround", rgb(look.skyGroundColor));
        sky.set("uToSun", sun.toSun);
        sky.set("uSunColor", glm::min(sun.color, Vec3(1.0f)));
        sky.set("uSunOn", sun.on ? 1.0f : 0.0f);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        lit.use();
    }

    if (!seeThrough.empty()) {
        std::sort(seeThrough.begin(), seeThrough.end(), [&](const Draw* a, const Draw* b) {
            return glm::dot(a->centre - eye, a->centre - eye) > glm::dot(b->centre - eye, b->centre - eye);
        });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Draw* d : seeThrough) drawMesh(*d);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

Renderer::Renderer(std::string textureDir) : impl_(std::make_unique<Impl>(std::move(textureDir))) { impl_->init(); }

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
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);

    Sun sun;
    m.collect(engine, sun);
    const RenderSettings& look = RenderSettings::current();

    Mat4 lightViewProj(1.0f);
    if (sun.shadows && !m.cameras.empty()) {
        const CameraView& fitTo = m.cameras.back();  // the main camera when there is one
        Vec4 r = fitTo.camera->viewport;
        float aspect = (r.w * height) > 0.0f ? (r.z * width) / (r.w * height) : 1.0f;
        lightViewProj = m.shadowPass(*fitTo.camera, sun, look.shadowDistance, aspect);
    } else {
        sun.shadows = false;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    // Where no camera draws (none at all, or viewports that leave a gap) the screen is dark
    // rather than whatever the swapped-in back buffer last held, which would flicker.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const CameraView& v : m.cameras) m.drawCamera(v, width, height, sun, lightViewProj, look);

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
