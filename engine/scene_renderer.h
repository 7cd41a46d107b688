#pragma once
// What draws the loaded scenes into a window's frame, as the window and the overlays see it
// (the GL renderer implements it; the app hands the window one made on the window's context).
// A still view is kept from frame to frame: only a part of the frame is drawn afresh, and
// overlays draw there and only there.
#include <algorithm>
#include <string>

namespace rp {

class Engine;

// A rectangle of pixels, [x0, x1) × [y0, y1), OpenGL's y (bottom up).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const PixelRect& r) {
        if (r.empty()) return;
        if (empty()) {
            *this = r;
            return;
        }
        x0 = std::min(x0, r.x0);
        y0 = std::min(y0, r.y0);
        x1 = std::max(x1, r.x1);
        y1 = std::max(y1, r.y1);
    }
    PixelRect clippedTo(const PixelRect& r) const {
        PixelRect c{std::max(x0, r.x0), std::max(y0, r.y0), std::min(x1, r.x1), std::min(y1, r.y1)};
        return c.empty() ? PixelRect{} : c;
    }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
};

class SceneRenderer {
public:
    virtual ~SceneRenderer() = default;
    // False when it cannot draw (error() says why).
    virtual bool ok() const = 0;
    virtual const std::string& error() const = 0;
    // Draws the loaded scenes of `engine` into a `width` × `height` framebuffer (the one bound).
    virtual void renderScene(Engine& engine, int width, int height) = 0;
    // The part of the frame drawn afresh this frame (all of it unless the view is still).
    virtual PixelRect redrawnRect() const = 0;
    // An overlay changed at `r` since the last frame: the scene there is drawn again too.
    virtual void redrawAlso(const PixelRect& r) = 0;
    // After the overlays: puts the frame on screen; false when nothing changed since the
    // last frame put there (the screen may stay as it is), unless `evenUnchanged`.
    virtual bool present(bool evenUnchanged = false) = 0;
    // The texture id a scene or a widget names, made on first use; 0 when unknown.
    virtual unsigned texture(const std::string& name) = 0;
    // Whether the last renderScene drew the whole 3D scene afresh, rather than a still view's
    // changes or nothing: the frames the automatic render scale (graphics.h) goes by.
    virtual bool drewWholeScene() const { return false; }
};

}  // namespace rp
