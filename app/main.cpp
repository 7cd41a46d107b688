// The ramprider executable: reads the command line, sets up the preference store, the log,
// the settings and the platform modules, opens the first scene and runs frames until the
// game quits or the script ends. README.md lists the options.
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ads/ads_plugin_script.h"
#include "core/catalogue.h"
#include "core/keys.h"
#include "sdks/dialog_plugin.h"
#include "app/app_hooks.h"
#include "engine/automation.h"
#include "engine/data_dir.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/graphics.h"
#include "engine/settings.h"
#include "app/command_line.h"
#ifdef __EMSCRIPTEN__
#include "backends/window/web_page.h"
#endif

namespace {

// A line of the store's, on standard error and in the log: a refused store means no start,
// and the player needs to read why wherever they look.
void tellRefusal(const std::string& message) {
    std::fprintf(stderr, "ramprider: %s\n", message.c_str());
}

int printPrefs(const std::string& path) {
    // Looking writes nothing: a missing store prints nothing and stays missing, and a file
    // that is no usable store is named and left exactly as it is.
    auto opened = rp::PrefStore::openFor(path, rp::PrefStore::Access::Look);
    if (opened.status == rp::PrefStore::Status::Missing) return 0;
    if (!opened.store) {
        tellRefusal(opened.message);
        return 2;
    }
    std::string out;
    for (const auto& e : opened.store->All()) {
        std::string key = rp::automation::quoteWord(e.key);
        switch (e.type) {
            case rp::PrefStore::Type::Int: out += fmt::format("int {} {}\n", key, e.i); break;
            case rp::PrefStore::Type::Float: out += fmt::format("float {} {}\n", key, e.f); break;
            case rp::PrefStore::Type::String:
                out += fmt::format("string {} {}\n", key, rp::automation::quoteWord(e.s));
                break;
        }
    }
    // Written whole, so that a string holding a NUL byte is not cut short.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

std::atomic<bool> gInterrupted{false};
extern "C" void onSignal(int) { gInterrupted = true; }

// The options answered without starting anything (help, version, --has-window,
// --print-prefs): the exit status, or nullopt when the game is to start.
std::optional<int> answerWithoutStarting(const cli::Options& opt) {
    if (opt.help) {
        std::fputs(cli::kUsage, stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("ramprider %s\n", RAMPRIDER_VERSION);
        return 0;
    }
    // For scripts/play: whether to start windowed.
    if (opt.hasWindow) return rp::app::hasWindow() ? 0 : 1;
    if (opt.printPrefs) return printPrefs(opt.prefsPath);
    return std::nullopt;
}

// The script is read before anything starts: a malformed one costs no start-up. False (and
// the line said) when it cannot be read; `script` stays empty without --script.
bool readScript(const cli::Options& opt, std::optional<rp::automation::Script>& script) {
    if (!opt.script) return true;
    int line = 0;
    std::string why;
    script = rp::automation::loadScript(*opt.script, &line, &why);
    if (!script) std::fprintf(stderr, "%s:%d: %s\n", opt.script->c_str(), line, why.c_str());
    return script.has_value();
}

// The data folder, the catalogue, the settings file and what the command line sets over it,
// the seed. False (and said) when the game cannot start without what is missing.
bool loadContentAndSettings(const cli::Options& opt) {
    if (opt.dataDir) rp::setDataDir(*opt.dataDir);
    // Without its catalogue the game knows no level and no bike: say which file, and stop.
    if (std::string why; !catalogue::load(&why)) {
        tellRefusal(why);
        if (opt.logPath) rp::log::line(why);
        if (!opt.app.headless && !opt.script) rp::app::showStartupProblem(why);
        return false;
    }
    if (auto bad = rp::Settings::load(opt.settingsPath)) {
        std::fprintf(stderr, "ramprider: %s\n", bad->c_str());
        return false;
    }
    // The ad simulation reads its starting behaviour from the settings.
    if (opt.adsFill) rp::Settings::set("ads.fill", *opt.adsFill);
    if (opt.adsLatency) rp::Settings::set("ads.latency", *opt.adsLatency);
    rp::Random::seed(opt.seed);
    return true;
}

// A store that cannot be used as it is stops the start: playing on would either risk the
// file or make the player lose this session's progress on quitting. A store that can only
// be read starts the game with the player told on screen. nullptr when refused (said).
std::unique_ptr<rp::PrefStore> openStore(const cli::Options& opt) {
    auto opened = rp::PrefStore::openFor(opt.prefsPath, rp::PrefStore::Access::Play);
    if (!opened.store) {
        // One line where the player looks; the log file keeps its own copy.
        if (opt.logPath) rp::log::line("prefs: " + opened.message);
        tellRefusal(opened.message);
        // A windowed start without a script is a player's: say it where they look.
        if (!opt.app.headless && !opt.script) rp::app::showStartupProblem(opened.message);
        return nullptr;
    }
    if (!opened.message.empty()) rp::log::line("prefs: " + opened.message);
    std::unique_ptr<rp::PrefStore> store = std::move(opened.store);
    if (!opened.notice.empty()) rp::DialogPlugin::get().ShowLongToast(opened.notice);
    store->setTroubleListener([](const std::string& notice) { rp::DialogPlugin::get().ShowLongToast(notice); });
    return store;
}

// The first scene: the start-up scene, or --scene with the ad manager made first.
bool openFirstScene(rp::Engine& engine, const cli::Options& opt) {
    if (!opt.scene) return engine.openScene(scenes::Startup);
    // The ad manager outlives every scene and is made by the start-up scene; a run that
    // skips it still needs one, and first.
    engine.createObject("AdsManager")->AddComponent<AdsPluginScript>();
    return engine.openScene(*opt.scene);
}

// The engine and the modules of the run, the first scene, then the script or the frames
// until the game quits. The exit status.
int play(cli::Options& opt, const std::optional<rp::automation::Script>& script) {
    int status = 0;
    std::unique_ptr<rp::app::App> app;
    {
        rp::EngineConfig cfg;
        cfg.frameTime = opt.app.frameTime;
        auto engine = std::make_unique<rp::Engine>(cfg);
        std::string why;
        if (!opt.app.headless) opt.app.backdrop = engine->sceneBackdrop(opt.scene ? *opt.scene : std::string(scenes::Startup));
        app = rp::app::App::create(*engine, opt.app, &why);
        if (!app) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 2;
        }
        // Collects log lines from here on, so expect-log sees the first scene's.
        std::unique_ptr<rp::automation::Runner> runner;
        if (script)
            runner = std::make_unique<rp::automation::Runner>(
                *engine, [&app](const std::function<void()>& input) { app->runFrame(input); });

        if (!openFirstScene(*engine, opt)) {
            std::fprintf(stderr, "ramprider: cannot open scene '%s'\n", opt.scene ? opt.scene->c_str() : scenes::Startup);
            status = 2;
        } else if (runner) {
            status = runner->run(*script);
        } else {
            std::signal(SIGINT, onSignal);
            std::signal(SIGTERM, onSignal);
            while (!engine->quitRequested() && !gInterrupted) app->runFrame();
        }
        runner.reset();
        // The engine goes before the modules: its teardown unloads scenes through them.
        engine.reset();
    }
    app.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    cli::Options opt;
    if (auto bad = cli::parseCommandLine(argc, argv, opt)) {
        std::fprintf(stderr, "ramprider: %s\n", bad->c_str());
        return 2;
    }
    if (auto answered = answerWithoutStarting(opt)) return *answered;
    if (std::string why; opt.logPath && !rp::log::toFile(*opt.logPath, &why)) {
        std::fprintf(stderr, "ramprider: cannot write the log file '%s': it is %s\n", opt.logPath->c_str(), why.c_str());
        return 2;
    }
    std::optional<rp::automation::Script> script;
    if (!readScript(opt, script)) return 2;
    if (!loadContentAndSettings(opt)) return 2;
    std::unique_ptr<rp::PrefStore> store = openStore(opt);
    if (!store) return 2;
    rp::PlayerPrefs::setStore(store.get());
#ifdef __EMSCRIPTEN__
    // A phone's page starts its first run below full density (the frames then say how far).
    rp::graphics::setFirstScale(rp::graphics::firstScaleFor(rp::web::devicePixelRatio()));
#endif
    // The graphics preset and the last render scale are kept with the progress.
    rp::graphics::loadSaved();
    int status = play(opt, script);
    rp::PlayerPrefs::setStore(nullptr);
    return status;
}
