/*
 * Smooths the edges of a rendered frame, by multisampling or by an FXAA pass over the finished
 * image. choose settles the mode and must run with a GL context current; begin then hands out an
 * offscreen framebuffer for the scene, and finish brings the result to the real target. The
 * targets are kept between frames and rebuilt only when the size or the mode changes. Whatever the
 * context cannot do lowers the mode, from multisampling to FXAA to none, and it stays lowered
 * until choose is called again.
 */
#include "backends/render/antialiasing.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "backends/render/shaders.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A browser's GL_RENDERER is "WebKit WebGL" whatever draws; the rasterizer's own name comes
// only through this extension (where the browser offers it).
EM_JS(int, rampriderUnmaskedSoftwareRenderer, (), {
    try {
        // Without a context or the extension the name stays empty, matches nothing and gives 0,
        // the same answer as for a hardware renderer.
        var ext = GLctx && GLctx.getExtension("WEBGL_debug_renderer_info");
        var name = ext ? String(GLctx.getParameter(ext.UNMASKED_RENDERER_WEBGL)) : "";
        return /SwiftShader|llvmpipe|softpipe|swrast/.test(name) ? 1 : 0;
    } catch (e) {
        // A browser that throws on the query is treated as hardware too, so the check cannot stop
        // the renderer from starting.
        return 0;
    }
});
#endif

namespace rp::render {
namespace {


// FXAA in its light form: where the brightness changes sharply, blend along the edge. The
// four neighbours are read by texel number, unfiltered: on a software rasterizer a filtered
// read costs several plain ones.
const char* const kFxaaFragment = R"(#version 330 core
precision highp float;
in vec2 vUV;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uScene, 0) - 1;
    vec3 m = texelFetch(uScene, at, 0).rgb;
    vec3 nw = texelFetch(uScene, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb;
    vec3 ne = texelFetch(uScene, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb;
    vec3 sw = texelFetch(uScene, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb;
    vec3 se = texelFetch(uScene, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb;
    float lm = luma(m), lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse))), hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUV + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUV + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUV - dir * 0.5).rgb + texture(uScene, vUV + dir * 0.5).rgb);
    float lb = luma(b);
    fragColor = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

}  // namespace

// Needs the GL context still current. The vertex array is deleted here and not in release, because
// it does not depend on the frame size and survives a resize.
Antialiasing::~Antialiasing() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void Antialiasing::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    // Zeroed names make a second release harmless and make begin build anew, since it reuses a
    // framebuffer only when fbo_ is set. The mode and sample count are left alone.
    fbo_ = color_ = depth_ = colorTexture_ = resolveFbo_ = resolveColor_ = 0;
    width_ = height_ = 0;
}

bool Antialiasing::softwareRenderer() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which a std::string must not be built from.
    std::string name = r ? r : "";
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "swrast"})
        if (name.find(soft) != std::string::npos) return true;
#ifdef __EMSCRIPTEN__
    return rampriderUnmaskedSoftwareRenderer() != 0;
#else
    return false;
#endif
}

// A 4 × 4 multisampled framebuffer cleared to a colour, resolved into a single-sample one
// and read back: the path every smoothed frame takes, without touching the screen.
bool Antialiasing::multisampleResolves(int samples) {
    // Errors left by earlier GL calls are drained first, or the glGetError at the end would blame
    // them on this test.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    constexpr int kSide = 4;
    // Index 0 is the multisampled side, index 1 the single-sample side it is resolved into.
    GLuint buffers[2] = {0, 0}, framebuffers[2] = {0, 0};
    glGenRenderbuffers(2, buffers);
    glGenFramebuffers(2, framebuffers);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[i]);
        if (i == 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kSide, kSide);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSide, kSide);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[i]);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    unsigned char px[4] = {0, 0, 0, 0};
    if (complete) {
        // The scissor box limits both clears and blits; one left over from earlier drawing could
        // cut the 4 × 4 area off. It stays disabled on return.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
        glClearColor(0.2f, 0.6f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
        // Source and destination rectangles are equal because a multisampled blit may not scale.
        glBlitFramebuffer(0, 0, kSide, kSide, 0, 0, kSide, kSide, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // The clear colour 0.2, 0.6, 0.8 is 51, 153, 204 in bytes (0.2 × 255 = 51). Two steps either
    // way allow for rounding, while a resolve that writes nothing or garbage fails even when GL
    // reports no error.
    const bool ok = complete && glGetError() == GL_NO_ERROR && std::abs(px[0] - 51) <= 2 &&
                    std::abs(px[1] - 153) <= 2 && std::abs(px[2] - 204) <= 2;
    // The caller's framebuffer is bound again before the deletes, since deleting a bound one would
    // switch the binding to 0.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(2, buffers);
    return ok;
}

void Antialiasing::choose(Mode wanted) {
    // wanted_ keeps what was asked for, while mode_ holds what the context turned out to manage.
    wanted_ = wanted;
    release();
    mode_ = Mode::Off;
    samples_ = 0;
    std::string why;
    if (wanted == Mode::Automatic) {
        const bool software = softwareRenderer();
        // On a software rasterizer every extra sample is paid for by the CPU, so automatic means
        // none there.
        wanted = software ? Mode::Off : Mode::Multisample;
        if (software) why = " (software renderer)";
    }
    if (wanted != Mode::Off) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        if (wanted == Mode::Multisample && most >= 2) {
            // At most four samples: a limit of 8 gives 4, a limit of 2 gives 2. Below 2 there is
            // nothing to average, and FXAA is taken instead.
            const int samples = std::min(4, static_cast<int>(most));
            // A context may advertise samples and still resolve them wrongly, so the path is tried
            // once before any frame depends on it.
            if (multisampleResolves(samples)) {
                mode_ = Mode::Multisample;
                samples_ = samples;
            } else {
                mode_ = Mode::Fxaa;
                why = " (a multisampled resolve failed its check)";
            }
        } else {
            mode_ = Mode::Fxaa;
            if (wanted == Mode::Multisample) why = " (no multisampling in this context)";
        }
    }
    chosen_ = "Renderer: anti-aliasing: ";
    if (mode_ == Mode::Multisample)
        chosen_ += std::to_string(samples_) + "x multisampling, resolved through a single-sample target";
    else
        chosen_ += (mode_ == Mode::Fxaa ? "FXAA" : "off") + why;
    log::line(chosen_);
}

bool Antialiasing::buildFxaa() {
    // One attempt only: a failed build is remembered, so later calls return false without
    // compiling and logging again.
    if (!fxaaTried_) {
        fxaaTried_ = true;
        std::string why;
        std::string v = gl::glslForContext(shaders::kScreenTriangleVertex), f = gl::glslForContext(kFxaaFragment);
        if (!fxaa_.build(v.c_str(), f.c_str(), &why)) {
            error_ = "FXAA shader: " + why;
            log::line(error_);
        } else {
            fxaa_.use();
            // The sampler's unit never changes, so it is set once here; the texel size follows the
            // frame and is set in finish.
            fxaa_.set("uScene", 0);
            glUseProgram(0);
        }
        // A core profile refuses to draw without a vertex array bound, even when the shader reads
        // no attributes.
        glGenVertexArrays(1, &vao_);
    }
    return fxaa_.id() != 0;
}

// Returns the framebuffer to draw the scene into, or 0 when there is no smoothing and the caller
// should draw to its own target. It does not leave the framebuffer bound: the earlier binding is
// restored, and binding the result is up to the caller.
GLuint Antialiasing::begin(int width, int height) {
    if (mode_ == Mode::Off || width <= 0 || height <= 0) return 0;
    if (fbo_ && width == width_ && height == height_) return fbo_;
    release();
    if (mode_ == Mode::Fxaa && !buildFxaa()) {
        mode_ = Mode::Off;
        return 0;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Depth must have the same sample count as colour, or the framebuffer is incomplete.
    if (mode_ == Mode::Multisample)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (mode_ == Mode::Multisample) {
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    } else {
        // FXAA reads the frame back in a shader, so its colour goes to a texture; the multisampled
        // colour is only ever blitted and can be a renderbuffer.
        glGenTextures(1, &colorTexture_);
        glBindTexture(GL_TEXTURE_2D, colorTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, which this texture lacks. Linear filtering
        // also matters to the shader, whose blend along the edge samples between texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (mode_ == Mode::Multisample && complete) {
        // The resolve target has colour only, as depth is not needed once the scene is drawn.
        glGenFramebuffers(1, &resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        // Multisampled targets this context cannot make: FXAA; failing that, none.
        error_ = mode_ == Mode::Multisample ? "multisampled framebuffer incomplete" : "FXAA framebuffer incomplete";
        log::line("Renderer: " + error_ + "; " + (mode_ == Mode::Multisample ? "using FXAA" : "no anti-aliasing"));
        // The next mode is strictly lower, so the call to begin below goes at most one level deep:
        // multisampling retries as FXAA, and a failed FXAA ends at Off with 0.
        Mode next = mode_ == Mode::Multisample ? Mode::Fxaa : Mode::Off;
        release();
        mode_ = next;
        return mode_ == Mode::Off ? 0 : begin(width, height);
    }
    // Recorded only after the framebuffers proved complete, so a failed build never passes for a
    // reusable one.
    width_ = width;
    height_ = height;
    return fbo_;
}

void Antialiasing::finish(GLuint target, const PixelRect& rect) {
    // With nothing to resolve, the target is still bound, so that on every path the caller goes on
    // drawing into it.
    if (!fbo_ || rect.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        return;
    }
    if (mode_ == Mode::Multisample) {
        // Samples to one of the same format and rectangle, then on to the target, whose
        // format a single-sample blit may convert.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(rect.x0, rect.y0, rect.x1, rect.y1, rect.x0, rect.y0, rect.x1, rect.y1, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        // The second blit reads the averaged pixels. Both blits use the same coordinates on each
        // side, so the rectangle keeps its place in the frame.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(rect.x0, rect.y0, rect.x1, rect.y1, rect.x0, rect.y0, rect.x1, rect.y1, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        // The blit left the read and draw bindings on different framebuffers; this sets both to
        // the target.
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // The viewport spans the whole frame and only the scissor narrows the drawing to rect, so
    // texture coordinates still match the scene. A rect with x0 = 100 and x1 = 740 gets a scissor
    // 640 wide.
    glViewport(0, 0, width_, height_);
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    // These tests, blending and culling would drop or mix pixels of the pass. They stay off
    // afterwards, so later drawing has to enable what it needs.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    fxaa_.use();
    // One texel in texture coordinates: a 1280 × 720 frame gives 1/1280 and 1/720.
    fxaa_.set("uTexel", Vec2(1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
}

}  // namespace rp::render
