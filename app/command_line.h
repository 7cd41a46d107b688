#pragma once
// The game's command line: the options README.md lists, read into Options. Apart from main()
// so that the fuzz target of the command line and the tests reach it.
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_hooks.h"
#include "engine/random.h"

namespace cli {

extern const char* const kUsage;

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

// Fills `o`; on a bad command line returns the one line to print (after "ramprider: ").
std::optional<std::string> parseCommandLine(int argc, char** argv, Options& o);

}  // namespace cli
