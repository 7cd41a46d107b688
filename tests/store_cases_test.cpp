// Every kind of trouble a store path can hold, opened to play and to look: what the game
// gets, what it says, and that nothing but our own damaged store is ever moved, replaced or
// written over.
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
#include <memory>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

#include "fault_vfs.h"
#include "permissions.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "store_files.h"

namespace fs = std::filesystem;
using rp::PrefStore;
using Status = PrefStore::Status;
using Access = PrefStore::Access;

namespace {

using namespace store_files;

// One round's private folder. `path` starts as prefs.db inside it, but `make` may point it
// elsewhere, as the device row does with /dev/null, so later code reads it after `make`.
struct Fixture {
    fs::path dir;
    std::string path;  // where the store is looked for
};

// Something that must hold while the store is opened: a full disk, a lock, dropped rights.
using During = std::function<std::shared_ptr<void>(Fixture&)>;

// `make` prepares the disk before the first snapshot, `during` supplies what is held while the
// store is opened, and `play` and `look` are the results wanted for the two kinds of access.
struct Case {
    const char* name;
    std::function<void(Fixture&)> make;
    Status play, look;
    const char* why;  // what the message says, besides the path
    int bank;         // the bank a store given by the open reads (-1: no store)
    During during = nullptr;
};

// Root bypasses file modes through CAP_DAC_OVERRIDE, so a test run as root would not be refused in
// the permission rows. The shared_ptr<void> still destroys the real type when the caller lets go.
std::shared_ptr<void> permissions(Fixture&) {
    auto p = std::make_shared<PermissionsApply>();
    EXPECT_TRUE(p->ok()) << "running as root without the right to drop CAP_DAC_OVERRIDE";
    return p;
}

// Another program with the store open in a process of its own (SQLite's locks are the
// process's), holding what `sql` leaves it holding until the case is over.
std::shared_ptr<void> otherProgram(const std::string& path, const char* sql) {
    char ready = 0;
    pid_t child = childThatWaits(
        [&] {
            sqlite3* tool = nullptr;
            if (sqlite3_open(path.c_str(), &tool) != SQLITE_OK) return 'n';
            return sqlite3_exec(tool, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
        },
        ready);
    EXPECT_EQ(ready, 'y');
    return std::shared_ptr<void>(nullptr, [child, path](void*) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // The last connection to close takes the journal files the killed one left.
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"missing", [](Fixture&) {}, Status::Ok, Status::Missing, "", 0},
        {"a good store", [](Fixture& f) { makeStore(f.path); }, Status::Ok, Status::Ok, "", 750},
        {"an empty file", [](Fixture& f) { writeFile(f.path, ""); }, Status::Ok, Status::Ok, "", 0},
        {"a text file", [](Fixture& f) { writeFile(f.path, "bank = 1000000\n"); }, Status::NotAStore,
         Status::NotAStore, "is not a ramprider store: it is not an SQLite database", -1},
        {"a few bytes", [](Fixture& f) { writeFile(f.path, "hi"); }, Status::NotAStore, Status::NotAStore,
         "it is not an SQLite database", -1},
        {"a directory", [](Fixture& f) { fs::create_directory(f.path); }, Status::NotAStore,
         Status::NotAStore, "is not a ramprider store: it is a directory", -1},
        {"a device", [](Fixture& f) { f.path = "/dev/null"; }, Status::NotAStore, Status::NotAStore,
         "/dev/null is not a ramprider store: it is a device", -1},
        {"a FIFO", [](Fixture& f) { ASSERT_EQ(mkfifo(f.path.c_str(), 0644), 0); }, Status::NotAStore,
         Status::NotAStore, "it is a FIFO", -1},
        {"a symlink to a directory",
         [](Fixture& f) {
             fs::create_directory(f.dir / "elsewhere");
             fs::create_symlink(f.dir / "elsewhere", f.path);
         },
         Status::NotAStore, Status::NotAStore, "it is a symbolic link to a directory", -1},
        {"a symlink to a device", [](Fixture& f) { fs::create_symlink("/dev/null", f.path); },
         Status::NotAStore, Status::NotAStore, "it is a symbolic link to a device", -1},
        {"a symlink to nothing", [](Fixture& f) { fs::create_symlink(f.dir / "nowhere.db", f.path); },
         Status::NotAStore, Status::NotAStore, "it is a symbolic link to nothing", -1},
        {"a symlink to a good store",
         [](Fixture& f) {
             makeStore((f.dir / "real.db").string());
             fs::create_symlink(f.dir / "real.db", f.path);
         },
         Status::Ok, Status::Ok, "", 750},
        {"SQLite's name for memory", [](Fixture& f) { f.path = ":memory:"; }, Status::NotAStore,
         Status::NotAStore, "a database in memory", -1},
        {"an SQLite URI",
         [](Fixture& f) { f.path = "file:" + (f.dir / "prefs.db").string() + "?mode=memory"; },
         Status::NotAStore, Status::NotAStore, "an SQLite URI", -1},
        {"an SQLite URI naming a file", [](Fixture& f) { f.path = "file:prefs.db"; }, Status::NotAStore,
         Status::NotAStore, "an SQLite URI", -1},
        {"another program's database",
         [](Fixture& f) { rawSql(f.path, "CREATE TABLE scores(name TEXT, points INTEGER);"); },
         Status::NotAStore, Status::NotAStore, "another program's database", -1},
        {"a damaged store", [](Fixture& f) { makeDamagedStore(f.path); }, Status::Recovered,
         Status::Damaged, "damaged", 0},
        {"our marker but the table is missing",
         [](Fixture& f) {
             rawSql(f.path, "PRAGMA application_id=1380995654; PRAGMA user_version=1; CREATE TABLE other(a);");
         },
         Status::Recovered, Status::Damaged, "the prefs table is missing", 0},
        {"a damaged store behind a symlink",
         [](Fixture& f) {
             makeDamagedStore((f.dir / "real.db").string());
             fs::create_symlink(f.dir / "real.db", f.path);
         },
         Status::Damaged, Status::Damaged, "is damaged", -1},
        {"a newer version",
         [](Fixture& f) {
             rawSql(f.path, "PRAGMA application_id=1380995654; PRAGMA user_version=2;"
                            "CREATE TABLE prefs(key, kind, data);");
         },
         Status::Newer, Status::Newer, "a newer version of ramprider (store version 2", -1},
        {"a read-only file",
         [](Fixture& f) {
             makeStore(f.path);
             fs::permissions(f.path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         Status::ReadOnly, Status::Ok, "read-only", 750, permissions},
        {"a read-only folder",
         [](Fixture& f) {
             makeStore(f.path);
             fs::permissions(f.dir, fs::perms::owner_read | fs::perms::owner_exec);
         },
         Status::ReadOnly, Status::Ok, "read-only", 750, permissions},
        {"an unreadable file",
         [](Fixture& f) {
             makeStore(f.path);
             fs::permissions(f.path, fs::perms::owner_write);
         },
         Status::Unreadable, Status::Unreadable, "Permission denied", -1, permissions},
        {"a full disk",
         [](Fixture& f) { makeStore(f.path); },
         Status::Ok, Status::Ok, "", 750,
         [](Fixture&) {
             auto vfs = std::make_shared<testing_vfs::FaultVfs>();
             vfs->failWrites = SQLITE_FULL;
             vfs->failShmGrow = SQLITE_IOERR_SHMSIZE;
             return vfs;
         }},
        {"an I/O error",
         [](Fixture& f) { makeStore(f.path); },
         Status::Unreadable, Status::Unreadable, "disk I/O error", -1,
         [](Fixture&) {
             auto vfs = std::make_shared<testing_vfs::FaultVfs>();
             vfs->failReads = SQLITE_IOERR_READ;
             return vfs;
         }},
        {"locked by another program",
         [](Fixture& f) { makeStore(f.path); },
         Status::Unreadable, Status::Unreadable, "locked", -1,
         [](Fixture& f) { return otherProgram(f.path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;"); }},
        {"its write lock held by another program",
         [](Fixture& f) { makeStore(f.path); },
         Status::Unreadable, Status::Ok, "locked", 750,
         [](Fixture& f) { return otherProgram(f.path, "BEGIN IMMEDIATE;"); }},
        {"in use by another ramprider",
         [](Fixture& f) { makeStore(f.path); },
         Status::InUse, Status::Ok, "in use by another ramprider", 750,
         [](Fixture& f) -> std::shared_ptr<void> {
             std::shared_ptr<PrefStore> other = PrefStore::open(f.path);
             EXPECT_TRUE(other);
             return other;
         }},
        {"in use by another ramprider through a symbolic link",
         [](Fixture& f) {
             makeStore((f.dir / "real.db").string());
             fs::create_symlink(f.dir / "real.db", f.path);
         },
         Status::InUse, Status::Ok, "in use by another ramprider", 750,
         [](Fixture& f) -> std::shared_ptr<void> {
             std::shared_ptr<PrefStore> other = PrefStore::open((f.dir / "real.db").string());
             EXPECT_TRUE(other);
             return other;
         }},
        {"in use by another ramprider through a hard link",
         [](Fixture& f) {
             makeStore((f.dir / "real.db").string());
             fs::create_hard_link(f.dir / "real.db", f.path);
         },
         Status::InUse, Status::Ok, "in use by another ramprider", 750,
         [](Fixture& f) -> std::shared_ptr<void> {
             std::shared_ptr<PrefStore> other = PrefStore::open((f.dir / "real.db").string());
             EXPECT_TRUE(other);
             return other;
         }},
    };
    return all;
}

class StoreCases : public ::testing::Test {
protected:
    TempDir temp{"store_cases"};
    const fs::path& root = temp.path();
};

// With position 0, rfind can match only at the start. "prefs.db-wal" starts with "prefs.db-",
// while "prefs.db.lock" does not.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST_F(StoreCases, EachKindOfTroubleIsNamedAndNothingButOurDamagedStoreMoves) {
    int round = 0;
    for (const Case& c : cases()) {
        for (Access access : {Access::Play, Access::Look}) {
            const bool play = access == Access::Play;
            const Status want = play ? c.play : c.look;
            SCOPED_TRACE(std::string(c.name) + (play ? ", to play" : ", to look"));
            Fixture f{root / std::to_string(round++), ""};
            fs::create_directory(f.dir);
            f.path = (f.dir / "prefs.db").string();
            c.make(f);
            if (::testing::Test::HasFatalFailure()) return;
            const std::string name = fs::path(f.path).filename().string();
            const auto before = snapshot(f.dir);
            const bool devExisted = fs::exists("/dev/null.lock");

            {
                std::shared_ptr<void> during = c.during ? c.during(f) : nullptr;
                rp::log::Capture capture;
                PrefStore::Opened o = PrefStore::openFor(f.path, access);
                EXPECT_EQ(int(o.status), int(want)) << o.message;
                EXPECT_TRUE(capture.lines().empty()) << "openFor leaves the telling to its caller";
                if (want == Status::Ok || want == Status::Missing) {
                    EXPECT_TRUE(o.message.empty()) << o.message;
                } else {
                    EXPECT_NE(o.message.find(f.path), std::string::npos) << o.message;
                    EXPECT_NE(o.message.find(c.why), std::string::npos) << o.message;
                }
                EXPECT_EQ(o.notice.empty(), want != Status::Recovered && want != Status::ReadOnly) << o.notice;
                const bool given = want == Status::Ok || want == Status::Recovered || want == Status::ReadOnly;
                ASSERT_EQ(bool(o.store), given);
                if (o.store) {
                    EXPECT_EQ(o.store->GetInt("TotalEarning"), want == Status::Recovered ? 0 : std::max(c.bank, 0));
                    EXPECT_EQ(o.store->readOnly(), want == Status::ReadOnly || !play);
                }
                if (o.store && want == Status::ReadOnly) {
                    // The session goes on in memory; the file is not touched.
                    o.store->SetInt("TotalEarning", 900);
                    EXPECT_EQ(o.store->GetInt("TotalEarning"), 900);
                    EXPECT_GT(o.store->unsavedWrites(), 0u);
                }
                // A full disk: the progress shows, and what the player does stays in memory.
                if (o.store && play && std::string(c.name) == "a full disk") {
                    EXPECT_FALSE(o.store->readOnly());
                    o.store->SetInt("TotalEarning", 900);
                    EXPECT_EQ(o.store->GetInt("TotalEarning"), 900);
                }
            }

            const auto after = snapshot(f.dir);
            if (want == Status::Recovered) {
                // The damaged file went aside whole, and a fresh store took its place.
                int aside = 0;
                for (const auto& [n, what] : after)
                    if (startsWith(n, name + ".corrupt-") && n.find("-wal") == std::string::npos &&
                        n.find("-shm") == std::string::npos) {
                        ++aside;
                        EXPECT_EQ(what, before.at(name));
                    }
                EXPECT_EQ(aside, 1);
                continue;
            }
            // Looking adds nothing at all; playing may add our lock file and, for a store
            // it opened, SQLite's own journal files beside it. Nothing else changes.
            for (const auto& [n, what] : before) {
                EXPECT_TRUE(after.count(n)) << n << " is gone";
                // An empty file is an empty store: playing makes it a real one.
                const bool growsUp = play && what == "file ";
                if (after.count(n) && n != name + ".lock" && !growsUp && (c.bank < 0 || !play || n == name)) {
                    EXPECT_EQ(after.at(n), what) << n << " changed";
                }
            }
            const bool opened = want == Status::Ok || want == Status::ReadOnly;
            for (const auto& [n, what] : after) {
                if (before.count(n)) continue;
                const bool ours = n == name || startsWith(n, name + "-") || startsWith(n, "real.db-");
                const bool allowed = play && (n == name + ".lock" || (opened && ours));
                EXPECT_TRUE(allowed) << n << " appeared";
            }
            if (want == Status::NotAStore) {
                for (const auto& [n, what] : after)
                    EXPECT_FALSE(n.find(".lock") != std::string::npos && !before.count(n)) << n;
            }
            EXPECT_EQ(fs::exists("/dev/null.lock"), devExisted);
            // SQLite's special names made nothing in the working folder either.
            EXPECT_FALSE(fs::exists(":memory:.lock"));
            EXPECT_FALSE(fs::exists("file:"));
            EXPECT_FALSE(fs::exists("file:prefs.db"));
            EXPECT_TRUE(fs::is_character_file("/dev/null"));
        }
    }
}

// The lock is what keeps two games from overwriting each other: the second is refused, and
// the lock goes with the process that held it, however that process ends.
TEST_F(StoreCases, ASecondProcessIsRefusedUntilTheFirstEndsEvenByAKill) {
    const std::string path = (root / "prefs.db").string();
    makeStore(path);
    char c = 0;
    std::unique_ptr<PrefStore> held;  // the child's, kept open until it is killed
    pid_t child = childThatWaits(
        [&] {
            // `held` lives outside the lambda so that the store outlasts its return. As a local it
            // would close and give up the lock at once.
            held = PrefStore::open(path);
            return held ? 'y' : 'n';
        },
        c);
    ASSERT_GT(child, 0);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(int(PrefStore::openFor(path, Access::Play).status), int(Status::InUse));
    // Looking while a game plays is fine.
    auto look = PrefStore::openFor(path, Access::Look);
    ASSERT_TRUE(look.store);
    EXPECT_EQ(look.store->GetInt("TotalEarning"), 750);
    look.store.reset();

    kill(child, SIGKILL);
    // kill only sends the signal. Waiting for the child to end means its lock is gone before the
    // next open, which would otherwise race with it.
    waitpid(child, nullptr, 0);
    auto again = PrefStore::openFor(path, Access::Play);
    EXPECT_EQ(int(again.status), int(Status::Ok)) << again.message;
    ASSERT_TRUE(again.store);
    EXPECT_EQ(again.store->GetInt("TotalEarning"), 750);
}

// Several first launches at the same instant: one makes the store, the others are refused,
// and none ever sees a half-made store and moves it aside.
TEST_F(StoreCases, FirstLaunchesAtTheSameMomentNeverMoveAFreshStoreAside) {
    constexpr int kRounds = 15;
    constexpr int kGames = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = root / std::to_string(round);
        // Neither folder exists yet, so the games race to create those as well as the store.
        const std::string path = (dir / "ramprider" / "prefs.db").string();
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> games;
        for (int g = 0; g < kGames; ++g) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                // A child that kept its own write end would hold the pipe open and wait for ever.
                // read returns 0 once all write ends are closed, and only an error is negative.
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) < 0) _exit(9);  // all start when the pipe closes
                auto o = PrefStore::openFor(path, Access::Play);
                if (o.store) o.store->SetInt("game", g);
                // _exit ends the child without closing `o`, so what SetInt wrote must already be
                // stored by then. Code 0 means a store, 1 a refusal, 2 anything else.
                _exit(o.status == Status::Ok ? 0 : o.status == Status::InUse ? 1 : 2);
            }
            games.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        int made = 0;
        for (pid_t pid : games) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_LT(WEXITSTATUS(status), 2) << "a game met neither the store nor the lock";
            if (WEXITSTATUS(status) == 0) ++made;
        }
        // At least one, not exactly one: a game that opens after the winner has exited finds the
        // lock free and succeeds too.
        EXPECT_GE(made, 1);
        for (const auto& e : fs::directory_iterator(dir / "ramprider"))
            EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << e.path();
        rp::log::Capture capture;
        // The children have all been waited for, so the lock is free. Only the presence of "game"
        // is checked, since several games may have written it and the last value is not fixed.
        auto store = PrefStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_TRUE(store->HasKey("game"));
    }
}

namespace {

// A store whose last write (a bank of 900 over the file's 750) is still in its WAL, with no
// -shm beside it: what a game killed while a copy was taken, or a tidied folder, leaves.
void makeStoreWithWal(const fs::path& dir, const std::string& name = "prefs.db") {
    const fs::path live = dir / "live";
    fs::create_directory(live);
    makeStore((live / name).string());
    auto store = PrefStore::open((live / name).string());
    ASSERT_TRUE(store);
    store->SetInt("TotalEarning", 900);
    fs::copy_file(live / name, dir / name);
    fs::copy_file(live / (name + "-wal"), dir / (name + "-wal"));
    store.reset();
    fs::remove_all(live);
}

}  // namespace

// Looking at a store whose WAL has no -shm beside it reads the WAL and makes nothing.
TEST_F(StoreCases, LookingAtAWalWithoutItsIndexReadsItAndWritesNothing) {
    makeStoreWithWal(root);
    const std::string path = (root / "prefs.db").string();
    const auto before = snapshot(root);
    {
        auto o = PrefStore::openFor(path, Access::Look);
        ASSERT_TRUE(o.store) << o.message;
        EXPECT_EQ(o.store->GetInt("TotalEarning"), 900);
    }
    EXPECT_EQ(snapshot(root), before);
}

// A run on a read-only store reads its WAL, leaves no journal file behind, and the store
// works as ever once it is writable again. Journal files an earlier version left read-only
// are given the store's bits back instead of failing every write.
TEST_F(StoreCases, AReadOnlyRunLeavesNothingALaterRunTripsOn) {
    const auto readOnlyBits = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto writableBits = readOnlyBits | fs::perms::owner_write;
    struct Leftover {
        const char* name;
        bool leftovers;  // the -wal and -shm are there at 0444 before the read-only run
    };
    for (const Leftover& c : {Leftover{"a WAL without its index", false}, Leftover{"read-only journal files", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / (c.leftovers ? "leftovers" : "wal");
        fs::create_directory(dir);
        makeStoreWithWal(dir);
        const std::string path = (dir / "prefs.db").string();
        if (c.leftovers) {
            writeFile(path + "-shm", "");
            fs::permissions(path + "-wal", readOnlyBits);
            fs::permissions(path + "-shm", readOnlyBits);
        }
        fs::permissions(path, readOnlyBits);
        const auto before = snapshot(dir);
        {
            PermissionsApply rights;
            ASSERT_TRUE(rights.ok());
            auto o = PrefStore::openFor(path, Access::Play);
            EXPECT_EQ(int(o.status), int(Status::ReadOnly)) << o.message;
            ASSERT_TRUE(o.store);
            EXPECT_EQ(o.store->GetInt("TotalEarning"), 900);
        }
        auto after = snapshot(dir);
        after.erase("prefs.db.lock");
        EXPECT_EQ(after, before);

        fs::permissions(path, writableBits);
        {
            PermissionsApply rights;
            auto o = PrefStore::openFor(path, Access::Play);
            EXPECT_EQ(int(o.status), int(Status::Ok)) << o.message;
            ASSERT_TRUE(o.store);
            EXPECT_EQ(o.store->GetInt("TotalEarning"), 900);
            rp::log::Capture capture;
            o.store->SetInt("TotalEarning", 1200);
            EXPECT_EQ(o.store->unsavedWrites(), 0u);
            EXPECT_TRUE(capture.lines().empty());
        }
        auto look = PrefStore::openFor(path, Access::Look);
        ASSERT_TRUE(look.store);
        EXPECT_EQ(look.store->GetInt("TotalEarning"), 1200);
    }
}

// Another program that takes the store's write lock in the middle of a session holds the
// writes back; closing the store waits for the lock and saves them, bank and unlock together.
TEST_F(StoreCases, WritesAnotherProgramsLockHeldBackAreSavedOnClosing) {
    const std::string path = (root / "prefs.db").string();
    makeStore(path);
    auto store = PrefStore::open(path);
    ASSERT_TRUE(store);
    sqlite3* tool = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &tool), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(tool, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    PrefStore::Batch results;
    results.SetInt("TotalEarning", 990);
    results.SetInt("Level2", 1);
    EXPECT_FALSE(store->Commit(results));
    EXPECT_GT(store->unsavedWrites(), 0u);
    // The tool lets go while the game is closing.
    std::thread release([tool] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(tool, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    store.reset();
    release.join();
    sqlite3_close(tool);
    auto look = PrefStore::openFor(path, Access::Look);
    ASSERT_TRUE(look.store);
    EXPECT_EQ(look.store->GetInt("TotalEarning"), 990);
    EXPECT_EQ(look.store->GetInt("Level2"), 1);
}
