#pragma once
// The SDL window, its OpenGL context and the frame clock (platform-internal: SDL inside;
// game code never includes this).
//
// The contract with the modules made after it (gameModules() in app_hooks.cpp lists them in order):
//   - One window at a time: WindowModule::current(). window() and glContext() are valid for
//     the module's whole life; the context is current on the main thread from construction on.
//     An OpenGL 3.3 core context; shaders keep to what OpenGL ES 3.0 also has.
//   - Events: every SDL_Event of the frame goes to every listener (addEventListener), in
//     beginFrame, after the window has taken what it needs (quit, minimise, keys, gamepads,
//     mouse motion for the "Mouse X"/"Mouse Y" axes). Pointer clicks and touches are not
//     interpreted here: the UI module reads them from the events.
//   - Drawing order: render() draws the 3D scene of the loaded scenes into the default
//     framebuffer; modules added after the window draw their overlay (widgets, the
//     immediate-mode GUI) in their own render(), over it. The window's render() leaves depth
//     test, culling, blending and scissor off, no program and no vertex array bound.
//   - endFrame() takes a pending screenshot (of everything drawn this frame, overlays
//     included), then presents the frame. Nothing may draw after it in the frame. A still
//     view is drawn into the renderer's frame cache instead of the default framebuffer, and
//     overlays draw only within Renderer::redrawnRect() (see renderer.h); endFrame copies
//     the cache to the screen, and when nothing changed at all leaves the screen as it is.
//   - While the window is minimised (or the app sent to the background) no frames advance:
//     measureFrame waits, with the mixer's sounds paused (the game's listener volume is left
//     alone), until the window comes back.
//   - Offscreen (offscreen = true): the same, drawn into an offscreen buffer by SDL's
//     offscreen driver (EGL); no display, no focus, no frame cap.
// It also serves as the screen and device backend (device.h) while it lives, and the
// automation's "screenshot FILE" command goes through it.
#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/frame_pacer.h"
#include "engine/math.h"
#include "engine/scene_renderer.h"

namespace rp {

class WindowModule : public EngineModule, public FramePacer {
public:
    // Makes the 3D renderer on the window's context, once it is current (the app's choice).
    using RendererFactory = std::function<std::unique_ptr<SceneRenderer>()>;
    // `backdrop`: a colour shown at once, as soon as there is a context to clear with.
    // Without `makeRenderer` the window draws no 3D scene, only what the overlays draw.
    WindowModule(int width, int height, bool fullscreen, bool offscreen, std::optional<Vec4> backdrop = {},
                 const RendererFactory& makeRenderer = {});
    ~WindowModule() override;
    WindowModule(const WindowModule&) = delete;
    WindowModule& operator=(const WindowModule&) = delete;

    static WindowModule* current();

    // False when no window or context could be made; error() says why. Nothing else works then.
    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    SDL_Window* window() const { return window_; }
    SDL_GLContext glContext() const { return context_; }
    bool offscreen() const { return offscreen_; }
    // The framebuffer in pixels (larger than the window's size on high-density screens).
    int drawableWidth() const;
    int drawableHeight() const;

    using EventListener = std::function<void(const SDL_Event&)>;
    int addEventListener(EventListener fn);
    void removeEventListener(int id);

    // Full screen at the display's size (SDL's desktop full screen). The window also covers the
    // display by its own size and place, so that a display without a window manager, which
    // ignores the request, shows the whole frame too; leaving puts back the window as it was.
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }

    // The window's size on opening: the size asked for when it fits the usable area, else the
    // largest 16:9 size that does (never below the smallest window). Sizes in window points.
    struct Size {
        int w = 0, h = 0;
        bool operator==(const Size&) const = default;
    };
    static Size fitWindow(Size want, Size usable);
    static constexpr Size kSmallestWindow{480, 270};
    // Settings keys under which a window remembers its size and full-screen state between runs.
    static constexpr const char* kWidthKey = "window.width";
    static constexpr const char* kHeightKey = "window.height";
    static constexpr const char* kFullscreenKey = "window.fullscreen";
    bool minimised() const { return minimised_; }
    void setFrameRateCap(int framesPerSecond) { maxFps_ = framesPerSecond; }  // 0: none

    // The next endFrame writes the frame to `path` as a PNG; lastScreenshot() tells how it went.
    void requestScreenshot(std::string path);
    struct ScreenshotResult {
        bool done = false;
        bool ok = false;
        std::string error;
    };
    const ScreenshotResult& lastScreenshot() const { return shot_; }
    // Reads the frame drawn so far and writes it as a PNG now.
    bool writeScreenshot(const std::string& path, std::string* error);

    SceneRenderer* renderer() const { return renderer_.get(); }

    // FramePacer and EngineModule.
    double measureFrame() override;
    void beginFrame() override;
    void render() override;
    void endFrame() override;

    // One event as if it came from SDL (tests, and beginFrame for each polled event).
    void handleEvent(const SDL_Event& e);

private:
    class Device;
    // The steps of opening, in order; a false return leaves error() saying why.
    void choosePacing();
    bool startSdl();
    void askForGlContext();
    SDL_Rect placeWindow(int width, int height);
    bool openWindow(const SDL_Rect& place);
    void fitFrameInUsableArea();
    bool makeContext();
    void showBackdrop(const Vec4& backdrop);
    bool makeSceneRenderer(const RendererFactory& makeRenderer);
    void setMinimised(bool on);
    void releaseKeys();
    void publishInput();
    void rememberSize();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string error_;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    SDL_Rect windowed_{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};  // the window off full screen
    bool minimised_ = false;
    bool sdlStarted_ = false;
    int maxFps_ = 60;
    double fixedFrameTime_ = 0.0;  // the page's frame-time=S (browser builds); 0: measured
    std::unique_ptr<SceneRenderer> renderer_;
    std::unique_ptr<Device> device_;
    std::vector<std::pair<int, EventListener>> listeners_;
    int nextListener_ = 1;
    std::vector<std::string> heldKeys_;  // key names held on the keyboard, released on focus loss
    float mouseDx_ = 0.0f, mouseDy_ = 0.0f;
    std::vector<SDL_GameController*> pads_;
    std::string pendingShot_;
    ScreenshotResult shot_;
    bool mustPresent_ = false;  // the OS needs the picture again (uncovered, resized)
    Uint64 lastMeasure_ = 0;
    Uint64 frameStart_ = 0;      // when this frame's work began (after the cap's wait)
    double frameInterval_ = 0.0;  // browser: between the last two animation frames
    void reportFrameTime();
    Uint64 pausedTicks_ = 0;
};

// A message box on the display for a player who reads no standard error (started from a
// desktop icon); nothing without a display.
void showStartupMessageBox(const std::string& message);

}  // namespace rp
