#include "app/app_hooks.h"

#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "sdks/ad_sim.h"
#include "sdks/dialog_plugin.h"
#include "backends/audio/audio_module.h"
#include "backends/render/renderer.h"
#include "engine/data_dir.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "backends/ui/ui_module.h"
#include "backends/window/window.h"

namespace rp::app {
namespace {

// Per-frame input (keys that went down, pointer movement) starts each frame empty.
class InputFrameModule : public EngineModule {
public:
    void beginFrame() override { Input::beginFrame(); }
};

// A new scene leaves the last one's memory freed but kept by the allocator (its objects and
// meshes, the parse of its file, and the GPU copies the renderer lets go of once nothing has
// drawn them for 300 frames): handed back to the system soon after the load and again once
// those copies are gone, so resident memory does not climb from one attempt to the next.
class MemoryReturnModule : public EngineModule {
public:
    void sceneLoaded(Scene&) override { frames_ = 0; }
    void endFrame() override {
        if (frames_ < 0) return;
        ++frames_;
        if (frames_ == kSoon || frames_ == kAfterEviction) giveBack();
        if (frames_ >= kAfterEviction) frames_ = -1;
    }

private:
    static constexpr int kSoon = 60, kAfterEviction = 330;
    static void giveBack() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
    int frames_ = -1;  // frames since the last scene load; -1 when nothing is due
};

}  // namespace

void attachUI(UIModule& ui, WindowModule& w) {
    ui.attachWindow(w.window(), w.glContext());
    UIModule* self = &ui;
    int listener = w.addEventListener([self](const SDL_Event& e) { self->handleEvent(&e); });
    // Widgets' images (the level maps) come out of the renderer's textures.
    if (SceneRenderer* r = w.renderer())
        ui::setTextureResolver([r](const std::string& name) -> std::uintptr_t { return r->texture(name); });
    WindowModule* window = &w;
    auto scene = [window]() -> SceneRenderer* { return WindowModule::current() == window ? window->renderer() : nullptr; };
    ui.attachScene(scene, [window, listener] {
        ui::setTextureResolver({});
        if (WindowModule::current() == window) window->removeEventListener(listener);
    });
}

WindowModule::RendererFactory rendererFactory() {
    return [] { return std::make_unique<render::Renderer>(dataPath("textures")); };
}

std::vector<ModuleSpec> gameModules() {
    return {
        // The window first: its beginFrame turns the frame's OS events into input before any
        // other module looks at keys or the pointer, its render draws the 3D scene under
        // every overlay, and its endFrame takes the screenshot and presents the frame after
        // everyone has drawn. It paces windowed runs.
        {"window", true, true,
         [](const AppOptions& o) -> std::unique_ptr<EngineModule> {
             auto w = std::make_unique<WindowModule>(o.width, o.height, o.fullscreen, o.offscreen, o.backdrop,
                                                     rendererFactory());
             if (w->ok() && !o.frameCap) w->setFrameRateCap(0);
             if (!w->ok()) {
                 // Before any log is set up, and not a game line: standard error only.
                 std::fprintf(stderr, "%s\n", w->error().c_str());
                 return nullptr;
             }
             return w;
         }},
        // The widgets, headless runs too (layout, hit tests and GUI passes are the same
        // without a window): after the window, whose events it routes to the widgets, and
        // before the ads, whose full-screen ads take the pointer from it. It draws the
        // widgets over the 3D scene.
        {"ui", false, false,
         [](const AppOptions&) -> std::unique_ptr<EngineModule> {
             auto m = std::make_unique<UIModule>();
             if (WindowModule* w = WindowModule::current(); w && w->ok()) attachUI(*m, *w);
             return m;
         }},
        // Sound: headless and offscreen runs have no sound device by definition (an offscreen
        // run is a headless one that also draws: CI, screenshots), so they never open one nor
        // make the sound system talk on standard error; windowed runs try one and go on
        // silent without it.
        {"audio", true, false, [](const AppOptions& o) -> std::unique_ptr<EngineModule> {
             if (o.headless || o.offscreen) return nullptr;
             return makeAudioModule();
         }},
        // The physics world, stepped in the frame's fixed steps.
        {"physics", false, false, [](const AppOptions&) -> std::unique_ptr<EngineModule> {
             return std::make_unique<PhysicsModule>();
         }},
        // The simulated ad networks, headless runs too: loads, events and full-screen state
        // work without a window. Their full-screen ads draw over the widgets.
        {"ads", false, false, [](const AppOptions&) -> std::unique_ptr<EngineModule> {
             return std::make_unique<adsim::AdSim>();
         }},
        // After the ads: a toast or dialog draws over a full-screen ad.
        {"dialogs", false, false, [](const AppOptions&) -> std::unique_ptr<EngineModule> {
             return std::make_unique<DialogModule>();
         }},
        {"memory", false, false, [](const AppOptions&) -> std::unique_ptr<EngineModule> {
             return std::make_unique<MemoryReturnModule>();
         }},
    };
}

bool hasWindow() { return true; }

void showStartupProblem(const std::string& message) { showStartupMessageBox(message); }

std::unique_ptr<App> App::create(Engine& engine, const AppOptions& options, std::string* why) {
    return create(engine, options, gameModules(), why);
}

std::unique_ptr<App> App::create(Engine& engine, const AppOptions& options, const std::vector<ModuleSpec>& modules,
                                 std::string* why) {
    std::unique_ptr<App> app(new App(engine, options));
    app->add("input", std::make_unique<InputFrameModule>());
    for (const ModuleSpec& spec : modules) {
        if (spec.needsWindow && !options.wantsWindow()) continue;
        if (!spec.required && !options.onlyModules.empty() &&
            std::find(options.onlyModules.begin(), options.onlyModules.end(), spec.name) == options.onlyModules.end())
            continue;
        std::unique_ptr<EngineModule> m = spec.create ? spec.create(options) : nullptr;
        if (!m) {
            if (!spec.required) continue;
            if (why) *why = options.headless ? "cannot open an offscreen buffer" : "cannot open a window";
            return nullptr;
        }
        if (auto* pacer = dynamic_cast<FramePacer*>(m.get())) app->pacer_ = pacer;
        app->add(spec.name, std::move(m));
    }
    return app;
}

void App::add(std::string name, std::unique_ptr<EngineModule> m) {
    engine_.addModule(m.get());
    modules_.push_back(std::move(m));
    names_.push_back(std::move(name));
}

App::~App() {
    // The engine normally goes first (see the header); if it is still here, let go of it.
    bool engineAlive = Engine::tryCurrent() == &engine_;
    // Reverse order: later modules may hold on to what the window made (the GL context).
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
        if (engineAlive) engine_.removeModule(it->get());
        it->reset();
    }
}

void App::runFrame(const std::function<void()>& input) {
    if (pacer_ && !options_.headless) engine_.setFrameTime(pacer_->measureFrame());
    engine_.runFrame(input);
}

}  // namespace rp::app
