#include "platform/app_hooks.h"

#include <algorithm>
#include <map>

#include "platform/input.h"

namespace rp::app {
namespace {

struct Registry {
    WindowFactory window;
    std::map<std::string, ModuleRegistration> modules;
};
Registry& registry() {
    static Registry r;
    return r;
}

// Per-frame input (keys that went down, pointer movement) starts each frame empty.
class InputFrameModule : public EngineModule {
public:
    void beginFrame() override { Input::beginFrame(); }
};

}  // namespace

bool registerWindowFactory(WindowFactory f) {
    registry().window = std::move(f);
    return true;
}

bool hasWindowFactory() { return static_cast<bool>(registry().window); }

bool registerModule(ModuleRegistration r) {
    std::string name = r.name;
    registry().modules[name] = std::move(r);
    return true;
}

std::unique_ptr<App> App::create(Engine& engine, const AppOptions& options, std::string* why) {
    std::unique_ptr<App> app(new App(engine, options));
    app->add("input", std::make_unique<InputFrameModule>());

    if (options.wantsWindow()) {
        if (!hasWindowFactory()) {
            if (why)
                *why = options.headless ? "offscreen drawing not available in this build; use --headless"
                                        : "windowed mode not available in this build; use --headless";
            return nullptr;
        }
        auto w = registry().window(options);
        if (!w) {
            if (why) *why = options.headless ? "cannot open an offscreen buffer" : "cannot open a window";
            return nullptr;
        }
        app->window_ = w.get();
        app->add("window", std::move(w));
    }

    std::vector<const ModuleRegistration*> regs;
    for (auto& [name, r] : registry().modules) regs.push_back(&r);
    // The map already orders by name; a stable sort keeps that among equal order numbers.
    std::stable_sort(regs.begin(), regs.end(),
                     [](const ModuleRegistration* a, const ModuleRegistration* b) { return a->order < b->order; });
    for (const ModuleRegistration* r : regs) {
        if (r->needsWindow && !app->window_) continue;
        if (!options.onlyModules.empty() &&
            std::find(options.onlyModules.begin(), options.onlyModules.end(), r->name) == options.onlyModules.end())
            continue;
        if (!r->create) continue;
        if (auto m = r->create(options)) app->add(r->name, std::move(m));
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
    if (window_ && !options_.headless) engine_.setFrameTime(window_->measureFrame());
    engine_.runFrame(input);
}

}  // namespace rp::app
