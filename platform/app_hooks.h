#pragma once
// How a run of the game is put together: which platform modules join the engine, in which
// order, and who paces the frames. Platform areas register themselves here from static
// initialisers in their own .cpp files; app/main.cpp only chooses the options.
//
//     // platform/window.cpp
//     static const bool windowRegistered = rp::app::registerWindowFactory(
//         [](const rp::app::AppOptions& o) { return std::make_unique<SdlWindow>(o); });
//
//     // platform/ui_module.cpp
//     static const bool uiRegistered = rp::app::registerModule(
//         {"ui", rp::app::order::UI, false, [](const rp::app::AppOptions& o) {
//              return std::make_unique<UiModule>(o); }});
//
// Creation order is fixed: the app's own input step, then the window (windowed and offscreen
// runs only), then the registered modules by ascending order number (ties by name, because
// static initialisers of different files run in no defined order). Each module is added to
// the engine as it is made, so the engine calls their hooks in that order every frame.
// Teardown: destroy the Engine first (its teardown unloads the scenes through the modules'
// hooks and components may still reach their module's objects), then the App, which destroys
// the modules the other way round: the window goes last.
//
// Frames: headless and offscreen runs give every frame AppOptions::frameTime. A windowed run
// asks the window before each frame how long the frame is (WindowModule::measureFrame) and
// hands that to Engine::setFrameTime, so the window paces the game.
//
// Input: the app clears the per-frame input state (rp::Input::beginFrame) before any module's
// beginFrame, so the window module feeds the frame's events after it and need not clear.
// Quitting: a module that learns the platform wants to close calls rp::Application::Quit().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace rp::app {

struct AppOptions {
    bool headless = false;   // no window, no sound device, no GPU
    bool offscreen = false;  // headless, but frames are also drawn into an offscreen buffer
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    double frameTime = 1.0 / 60.0;  // headless and offscreen: the length of every frame
    // When not empty, only the registered modules named here are made (tests that must not
    // open a sound device); the window is still made when wanted.
    std::vector<std::string> onlyModules;
    // True when a window module is created: windowed or offscreen.
    bool wantsWindow() const { return !headless || offscreen; }
};

// The OS window with its GL context (or the offscreen buffer) and the frame clock.
class WindowModule : public EngineModule {
public:
    // Windowed runs only, once before each frame: waits as long as the frame-rate cap asks
    // (swap intervals are not honoured everywhere) and returns the seconds of real time the
    // coming frame stands for, i.e. the time since the previous call. Keep it within sane
    // bounds (a stall after a breakpoint should not become a ten-second frame).
    virtual double measureFrame() = 0;
};

using WindowFactory = std::function<std::unique_ptr<WindowModule>(const AppOptions&)>;
// Returns true so it can initialise a static. A second registration replaces the first.
bool registerWindowFactory(WindowFactory f);
bool hasWindowFactory();

// Order numbers of the platform areas. Leave gaps so a new area can slot in between.
namespace order {
inline constexpr int UI = 100;
inline constexpr int Audio = 200;
inline constexpr int Physics = 300;
inline constexpr int Vehicle = 350;
inline constexpr int Ads = 400;
}  // namespace order

using ModuleFactory = std::function<std::unique_ptr<EngineModule>(const AppOptions&)>;
struct ModuleRegistration {
    std::string name;
    int order = 0;
    bool needsWindow = false;  // skipped in plain headless runs
    // May return nullptr to stay out of this run (e.g. no sound device).
    ModuleFactory create;
};
// Returns true so it can initialise a static. A second registration under a name replaces it.
bool registerModule(ModuleRegistration r);

// The modules of one run, added to one engine.
class App {
public:
    // Creates the window (when the options want one) and every module that applies.
    // Returns nullptr with `why` set when a window is wanted but none is built in or none
    // could be opened.
    static std::unique_ptr<App> create(Engine& engine, const AppOptions& options, std::string* why);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // One frame, paced by the window in windowed runs; `input` runs in the frame's input phase.
    void runFrame(const std::function<void()>& input = {});

    const AppOptions& options() const { return options_; }
    WindowModule* window() const { return window_; }
    // Names of the modules made for this run, in creation order ("input", "window", ...).
    const std::vector<std::string>& moduleNames() const { return names_; }

private:
    App(Engine& engine, AppOptions options) : engine_(engine), options_(std::move(options)) {}
    void add(std::string name, std::unique_ptr<EngineModule> m);

    Engine& engine_;
    AppOptions options_;
    WindowModule* window_ = nullptr;
    std::vector<std::unique_ptr<EngineModule>> modules_;  // creation order
    std::vector<std::string> names_;
};

}  // namespace rp::app
