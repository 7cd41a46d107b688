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
#include "core/keys.h"
#include "platform/ads_sim/dialog_plugin.h"
#include "platform/app_hooks.h"
#include "platform/automation.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/settings.h"

namespace {

constexpr const char* kUsage =
    "usage: ramprider [--headless] [--offscreen] [--fullscreen] [--frame-time S] [--seed N]\n"
    "                 [--prefs PATH] [--log PATH] [--settings PATH] [--data DIR] [--scene NAME]\n"
    "                 [--script PATH] [--ads-fill ok|fail] [--ads-latency S] [--print-prefs]\n"
    "                 [--has-window] [--help] [--version]\n"
    "\n"
    "  --headless        no window, no sound, no GPU; frames back to back with a fixed frame time\n"
    "  --offscreen       headless, but frames are drawn into an offscreen buffer (for screenshot)\n"
    "  --fullscreen      open the window full screen\n"
    "  --frame-time S    the fixed frame time of headless runs (default 1/60 s)\n"
    "  --seed N          seed of every random choice (default 1)\n"
    "  --prefs PATH      the preference store (default $XDG_DATA_HOME/ramprider/prefs.sqlite3)\n"
    "  --log PATH        write the engine log to PATH instead of standard error\n"
    "  --settings PATH   the settings file (default $XDG_CONFIG_HOME/ramprider/settings.ini)\n"
    "  --data DIR        the game's data: scenes, music, textures, fonts (default: share/ramprider\n"
    "                    beside the binary's folder, else the source tree it was built from)\n"
    "  --scene NAME      open NAME first instead of the start-up scene\n"
    "  --script PATH     play the automation script at PATH and exit when it ends\n"
    "  --ads-fill ok|fail  whether the simulated ad networks fill their loads (default ok)\n"
    "  --ads-latency S   seconds from an ad load request to its outcome (default 0.5)\n"
    "  --print-prefs     print every stored preference and exit\n"
    "  --has-window      exit 0 when this build can open a window, 1 when it runs headless only\n"
    "  --help, --version\n";

struct Options {
    rp::app::AppOptions app;
    std::uint32_t seed = rp::Random::kDefaultSeed;
    std::string prefsPath;
    std::optional<std::string> logPath;
    std::string settingsPath;
    std::optional<std::string> dataDir;
    std::optional<std::string> scene;
    std::optional<std::string> script;
    std::optional<std::string> adsFill;
    std::optional<std::string> adsLatency;
    bool printPrefs = false;
    bool hasWindow = false;
    bool help = false;
    bool version = false;
};

std::string defaultPrefsPath() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/ramprider/prefs.sqlite3";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.local/share/ramprider/prefs.sqlite3";
}

// Fills `o`; on a bad command line returns the one line to print.
std::optional<std::string> parseCommandLine(int argc, char** argv, Options& o) {
    o.prefsPath = defaultPrefsPath();
    o.settingsPath = rp::Settings::defaultPath();
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i];
        std::optional<std::string> inlineValue;
        if (size_t eq = opt.find('='); opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        auto flag = [&](bool& b) -> std::optional<std::string> {
            if (inlineValue) return fmt::format("{} takes no value", opt);
            b = true;
            return std::nullopt;
        };
        std::optional<std::string> bad;
        if (opt == "--headless") bad = flag(o.app.headless);
        else if (opt == "--offscreen") bad = flag(o.app.offscreen);
        else if (opt == "--fullscreen") bad = flag(o.app.fullscreen);
        else if (opt == "--print-prefs") bad = flag(o.printPrefs);
        else if (opt == "--has-window") bad = flag(o.hasWindow);
        else if (opt == "--help" || opt == "-h") bad = flag(o.help);
        else if (opt == "--version") bad = flag(o.version);
        else if (opt == "--frame-time" || opt == "--seed" || opt == "--prefs" || opt == "--log" ||
                 opt == "--settings" || opt == "--data" || opt == "--scene" || opt == "--script" ||
                 opt == "--ads-fill" || opt == "--ads-latency") {
            auto v = value();
            if (!v) return fmt::format("{} needs a value", opt);
            if (opt == "--frame-time") {
                double s = 0;
                // Above a second the fixed physics steps of one frame would be cut short.
                if (!rp::automation::parseSeconds(*v, s) || s <= 0.0 || s > 1.0)
                    return fmt::format("--frame-time needs seconds above 0 and at most 1, found '{}'", *v);
                o.app.frameTime = s;
            } else if (opt == "--seed") {
                std::uint32_t n = 0;
                auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
                if (v->empty() || ec != std::errc() || p != v->data() + v->size())
                    return fmt::format("--seed needs a whole number from 0 to 4294967295, found '{}'", *v);
                o.seed = n;
            } else if (opt == "--ads-fill") {
                if (*v != "ok" && *v != "fail") return fmt::format("--ads-fill needs ok or fail, found '{}'", *v);
                o.adsFill = *v;
            } else if (opt == "--ads-latency") {
                double s = 0;
                if (!rp::automation::parseSeconds(*v, s) || s < 0.0)
                    return fmt::format("--ads-latency needs seconds, 0 or more, found '{}'", *v);
                o.adsLatency = *v;
            } else if (v->empty()) {
                return fmt::format("{} needs a value", opt);
            } else if (opt == "--prefs") o.prefsPath = *v;
            else if (opt == "--log") o.logPath = *v;
            else if (opt == "--settings") o.settingsPath = *v;
            else if (opt == "--data") {
                std::error_code ec;
                if (!std::filesystem::is_directory(std::filesystem::path(*v) / "scenes", ec))
                    return fmt::format("--data needs a folder holding the game's scenes/, found '{}'", *v);
                o.dataDir = *v;
            }
            else if (opt == "--scene") o.scene = *v;
            else o.script = *v;
        } else {
            return fmt::format("unknown option '{}' (see --help)", args[i]);
        }
        if (bad) return bad;
    }
    // Offscreen drawing is a headless run that also draws.
    if (o.app.offscreen) o.app.headless = true;
    return std::nullopt;
}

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

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (auto bad = parseCommandLine(argc, argv, opt)) {
        std::fprintf(stderr, "ramprider: %s\n", bad->c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("ramprider %s\n", RAMPRIDER_VERSION);
        return 0;
    }
    // For scripts/play: whether to start windowed.
    if (opt.hasWindow) return rp::app::hasWindow() ? 0 : 1;
    if (opt.printPrefs) return printPrefs(opt.prefsPath);

    if (opt.logPath && !rp::log::toFile(*opt.logPath)) {
        std::fprintf(stderr, "ramprider: cannot write the log file '%s'\n", opt.logPath->c_str());
        return 2;
    }

    // The script is read before anything starts: a malformed one costs no start-up.
    std::optional<rp::automation::Script> script;
    if (opt.script) {
        int line = 0;
        std::string why;
        script = rp::automation::loadScript(*opt.script, &line, &why);
        if (!script) {
            std::fprintf(stderr, "%s:%d: %s\n", opt.script->c_str(), line, why.c_str());
            return 2;
        }
    }

    if (opt.dataDir) rp::setDataDir(*opt.dataDir);
    rp::Settings::load(opt.settingsPath);
    // The ad simulation reads its starting behaviour from the settings.
    if (opt.adsFill) rp::Settings::set("ads.fill", *opt.adsFill);
    if (opt.adsLatency) rp::Settings::set("ads.latency", *opt.adsLatency);
    rp::Random::seed(opt.seed);

    // A store that cannot be used as it is stops the start: playing on would either risk the
    // file or make the player lose this session's progress on quitting. A store that can only
    // be read starts the game with the player told on screen.
    auto opened = rp::PrefStore::openFor(opt.prefsPath, rp::PrefStore::Access::Play);
    if (!opened.store) {
        // One line where the player looks; the log file keeps its own copy.
        if (opt.logPath) rp::log::line("prefs: " + opened.message);
        tellRefusal(opened.message);
        return 2;
    }
    if (!opened.message.empty()) rp::log::line("prefs: " + opened.message);
    std::unique_ptr<rp::PrefStore> store = std::move(opened.store);
    if (!opened.notice.empty()) rp::DialogPlugin::get().ShowLongToast(opened.notice);
    store->setTroubleListener([](const std::string& notice) { rp::DialogPlugin::get().ShowLongToast(notice); });
    rp::PlayerPrefs::setStore(store.get());

    int status = 0;
    std::unique_ptr<rp::app::App> app;
    {
        rp::EngineConfig cfg;
        cfg.frameTime = opt.app.frameTime;
        auto engine = std::make_unique<rp::Engine>(cfg);
        std::string why;
        app = rp::app::App::create(*engine, opt.app, &why);
        if (!app) {
            std::fprintf(stderr, "%s\n", why.c_str());
            engine.reset();
            rp::PlayerPrefs::setStore(nullptr);
            return 2;
        }
        // Collects log lines from here on, so expect-log sees the first scene's.
        std::unique_ptr<rp::automation::Runner> runner;
        if (script)
            runner = std::make_unique<rp::automation::Runner>(
                *engine, [&app](const std::function<void()>& input) { app->runFrame(input); });

        bool opened = false;
        if (opt.scene) {
            // The ad manager outlives every scene and is made by the start-up scene; a run
            // that skips it still needs one, and first.
            engine->createObject("AdsManager")->AddComponent<AdsPluginScript>();
            opened = engine->openScene(*opt.scene);
        } else {
            opened = engine->openScene(scenes::Startup);
        }
        if (!opened) {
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
    rp::PlayerPrefs::setStore(nullptr);
    return status;
}
