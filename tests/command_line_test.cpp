// The command line's checks: the bounds that keep a run sane, and messages that quote what
// was typed short and with control bytes shown.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Calls the parser the way main() would, with the program name put in front of the given
// arguments. An empty result means that the line was accepted and o is filled in, otherwise it
// holds the error message.
std::optional<std::string> parse(std::vector<std::string> args, cli::Options& o) {
    args.insert(args.begin(), "ramprider");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not grow or change from here on. The
    // closing null pointer follows the convention for argv and is not counted in the size passed
    // on.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return cli::parseCommandLine(static_cast<int>(args.size()), argv.data(), o);
}

}  // namespace

TEST(CommandLine, BoundsAndQuoting) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
    };
    const std::string huge(100000, 'x');
    // The values sit on the bounds or beyond them: 0.001 and 1 pass and 0.0009 does not. A nan
    // needs its own case because it compares false with both bounds, so a test for too small or
    // too large would let it through. The seed's upper bound is the largest unsigned 32-bit
    // number. A line break in a scene name is accepted, since control bytes matter just where a
    // message quotes them.
    const std::vector<Case> cases = {
        {{"--frame-time", "0.001"}, nullptr},
        {{"--frame-time", "1"}, nullptr},
        // Time stood still: a frame too short to move a float clock.
        {{"--frame-time", "1e-300"}, "--frame-time needs seconds from 0.001 to 1, found '1e-300'"},
        {{"--frame-time", "0.0009"}, "--frame-time needs seconds from 0.001 to 1, found '0.0009'"},
        {{"--frame-time", "nan"}, "--frame-time needs seconds from 0.001 to 1, found 'nan'"},
        {{"--ads-latency", "3600"}, nullptr},
        {{"--ads-latency", "1e300"}, "--ads-latency needs seconds from 0 to 3600, found '1e300'"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, found '-1'"},
        {{"--fast\tand\x1b[31mred"}, "unknown option '--fast\\tand\\x1b[31mred' (see --help)"},
        {{"--scene", "a\nb"}, nullptr},
        {{huge}, nullptr},  // checked below: quoted short
    };
    for (const Case& c : cases) {
        // Cut to 20 characters so that a failure does not print the 100000 of the long argument.
        SCOPED_TRACE(c.args.front().substr(0, 20));
        cli::Options o;
        auto bad = parse(c.args, o);
        // This case has no expected text and would count as accepted below, so it is handled first
        // and leaves the loop step.
        if (c.args.front() == huge) {
            ASSERT_TRUE(bad);
            EXPECT_LT(bad->size(), 120u) << "a long argument is quoted short";
            continue;
        }
        if (c.error) {
            ASSERT_TRUE(bad);
            EXPECT_EQ(*bad, c.error);
        } else {
            EXPECT_FALSE(bad) << *bad;
        }
    }
}

// Where the store and the settings are looked for by default: the XDG rules, with relative
// values ignored and HOME taken from the password database when it is unset or not a path.
TEST(CommandLine, DefaultPathsFollowTheXdgRules) {
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_TRUE(pw && pw->pw_dir && pw->pw_dir[0] == '/');
    // Copied at once, because getpwuid() returns storage that a later call may overwrite.
    const std::string account = pw->pw_dir;
    struct Case {
        const char* name;
        const char* home;      // nullptr: unset
        const char* dataHome;  // XDG_DATA_HOME; nullptr: unset
        const char* configHome;
        std::string prefs;     // empty: refused
        std::string settings;  // empty: no settings file
    };
    // An empty or relative XDG value counts as unset and falls back to the folder under HOME. With
    // HOME at the root there is no such fallback: the store is then refused unless XDG_DATA_HOME
    // names a place, while having no settings file is no error.
    const std::vector<Case> cases = {
        {"both set", "/home/p", "/data", "/config", "/data/ramprider/prefs.sqlite3", "/config/ramprider/settings.ini"},
        {"XDG unset", "/home/p", nullptr, nullptr, "/home/p/.local/share/ramprider/prefs.sqlite3",
         "/home/p/.config/ramprider/settings.ini"},
        {"XDG empty", "/home/p", "", "", "/home/p/.local/share/ramprider/prefs.sqlite3",
         "/home/p/.config/ramprider/settings.ini"},
        {"XDG relative: ignored", "/home/p", "data", "./config", "/home/p/.local/share/ramprider/prefs.sqlite3",
         "/home/p/.config/ramprider/settings.ini"},
        {"HOME unset", nullptr, nullptr, nullptr, account + "/.local/share/ramprider/prefs.sqlite3",
         account + "/.config/ramprider/settings.ini"},
        {"HOME empty", "", nullptr, nullptr, account + "/.local/share/ramprider/prefs.sqlite3",
         account + "/.config/ramprider/settings.ini"},
        {"HOME relative", "home", nullptr, nullptr, account + "/.local/share/ramprider/prefs.sqlite3",
         account + "/.config/ramprider/settings.ini"},
        {"HOME the root", "/", nullptr, nullptr, "", ""},
        {"HOME the root, XDG set", "/", "/data", nullptr, "/data/ramprider/prefs.sqlite3", ""},
    };
    // A null pointer removes the variable and an empty string sets it to nothing, two states the
    // cases tell apart.
    auto put = [](const char* var, const char* value) {
        if (value) setenv(var, value, 1);
        else unsetenv(var);
    };
    const char* saved[3] = {getenv("HOME"), getenv("XDG_DATA_HOME"), getenv("XDG_CONFIG_HOME")};
    // The text is copied because changing the environment can invalidate what getenv() returned.
    // The old pointers are later used just to tell whether a variable was set at all.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("HOME", c.home);
        put("XDG_DATA_HOME", c.dataHome);
        put("XDG_CONFIG_HOME", c.configHome);
        cli::Options o;
        auto error = parse({"--headless"}, o);
        if (c.prefs.empty()) {
            ASSERT_TRUE(error);
            EXPECT_NE(error->find("cannot find where to keep the saved progress"), std::string::npos) << *error;
            EXPECT_NE(error->find("--prefs PATH"), std::string::npos) << *error;
            // A store named on the command line needs no home.
            cli::Options given;
            EXPECT_FALSE(parse({"--headless", "--prefs", "/tmp/p.db"}, given));
        } else {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(o.prefsPath, c.prefs);
        }
        EXPECT_EQ(o.settingsPath, c.settings);
    }
    put("HOME", saved[0] ? keep[0].c_str() : nullptr);
    put("XDG_DATA_HOME", saved[1] ? keep[1].c_str() : nullptr);
    put("XDG_CONFIG_HOME", saved[2] ? keep[2].c_str() : nullptr);
}
