// The command line's checks: the bounds that keep a run sane, and messages that quote what
// was typed short and with control bytes shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

std::optional<std::string> parse(std::vector<std::string> args, cli::Options& o) {
    args.insert(args.begin(), "ramprider");
    std::vector<char*> argv;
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
        SCOPED_TRACE(c.args.front().substr(0, 20));
        cli::Options o;
        auto bad = parse(c.args, o);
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
