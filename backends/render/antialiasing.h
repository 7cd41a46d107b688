#pragma once
// Smooth edges for the 3D scene (platform-internal: GL inside). The scene is drawn into a
// framebuffer of this class's own and then put into the real target: with multisampling
// where the context has it (four samples a pixel), else through FXAA (a pass over the picture
// that blurs along the edges it finds). The widgets drawn after the scene go straight to the
// target, as before.
//
// The samples are resolved into a single-sample RGBA8 framebuffer of the same size first and
// copied to the target from there. OpenGL ES and WebGL2 resolve only into a buffer of the
// very format and rectangle of the samples, and the screen's format is the browser's or the
// driver's choice (a page without alpha is RGB8): a blit straight to it fails and leaves the
// view black. At start-up a small resolve is tried and read back; where it fails, FXAA.
//
// By default (Mode::Automatic) a software rasterizer (Mesa's llvmpipe or softpipe,
// SwiftShader) gets neither: on one, four samples a pixel cost more than twice the frame and
// FXAA's pass about two fifths of it, which a ridden level cannot spare. A GPU multisamples.
#include <string>

#include "backends/gl.h"
#include "backends/render/frame_cache.h"
#include "backends/render/gl_program.h"

namespace rp::render {

class Antialiasing {
public:
    enum class Mode { Off, Multisample, Fxaa, Automatic };
    Antialiasing() = default;
    ~Antialiasing();
    Antialiasing(const Antialiasing&) = delete;
    Antialiasing& operator=(const Antialiasing&) = delete;

    // Multisample: four samples a pixel if the context offers them, FXAA otherwise; Fxaa
    // asks for FXAA even where multisampling exists; Off for neither; Automatic as above.
    // Needs the context current. Logs one line naming what was chosen.
    void choose(Mode wanted);
    // The line choose() logged, e.g. "Renderer: anti-aliasing: 4x multisampling, resolved
    // through a single-sample target".
    const std::string& chosen() const { return chosen_; }
    // Whether the context draws in software (its GL_RENDERER names a software rasterizer).
    static bool softwareRenderer();
    Mode mode() const { return mode_; }
    int samples() const { return samples_; }

    // Where the scene is drawn this frame: this class's framebuffer at `width` × `height`, or
    // 0 when anti-aliasing is off or its framebuffer cannot be made (draw to the target then).
    GLuint begin(int width, int height);
    // Puts what was drawn in `rect` into `target` (bound afterwards), smoothed.
    void finish(GLuint target, const PixelRect& rect);
    const std::string& error() const { return error_; }

private:
    void release();
    bool buildFxaa();
    static bool multisampleResolves(int samples);
    Mode wanted_ = Mode::Multisample;
    Mode mode_ = Mode::Off;
    int samples_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0, colorTexture_ = 0, vao_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    int width_ = 0, height_ = 0;
    GlProgram fxaa_;
    bool fxaaTried_ = false;
    std::string error_;
    std::string chosen_;
};

}  // namespace rp::render
