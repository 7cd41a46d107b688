// The game itself on each kind of store trouble: `--print-prefs` looks and `--headless` starts
// a game. Checks the exit status, the one line on standard error and that the path and what
// lies beside it are as they were. RAMPRIDER_GAME runs another build of the game instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "permissions.h"
#include "engine/prefs.h"
#include "store_files.h"

namespace fs = std::filesystem;

namespace {

using namespace store_files;

// An empty environment variable counts as unset, so the run falls back to the compile-time macro
// of the same name, which has to be a string.
std::string game() {
    const char* other = std::getenv("RAMPRIDER_GAME");
    return other && *other ? other : RAMPRIDER_GAME;
}

struct GameRun {
    // Stays -1 when the fork fails or the game is ended by a signal, so a crash matches none of
    // the exit statuses the tests expect.
    int status = -1;
    std::string out, err;
};

// Runs the game with `args`, standard output and error into files, rights as a normal user has.
GameRun run(const fs::path& dir, const std::vector<std::string>& args) {
    // The captured output goes beside `dir` and not into it: folder `root/6` gives `root/6.out`.
    // Inside, it would show up in the snapshots as a new file, and it could not be created at all
    // in the read-only folder.
    const fs::path out = dir.parent_path() / (dir.filename().string() + ".out");
    const fs::path err = dir.parent_path() / (dir.filename().string() + ".err");
    pid_t pid = fork();
    if (pid == 0) {
        // The setting outlasts execv for an ordinary program, so a game that hangs does not
        // outlive a test that was killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 120, 121 and 122 mark a child that did not get as far as the game, apart from the 0 and
        // 2 the tests expect. `_exit` skips the exit handlers and unflushed buffers copied from
        // the test process.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(120);
        // Done in the child alone, so the test process keeps its own rights, and before execv, so
        // the game starts without the overrides. The read-only cases depend on this when the tests
        // run as root.
        if (!dropPermissionOverridesForExec()) _exit(121);
        std::vector<std::string> all = {game()};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of `all`, which must not change from here until
        // execv. The null pointer ends the list, as execv requires.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(122);
    }
    GameRun r;
    int status = 0;
    // The wait comes before the files are read, so the game has finished writing them. WEXITSTATUS
    // means something only after a normal exit.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

struct Case {
    const char* name;
    // Puts the trouble in place. `path` arrives as the usual store name inside `dir`, and a case
    // may point it elsewhere, as the device does.
    std::function<void(const fs::path& dir, std::string& path)> make;
    int lookStatus;
    int playStatus;
    // The line standard error holds after PATH, for both runs; empty: nothing there.
    const char* line;
    // Files beside the store that a start may leave (the lock, SQLite's journals).
    bool startWrites = false;
};

constexpr const char* kNotAnSqliteFile = " is not a ramprider store: it is not an SQLite database";

}  // namespace

class StoreStart : public ::testing::Test {
protected:
    TempDir temp{"store_start"};
    // Refers into `temp`, so it must stay declared after it: members are initialised in the order
    // they are declared.
    const fs::path& root = temp.path();
};

TEST_F(StoreStart, LookingAndStartingLeaveWhatIsNotOursAsItIs) {
    const std::vector<Case> cases = {
        {"a text file", [](const fs::path&, std::string& p) { writeFile(p, "bank = 1000000\n"); }, 2, 2,
         kNotAnSqliteFile},
        {"a directory", [](const fs::path&, std::string& p) { fs::create_directory(p); }, 2, 2,
         " is not a ramprider store: it is a directory"},
        {"a device", [](const fs::path&, std::string& p) { p = "/dev/null"; }, 2, 2,
         " is not a ramprider store: it is a device"},
        {"a symlink to a directory",
         [](const fs::path& dir, std::string& p) {
             fs::create_directory(dir / "saves");
             fs::create_symlink(dir / "saves", p);
         },
         2, 2, " is not a ramprider store: it is a symbolic link to a directory"},
        {"another program's database", [](const fs::path&, std::string& p) { rawSql(p, "CREATE TABLE t(a);"); },
         2, 2, " is not a ramprider store: it is another program's database (application id 0)"},
        {"a newer version",
         [](const fs::path&, std::string& p) {
             // Sets an application id as well as the version: the case above expects a database
             // with id 0 to be refused as another program's, whatever its version.
             rawSql(p, "PRAGMA application_id=1380995654; PRAGMA user_version=9; CREATE TABLE prefs(k, v);");
         },
         2, 2,
         " cannot be used: it was made by a newer version of ramprider (store version 9, this version "
         "knows 1); it is left as it is"},
        {"a read-only file",
         [](const fs::path&, std::string& p) {
             makeStore(p);
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         0, 0, "", true},
        {"a read-only folder",
         [](const fs::path& dir, std::string& p) {
             // The store has to be made first, since no file can be created in the folder once its
             // write permission is gone.
             makeStore(p);
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
         },
         0, 0, "", true},
    };

    int n = 0;
    for (const Case& c : cases) {
        // An older build renames what it cannot open, and /dev/null is the system's.
        if (std::getenv("RAMPRIDER_GAME") && std::string(c.name) == "a device") continue;
        for (bool play : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (play ? ", starting the game" : ", --print-prefs"));
            // Each run gets its own folder, so a start is not affected by what the look before it
            // left. `n` goes up here, so the first run uses folder `0` with `1.rps` and `1.log`.
            const fs::path dir = root / std::to_string(n++);
            fs::create_directory(dir);
            fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
            std::string path = (dir / "prefs.sqlite3").string();
            c.make(dir, path);
            // A failed ASSERT inside `make` returns only from the helper it stands in, so the test
            // has to stop itself here.
            if (HasFatalFailure()) return;
            // Taken after `make` and before the run. The script and the log lie in `root`, outside
            // `dir`, and so stay out of the comparison.
            const auto before = snapshot(dir);
            const fs::path script = root / (std::to_string(n) + ".rps");
            writeFile(script, "expect-pref int TotalEarning 750\nframes 3\n");
            const fs::path log = root / (std::to_string(n) + ".log");

            GameRun r = play ? run(dir, {"--headless", "--prefs", path, "--log", log.string(), "--script", script.string()})
                         : run(dir, {"--print-prefs", "--prefs", path});
            EXPECT_EQ(r.status, play ? c.playStatus : c.lookStatus) << r.err << readFile(log);
            if (*c.line) {
                // Compares the whole of standard error, so a second line or a changed word fails
                // as well.
                EXPECT_EQ(r.err, "ramprider: " + path + c.line + "\n");
            } else {
                EXPECT_EQ(r.err, "");
                if (!play) {
                    EXPECT_EQ(r.out, "int TotalEarning 750\n");
                }
            }
            // Picks the two read-only cases by their names; a case renamed without "read-only"
            // would skip this check without a word.
            if (play && std::string(c.name).find("read-only") != std::string::npos) {
                EXPECT_NE(readFile(log).find("opens read-only"), std::string::npos) << readFile(log);
            }

            const auto after = snapshot(dir);
            // The comparison goes both ways: this loop finds what is gone or changed, the next one
            // what is new. The ASSERT also keeps `at` from throwing on a missing name.
            for (const auto& [name, what] : before) {
                ASSERT_TRUE(after.count(name)) << name << " is gone";
                EXPECT_EQ(after.at(name), what) << name << " changed";
            }
            for (const auto& [name, what] : after) {
                if (!before.count(name)) {
                    // `rfind(..., 0) == 0` tests for a prefix: `prefs.sqlite3-wal` may appear
                    // after a start that is allowed to write, while `other.db` may not, and a look
                    // may add nothing.
                    EXPECT_TRUE(play && c.startWrites && name.rfind("prefs.sqlite3", 0) == 0) << name << " appeared";
                }
            }
            // In the device case the store lies outside `dir`, where the snapshots cannot see it,
            // so the device itself is checked here.
            EXPECT_TRUE(fs::is_character_file("/dev/null"));
            EXPECT_FALSE(fs::exists("/dev/null.lock"));
        }
    }
}

TEST_F(StoreStart, ADamagedStoreIsMovedAsideOnlyByAStart) {
    const fs::path dir = root / "damaged";
    fs::create_directory(dir);
    const std::string path = (dir / "prefs.sqlite3").string();
    makeDamagedStore(path);
    const std::string bytes = readFile(path);

    GameRun look = run(dir, {"--print-prefs", "--prefs", path});
    EXPECT_EQ(look.status, 2);
    // Only the beginning is compared, because the reason in the brackets is left open.
    EXPECT_EQ(look.err.rfind("ramprider: " + path + " is damaged (", 0), 0u) << look.err;
    EXPECT_EQ(readFile(path), bytes);

    const fs::path script = root / "fresh.rps";
    // The started game must find no bank at all, which shows that it plays on a new store and not
    // on remains of the damaged one.
    writeFile(script, "expect-no-pref TotalEarning\nframes 3\n");
    GameRun start = run(dir, {"--headless", "--prefs", path, "--log", (root / "damaged.log").string(), "--script",
                          script.string()});
    EXPECT_EQ(start.status, 0) << start.err;
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Journals moved along with the store may carry the same mark in their names; leaving out
        // `-wal` and `-shm` counts the database file alone. There must be exactly one, with the
        // damaged bytes unchanged.
        if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            ++aside;
            EXPECT_EQ(readFile(e.path()), bytes);
        }
    }
    EXPECT_EQ(aside, 1);
}

// Two games on one store overwrote each other's progress; the second is now refused.
TEST_F(StoreStart, ASecondGameOnTheSameStoreIsRefused) {
    const fs::path dir = root / "shared";
    fs::create_directory(dir);
    const std::string path = (dir / "prefs.sqlite3").string();
    makeStore(path);
    // Stays open to the end of the test, so both runs below meet a store in use. `makeStore` has
    // closed its own handle by now.
    auto first = rp::PrefStore::open(path);  // the game already playing
    ASSERT_TRUE(first);
    const fs::path script = root / "second.rps";
    writeFile(script, "frames 3\n");
    GameRun second = run(dir, {"--headless", "--prefs", path, "--script", script.string()});
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "ramprider: " + path + " is in use by another ramprider; close that one first\n");
    // Looking is fine meanwhile.
    GameRun look = run(dir, {"--print-prefs", "--prefs", path});
    EXPECT_EQ(look.status, 0) << look.err;
    EXPECT_EQ(look.out, "int TotalEarning 750\n");
}
