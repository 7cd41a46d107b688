/*
 * Turns the argument list into an Options value, or into one line saying why it cannot.
 * parseCommandLine walks the arguments from left to right and sorts each by name: flagOf yields
 * the bool a plain switch sets, takesValue names the options that need a value, and takeValue
 * checks that value and stores it. The first bad argument ends the walk, with the fields set so
 * far left in place. Rules that span several options, such as offscreen implying headless, wait
 * until the walk is over, so the order of options does not matter to them.
 */
#include "app/command_line.h"

#include "engine/data_dir.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "engine/automation.h"
#include "engine/log.h"
#include "engine/settings.h"

namespace cli {

// Printed exactly as it stands for --help, so the final newline belongs to the text. The names are
// matched separately in flagOf and takesValue; a new option has to be added in both places.
const char* const kUsage =
    "usage: ramprider [--headless] [--offscreen] [--fullscreen] [--no-frame-cap] [--frame-time S] [--seed N]\n"
    "                 [--prefs PATH] [--log PATH] [--settings PATH] [--data DIR] [--scene NAME]\n"
    "                 [--script PATH] [--ads-fill ok|fail] [--ads-latency S] [--print-prefs]\n"
    "                 [--has-window] [--help] [--version]\n"
    "\n"
    "  --headless        no window, no sound, no GPU; frames back to back with a fixed frame time\n"
    "  --offscreen       headless, but frames are drawn into an offscreen buffer (for screenshot)\n"
    "  --fullscreen      open the window full screen\n"
    "  --no-frame-cap    draw as many frames a second as the machine can (benchmarks; default 60 at most)\n"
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

namespace {

// The shortest frame a headless run takes: the game clock and countdowns are kept in floats,
// and a frame far shorter than this no longer moves them, so time would stand still.
constexpr double kMinFrameTime = 0.001;

// What the player typed, fit to quote in one line.
std::string typed(const std::string& s) { return rp::log::excerpt(s); }

// Returns the line to print on failure and leaves `path` untouched then; nullopt means `path` was
// set.
std::optional<std::string> defaultPrefsPath(std::string& path) {
    std::string why;
    const std::string dir = rp::userDir("XDG_DATA_HOME", ".local/share", why);
    if (dir.empty()) return "cannot find where to keep the saved progress (" + why + "); name the store with --prefs PATH";
    path = dir + "/ramprider/prefs.sqlite3";
    return std::nullopt;
}

}  // namespace

namespace {

// Where an option that takes no value is recorded, or nullptr when `opt` is none of them.
bool* flagOf(const std::string& opt, Options& o, bool& noFrameCap) {
    if (opt == "--headless") return &o.app.headless;
    if (opt == "--offscreen") return &o.app.offscreen;
    if (opt == "--fullscreen") return &o.app.fullscreen;
    // This switch means the opposite of AppOptions::frameCap, so there is no field to point at:
    // the caller's local takes the true and the caller then clears frameCap.
    if (opt == "--no-frame-cap") return &noFrameCap;
    if (opt == "--print-prefs") return &o.printPrefs;
    if (opt == "--has-window") return &o.hasWindow;
    if (opt == "--help" || opt == "-h") return &o.help;
    if (opt == "--version") return &o.version;
    return nullptr;
}

// Each name here needs its own branch in takeValue, whose last branch stores the value of whatever
// is left as the script path.
bool takesValue(const std::string& opt) {
    for (const char* name : {"--frame-time", "--seed", "--prefs", "--log", "--settings", "--data", "--scene", "--script",
                             "--ads-fill", "--ads-latency"})
        if (opt == name) return true;
    return false;
}

// Records the value `v` of option `opt` (one takesValue names); the line to print when it
// is not one the option takes.
std::optional<std::string> takeValue(const std::string& opt, const std::string& v, Options& o, bool& prefsGiven) {
    if (opt == "--frame-time") {
        double s = 0;
        // Above a second the fixed physics steps of one frame would be cut short.
        if (!rp::automation::parseSeconds(v, s) || s < kMinFrameTime || s > 1.0)
            return fmt::format("--frame-time needs seconds from 0.001 to 1, found '{}'", typed(v));
        o.app.frameTime = s;
    } else if (opt == "--seed") {
        std::uint32_t n = 0;
        // from_chars takes no sign or leading space and reports overflow, so "-1" and "4294967296"
        // fail through `ec`. "12x" parses as 12 but stops before the end, which the test on `p`
        // catches.
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (v.empty() || ec != std::errc() || p != v.data() + v.size())
            return fmt::format("--seed needs a whole number from 0 to 4294967295, found '{}'", typed(v));
        o.seed = n;
    } else if (opt == "--ads-fill") {
        if (v != "ok" && v != "fail") return fmt::format("--ads-fill needs ok or fail, found '{}'", typed(v));
        o.adsFill = v;
    } else if (opt == "--ads-latency") {
        double s = 0;
        if (!rp::automation::parseSeconds(v, s) || s < 0.0 || s > 3600.0)
            return fmt::format("--ads-latency needs seconds from 0 to 3600, found '{}'", typed(v));
        // The number only served the range check; the text itself is kept, because main passes it
        // on to Settings::set.
        o.adsLatency = v;
    } else if (v.empty()) {
        // Catches "--prefs=" and an empty next argument for all the path and name options below,
        // so none of them stores an empty string.
        return fmt::format("{} needs a value", typed(opt));
    } else if (opt == "--prefs") {
        o.prefsPath = v;
        // Without this the default path would be looked up after the loop and replace the one just
        // given.
        prefsGiven = true;
    } else if (opt == "--log") {
        o.logPath = v;
    } else if (opt == "--settings") {
        o.settingsPath = v;
    } else if (opt == "--data") {
        // With an error code passed in, a path that cannot be examined counts as no directory
        // instead of throwing.
        std::error_code ec;
        if (!std::filesystem::is_directory(std::filesystem::path(v) / "scenes", ec))
            return fmt::format("--data needs a folder holding the game's scenes/, found '{}'", typed(v));
        o.dataDir = v;
    } else if (opt == "--scene") {
        o.scene = v;
    } else {
        o.script = v;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parseCommandLine(int argc, char** argv, Options& o) {
    // Set before the loop so that --settings can replace it.
    o.settingsPath = rp::Settings::defaultPath();
    bool prefsGiven = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        // "--name=value" is "--name value".
        std::string opt = args[i];
        std::optional<std::string> inlineValue;
        // Only the first '=' splits: "--prefs=a=b" gives "--prefs" and "a=b". A single dash is
        // never split, so "-h=1" ends up as an unknown option.
        if (size_t eq = opt.find('='); opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
        }
        bool noFrameCap = false;
        if (bool* flag = flagOf(opt, o, noFrameCap)) {
            // "--headless=false" is refused here rather than read as switching the option off.
            if (inlineValue) return fmt::format("{} takes no value", typed(opt));
            *flag = true;
            if (noFrameCap) o.app.frameCap = false;
        } else if (takesValue(opt)) {
            // The next argument is taken whatever it looks like: "--log --headless" logs to a file
            // named "--headless". Advancing `i` keeps it from being read again as an option.
            if (!inlineValue && i + 1 < args.size()) inlineValue = args[++i];
            if (!inlineValue) return fmt::format("{} needs a value", typed(opt));
            if (auto bad = takeValue(opt, *inlineValue, o, prefsGiven)) return bad;
        } else {
            return fmt::format("unknown option '{}' (see --help)", typed(args[i]));
        }
    }
    // Offscreen drawing is a headless run that also draws.
    if (o.app.offscreen) o.app.headless = true;
    // The default store is looked for only when a run needs one.
    if (!prefsGiven && !o.help && !o.version && !o.hasWindow) return defaultPrefsPath(o.prefsPath);
    // prefsPath may still be empty here for --help, --version and --has-window, which main answers
    // before it opens a store.
    return std::nullopt;
}

}  // namespace cli
