// The command line: the input split at NUL bytes into arguments.
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"ramprider"};
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    // Runs even when nothing is pending, so empty input or a trailing NUL still yields an empty
    // last argument.
    args.push_back(arg);
    // Pointers are taken only once args has stopped growing, since another push_back could move
    // the strings.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    cli::Options options;
    (void)cli::parseCommandLine(static_cast<int>(args.size()), argv.data(), options);
    return 0;
}
