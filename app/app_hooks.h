#pragma once
// How a run of the game is put together: the platform modules that join the engine, in
// which order, and who paces the frames. The modules are listed once, in frame order with
// the reasons for it, in gameModules() (app_hooks.cpp); app/main.cpp only chooses the options.
//
// The engine calls the modules' hooks in the order they were added, every frame, so the
// list's order is the frame order within each hook (engine/engine.h has the hooks' own
// order). Teardown: destroy the Engine first (its teardown unloads the scenes through the
// modules' hooks and components may still reach their module's objects), then the App,
// which destroys the modules the other way round: the window goes last.
//
// Frames: headless and offscreen runs give every frame AppOptions::frameTime. A windowed run
// asks the module that paces it (the window, a FramePacer) before each frame how long the
// frame is and hands that to Engine::setFrameTime, so the window paces the game.
//
// Input: the app clears the per-frame input state (rp::Input::beginFrame) before any module's
// beginFrame, so the window feeds the frame's events after it and need not clear.
// Quitting: a module that learns the platform wants to close calls rp::Application::Quit().
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/frame_pacer.h"
#include "engine/scene_renderer.h"

namespace rp {
class UIModule;
class WindowModule;
}  // namespace rp

namespace rp::app {

struct AppOptions {
    bool headless = false;   // no window, no sound device, no GPU
    bool offscreen = false;  // headless, but frames are also drawn into an offscreen buffer
    bool fullscreen = false;
    bool frameCap = true;    // windowed: at most 60 frames a second (benchmarks turn it off)
    // Shown the moment the window has a GL context, before anything else is made or loaded:
    // the first scene's backdrop (Engine::sceneBackdrop), so the player sees the game start.
    std::optional<Vec4> backdrop;
    int width = 1280;
    int height = 720;
    double frameTime = 1.0 / 60.0;  // headless and offscreen: the length of every frame
    // When not empty, only the modules named here are made (tests that must not open a
    // sound device); a required one (the window) is still made when wanted.
    std::vector<std::string> onlyModules;
    // True when a window module is created: windowed or offscreen.
    bool wantsWindow() const { return !headless || offscreen; }
};

// One platform module of a run.
struct ModuleSpec {
    std::string name;
    bool needsWindow = false;  // made only when the run has a window (windowed or offscreen)
    bool required = false;     // a run that wants it cannot go on without it (the window)
    // May return nullptr to stay out of this run (e.g. no sound device).
    std::function<std::unique_ptr<EngineModule>(const AppOptions&)> create;
};

// The UI draws over the window's scene, with the window's events and the renderer's textures
// (the "ui" module when a window exists; tests that make their own of both).
void attachUI(UIModule& ui, WindowModule& window);

// The game's 3D renderer, for a window (tests that make their own window take it too).
std::function<std::unique_ptr<SceneRenderer>()> rendererFactory();

// The UI drawn over the window's scene, with the window's events and the renderer's textures
// (tests that make their own window and UI wire them so too).
void attachUI(UIModule& ui, WindowModule& w);

// The game's modules in frame order.
std::vector<ModuleSpec> gameModules();

// Whether this build can open a window (scripts/play asks through --has-window).
bool hasWindow();

// Tells a player who started the game from a desktop icon, and so reads no standard error,
// why it did not start: a message box on the display. Does nothing without a display.
void showStartupProblem(const std::string& message);

// The modules of one run, added to one engine.
class App {
public:
    // Creates the game's modules that apply to the options, in order. Returns nullptr with
    // `why` set when a window is wanted but none could be opened.
    static std::unique_ptr<App> create(Engine& engine, const AppOptions& options, std::string* why);
    // The same with another list of modules (tests).
    static std::unique_ptr<App> create(Engine& engine, const AppOptions& options, const std::vector<ModuleSpec>& modules,
                                       std::string* why);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // One frame, paced by the window in windowed runs; `input` runs in the frame's input phase.
    void runFrame(const std::function<void()>& input = {});

    const AppOptions& options() const { return options_; }
    // Names of the modules made for this run, in creation order ("input", "window", ...).
    const std::vector<std::string>& moduleNames() const { return names_; }

private:
    App(Engine& engine, AppOptions options) : engine_(engine), options_(std::move(options)) {}
    void add(std::string name, std::unique_ptr<EngineModule> m);

    Engine& engine_;
    AppOptions options_;
    FramePacer* pacer_ = nullptr;
    std::vector<std::unique_ptr<EngineModule>> modules_;  // creation order
    std::vector<std::string> names_;
};

}  // namespace rp::app
