// The game on inputs that are not files to read: a FIFO, a device, a folder or a file far too
// large as the script, the settings or the log. Each is refused at once with one line and
// status 2, instead of hanging the start, running out of memory or passing as an empty script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "store_files.h"

namespace fs = std::filesystem;
using namespace store_files;

namespace {

std::string game() {
    const char* other = std::getenv("RAMPRIDER_GAME");
    return other && *other ? other : RAMPRIDER_GAME;
}

struct GameRun {
    int status = -1;  // -1: it had to be killed
    std::string err;
};

// Runs the game with `args`, killing it when it has not ended after `limit`.
GameRun run(const fs::path& dir, const std::vector<std::string>& args, std::chrono::seconds limit) {
    const fs::path err = dir / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_RDWR);
        if (e < 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(e, 2) < 0) _exit(120);
        std::vector<std::string> all = {game()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(122);
    }
    GameRun r;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.err = readFile(err);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    else r.status = 128 + WTERMSIG(status);
    r.err = readFile(err);
    return r;
}

}  // namespace

TEST(InputsStart, WhatIsNoFileToReadIsRefusedWithOneLine) {
    TempDir temp("inputs_start");
    const fs::path& root = temp.path();
    const std::string fifo = (root / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = (root / "folder").string();
    fs::create_directory(folder);
    // Sparse: 17 MiB that take no disk.
    const std::string huge = (root / "huge.rps").string();
    { std::ofstream(huge) << "frames 1\n"; }
    fs::resize_file(huge, 17u << 20);
    const std::string script = (root / "quit.rps").string();
    { std::ofstream(script) << "frames 1\n"; }

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;  // the one line on standard error
    };
    const std::vector<Case> cases = {
        {"a FIFO as the script", {"--script", fifo}, fifo + ":0: a readable script, found a FIFO"},
        {"a device as the script", {"--script", "/dev/zero"}, "/dev/zero:0: a readable script, found a device"},
        {"a folder as the script", {"--script", folder}, folder + ":0: a readable script, found a directory"},
        {"a huge script", {"--script", huge},
         huge + ":0: a readable script, found a file of 17825792 bytes, beyond the 16777216 this can be"},
        {"a FIFO as the settings", {"--settings", fifo, "--script", script},
         "ramprider: the settings file '" + fifo + "' is a FIFO, not a settings file to read"},
        {"a folder as the settings", {"--settings", folder, "--script", script},
         "ramprider: the settings file '" + folder + "' is a directory, not a settings file to read"},
        {"a FIFO nobody reads as the log", {"--log", fifo, "--script", script},
         "ramprider: cannot write the log file '" + fifo + "': it is a FIFO nobody reads"},
        {"a folder as the log", {"--log", folder, "--script", script},
         "ramprider: cannot write the log file '" + folder + "': it is a directory"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / std::to_string(n++);
        fs::create_directory(dir);
        std::vector<std::string> args = {"--headless", "--prefs", (dir / "prefs.db").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameRun r = run(dir, args, std::chrono::seconds(20));
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.line + "\n");
    }
}
