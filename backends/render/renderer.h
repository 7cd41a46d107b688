#pragma once
// The 3D renderer (platform-internal). Each frame it draws every active camera of the loaded
// scenes into the bound framebuffer: the sun's shadow map first, then per camera its clear,
// the opaque meshes (draw_list.h has their order), the sky behind them and the see-through
// meshes back to front. What a camera's draws share goes up once per camera in one uniform
// block (frame_uniforms.h); each draw takes the shader variant its pixels need (shaders.h).
// It needs a current OpenGL 3.3 core (or ES 3.0) context for its whole life.
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/scene_renderer.h"
#include "backends/render/frame_cache.h"

namespace rp::render {

class GpuMeshCache;

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;      // meshes drawn for the cameras
    int shadowCasters = 0;  // meshes drawn into the shadow map
    int culled = 0;         // meshes outside a camera's view
    int programChanges = 0;   // lit program switches
    int materialChanges = 0;  // material uniforms (and texture) sent
    int shadowReceivers = 0;  // draws that look up the shadow map (a caster can reach them)
    int particlesDrawn = 0;   // effect particles drawn, over every camera
    bool cachedView = false;  // a still view, kept in the frame cache (frame_cache.h)
    long pixelsDrawn = 0;     // pixels of the cameras' rectangles drawn this frame
    long shadowTexelsDrawn = 0;
};

class Renderer : public SceneRenderer {
public:
    // `textureDir`: where textures/NAME.png files live (see texture_cache.h).
    explicit Renderer(std::string textureDir = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the shaders did not build (error() says why); nothing is drawn then.
    bool ok() const override;
    const std::string& error() const override;

    // Draws the loaded scenes of `engine` into a `width` × `height` framebuffer (the one
    // bound). A still view is drawn into the frame cache instead (frame_cache.h), which then
    // stays bound for the overlays, and only where it changed; present() puts it on screen.
    void renderScene(Engine& engine, int width, int height) override;
    // The part of the frame drawn afresh (pixels, y up): all of it unless the view is still.
    // Overlays draw there, and only there, over the scene.
    PixelRect redrawnRect() const override;
    bool drewSceneInFull() const override;
    // An overlay that changed at `r` since the last frame: the scene there is drawn again,
    // so that the overlay can be drawn over it afresh. redrawnRect() grows to take it in.
    void redrawAlso(const PixelRect& r) override;
    // After the overlays: copies a still view's picture to the framebuffer renderScene found
    // bound. False (and no copy) when nothing changed since the last frame put on screen,
    // so that the window may leave the screen as it is, unless `evenUnchanged`.
    bool present(bool evenUnchanged = false) override;
    const RenderStats& stats() const;
    const GpuMeshCache& meshCache() const;
    // The GL texture a scene or a widget names (texture_cache.h), made on first use.
    unsigned texture(const std::string& name) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rp::render
