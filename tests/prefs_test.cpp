/*
 * Runs PrefStore against a real SQLite file in a temporary directory and checks both what the
 * running session reads and what is there once the file has been closed and opened again. Most
 * tests follow one path: open, write, read back, reopen(), read again, so a value that lived only
 * in memory shows up as a failure. Damage is made from outside the class, with raw SQL,
 * overwritten bytes or a FaultVfs that fails reads or writes while it is in scope. Log lines are
 * collected by a Capture and counted, because how often trouble is reported is part of what is
 * checked. The final test drives the PlayerPrefs functions, which forward to whichever store is
 * currently set.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <bit>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "fault_vfs.h"
#include "engine/log.h"
#include "store_files.h"

namespace fs = std::filesystem;
using rp::PrefStore;
using store_files::rawSql;
using store_files::readFile;
using store_files::writeFile;

namespace {

// GoogleTest builds a new fixture object for each test, so no file or open store carries over from
// one test to the next.
class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, so tmpl holds the real directory name afterwards
        // and needs a writable buffer.
        std::string tmpl = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = (dir / "prefs.db").string();
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed cleanup there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Uses the current value of path, so a test may point it elsewhere first. The result can be
    // null, which is why callers assert on store next. Whatever was set on the old object, such as
    // a trouble listener, is gone.
    void reopen() {
        store.reset();  // the old connection closes before the new one opens
        store = PrefStore::open(path);
    }

    // The first column of the first row, or -1.
    static long long rawInt(const std::string& file, const char* sql) {
        // Both handles start null because finalize and close accept null, so one cleanup path
        // serves every outcome. sqlite3_open can hand back a handle even when it fails, and that
        // one must be closed too. The statement goes first, since sqlite3_close refuses while one
        // is still open.
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        long long value = -1;
        if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }

    // Lists the stores that were moved aside in dir. A name must start with the prefix, and the
    // -wal and -shm companions are left out, so one store moved aside with its companions counts
    // once.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                found.push_back(e.path());
        }
        return found;
    }

    fs::path dir;
    std::string path;
    // Null until a test opens it. PlayerPrefs is only lent the raw pointer, so it has to be
    // detached before this is reset.
    std::unique_ptr<PrefStore> store;
};

// Our store with everything after SQLite's header garbled: SQLite itself says it is damaged.
void damage(const std::string& file) {
    {
        // The inner scope closes this connection before the plain SQLite one below opens the same
        // file.
        auto store = PrefStore::open(file);
        ASSERT_TRUE(store);
        store->SetInt("bank", 1000);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The 20000 random bytes make the file span many pages, so there is plenty of content past the
    // header to garble.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE filler(a); INSERT INTO filler VALUES(randomblob(20000));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection also folds any write-ahead log into the main file, so the bytes
    // read next are the whole database.
    sqlite3_close(db);
    std::string bytes = readFile(file);
    // SQLite's header is the first 100 bytes, so the file still looks like a database from its
    // start. From there each byte depends on its position: at n = 100 it is 700 modulo 256, which
    // is 188.
    for (size_t n = 100; n < bytes.size(); ++n) bytes[n] = char(n * 7);
    writeFile(file, bytes);
}

// Formats a local time the way the tests expect it in the name of a store moved aside, so the two
// formats must stay the same. Five past nine in the evening ends in -210500.
std::string stampAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

}  // namespace

TEST_F(PrefStoreTest, ValuesSurviveTheSessionAndAReopen) {
    // Only the field that matches type is written and compared; the other two are fillers.
    struct Case {
        const char* key;
        PrefStore::Type type;
        int i;
        float f;
        std::string s;
    };
    using T = PrefStore::Type;
    // Keys must be unique, because the last check compares the number of stored entries with the
    // number of cases. The value holding a zero byte is given an explicit length, as a plain
    // literal would end after the first letter. The quoted SQL appears both as a value and as a
    // key, and must be kept as ordinary text in both places.
    const std::vector<Case> cases = {
        {"int/zero", T::Int, 0, 0, ""},
        {"int/max", T::Int, INT_MAX, 0, ""},
        {"int/min", T::Int, INT_MIN, 0, ""},
        {"float/fraction", T::Float, 0, 0.1f, ""},
        {"float/negzero", T::Float, 0, -0.0f, ""},
        {"float/denormal", T::Float, 0, std::numeric_limits<float>::denorm_min(), ""},
        {"float/max", T::Float, 0, std::numeric_limits<float>::max(), ""},
        {"float/inf", T::Float, 0, -std::numeric_limits<float>::infinity(), ""},
        {"float/nan", T::Float, 0, std::numeric_limits<float>::quiet_NaN(), ""},
        {"string/empty", T::String, 0, 0, ""},
        {"string/utf8", T::String, 0, 0, "Tr\xc3\xa4ume \xf0\x9f\x8f\x8d"},
        {"string/nul", T::String, 0, 0, std::string("a\0b", 3)},
        {"string/long", T::String, 0, 0, std::string(100000, 'x')},
        {"string/quote", T::String, 0, 0, "'); DROP TABLE prefs; --"},
        {"'); DROP TABLE prefs; --", T::Int, 7, 0, ""},
    };

    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    for (const Case& c : cases) {
        switch (c.type) {
        case T::Int: store->SetInt(c.key, c.i); break;
        case T::Float: store->SetFloat(c.key, c.f); break;
        case T::String: store->SetString(c.key, c.s); break;
        }
    }

    auto check = [&](const char* when) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(when) + " " + c.key);
            // HasKey is asked first, so a lost key is told apart from a wrong value. The default
            // 12345 used below is no case's value, so a read that falls back to it cannot pass.
            ASSERT_TRUE(store->HasKey(c.key));
            switch (c.type) {
            case T::Int: EXPECT_EQ(store->GetInt(c.key, 12345), c.i); break;
            case T::Float: {
                float got = store->GetFloat(c.key, 12345.0f);
                // NaN compares unequal even to itself, so only its being NaN is checked, not its
                // exact bits.
                if (std::isnan(c.f))
                    EXPECT_TRUE(std::isnan(got));
                else  // bit-exact: -0.0 and denormals must not be rounded away
                    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(c.f));
                break;
            }
            case T::String: EXPECT_EQ(store->GetString(c.key, "default"), c.s); break;
            }
        }
    };
    check("same session");
    reopen();
    ASSERT_TRUE(store);
    check("after reopen");
    EXPECT_EQ(store->All().size(), cases.size());
}

TEST_F(PrefStoreTest, MissingKeysAndOtherTypesReadAsTheDefault) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetInt("missing", -3), -3);
    EXPECT_EQ(store->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store->GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetString("missing", "none"), "none");
    EXPECT_FALSE(store->HasKey("missing"));

    store->SetInt("i", 4);
    store->SetFloat("f", 4.5f);
    store->SetString("s", "4");
    // A read of the wrong type gives the caller's default and converts nothing: the string "4"
    // does not read as the integer 4, nor the integer 4 as 4.0.
    EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetString("f", "d"), "d");
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);

    // Keys are case-sensitive.
    EXPECT_FALSE(store->HasKey("I"));
    // Writing the capital key must add a second entry, not overwrite the first.
    store->SetInt("I", 5);
    EXPECT_EQ(store->GetInt("i"), 4);
    EXPECT_EQ(store->GetInt("I"), 5);
}

TEST_F(PrefStoreTest, ASetOfAnotherTypeReplacesTheValue) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bike", 3);
    store->SetString("bike", "chopper");
    // The key has one value of one type. Once the string is set, the old integer 3 must not be
    // readable any more.
    EXPECT_EQ(store->GetInt("bike", -1), -1);
    EXPECT_EQ(store->GetString("bike"), "chopper");
    store->SetFloat("bike", 1.5f);
    EXPECT_EQ(store->GetString("bike", "gone"), "gone");

    reopen();
    ASSERT_TRUE(store);
    auto all = store->All();
    // One entry after three writes of three types shows that the replaced values left no rows
    // behind in the file.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, PrefStore::Type::Float);
    EXPECT_EQ(all[0].f, 1.5f);
}

TEST_F(PrefStoreTest, DeletedKeysStayDeleted) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->SetInt("c", 3);
    store->DeleteKey("b");
    // Deleting a key that was never set must do no harm to the others.
    store->DeleteKey("never-set");
    EXPECT_FALSE(store->HasKey("b"));
    reopen();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->GetInt("c"), 3);
    store->DeleteAll();
    EXPECT_TRUE(store->All().empty());
    // Reopening shows that DeleteAll emptied the file and not just the copy in memory.
    reopen();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->All().empty());
}

TEST_F(PrefStoreTest, AllIsSortedByBytes) {
    // Bytes above 0x7f must sort after ASCII, as unsigned bytes, not as signed chars.
    const std::vector<std::string> sorted = {"",       "B", "Z", "a", "ab",
                                             "a\x7f", "b", "\xc3\xa9t\xc3\xa9"};
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    // Inserts in shuffled order, each key holding its own index in sorted, so the value read back
    // tells which key it came with. Insertion order therefore cannot pass for sorted order.
    for (size_t n : {6u, 2u, 7u, 0u, 4u, 1u, 5u, 3u}) store->SetInt(sorted[n], int(n));
    // Replaces the integer 6 under "b", so a change of type must keep the key's place and add no
    // second entry.
    store->SetString("b", "text");

    for (const char* when : {"same session", "after reopen"}) {
        SCOPED_TRACE(when);
        auto all = store->All();
        ASSERT_EQ(all.size(), sorted.size());
        for (size_t n = 0; n < sorted.size(); ++n) {
            EXPECT_EQ(all[n].key, sorted[n]);
            if (sorted[n] == "b") {
                EXPECT_EQ(all[n].type, PrefStore::Type::String);
                EXPECT_EQ(all[n].s, "text");
            } else {
                EXPECT_EQ(all[n].type, PrefStore::Type::Int);
                EXPECT_EQ(all[n].i, int(n));
            }
        }
        // The reopen at the end of the first pass supplies the store for the second, so the order
        // is checked both as built in memory and as loaded from the file.
        reopen();
        ASSERT_TRUE(store);
    }
}

TEST_F(PrefStoreTest, ABatchAppliesAllItsWritesInOrder) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bank", 1000);
    store->SetInt("stale", 1);

    // Nothing reaches the store until Commit. The batch mixes overwriting, adding, writing one key
    // twice and deleting, so both completeness and order matter.
    PrefStore::Batch buy;
    buy.SetInt("bank", 600);
    buy.SetInt("bike/chopper", 1);
    buy.SetFloat("price", 400.0f);
    buy.SetString("bike/selected", "scooter");
    buy.SetString("bike/selected", "chopper");  // the later write wins
    buy.DeleteKey("stale");
    EXPECT_TRUE(store->Commit(buy));

    for (const char* when : {"same session", "after reopen"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(store->GetInt("bank"), 600);
        EXPECT_EQ(store->GetInt("bike/chopper"), 1);
        EXPECT_EQ(store->GetFloat("price"), 400.0f);
        EXPECT_EQ(store->GetString("bike/selected"), "chopper");
        EXPECT_FALSE(store->HasKey("stale"));
        reopen();
        ASSERT_TRUE(store);
    }
    // An empty batch has nothing to write and counts as a success.
    EXPECT_TRUE(store->Commit(PrefStore::Batch{}));
}

// A full disk or a failing medium: the player keeps playing on what is in memory, hears
// about it once, and the first write that works again saves everything that had failed.
TEST_F(PrefStoreTest, AFailedWriteIsToldOnceKeptInMemoryAndSavedByTheNextWrite) {
    for (int code : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
        SCOPED_TRACE(code == SQLITE_FULL ? "full disk" : "I/O error");
        // Closes the store before its directory is deleted, so the second error code starts from a
        // new file with no leftovers from the first.
        store.reset();
        fs::remove_all(dir);
        fs::create_directory(dir);
        store = PrefStore::open(path);
        ASSERT_TRUE(store);
        store->SetInt("bank", 1000);
        store->SetString("name", "old");
        std::vector<std::string> told;
        // The listener holds told by reference, and told lives for one pass of the loop, so this
        // store must not report trouble after the pass ends.
        store->setTroubleListener([&](const std::string& notice) { told.push_back(notice); });

        {
            // The store is already open here, so the faults have to reach an existing connection.
            // They end with this scope, which is what lets the later write of "coins" succeed.
            testing_vfs::FaultVfs vfs;
            vfs.failWrites = code;
            rp::log::Capture capture;
            store->SetInt("bank", 600);
            PrefStore::Batch buy;
            buy.SetInt("bank", 400);
            buy.SetInt("bike/chopper", 1);
            // False means not saved, yet the batch still takes effect in memory: bank reads 400
            // below, not the 600 set before it.
            EXPECT_FALSE(store->Commit(buy));
            store->SetString("name", "new");
            // The file still holds "old" under this key. The deletion itself must be remembered as
            // unsaved, or the old name would come back after the reopen.
            store->DeleteKey("name");
            store->SetFloat("best", 12.5f);
            auto lines = capture.lines();
            // Five calls fail in this scope, but the log gets one line and the listener one notice
            // for the whole spell.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("kept in memory"), std::string::npos) << lines[0];
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], code == SQLITE_FULL ? "Progress could not be saved: the disk is full"
                                                   : "Progress could not be saved: the save file cannot be written");
            // The session reads what the player did.
            EXPECT_EQ(store->GetInt("bank"), 400);
            EXPECT_EQ(store->GetInt("bike/chopper"), 1);
            EXPECT_FALSE(store->HasKey("name"));
            EXPECT_EQ(store->GetFloat("best"), 12.5f);
            // Counts keys, not calls. Six changes were made, but they touch only bank,
            // bike/chopper, name and best, and the deleted name is one of the four.
            EXPECT_EQ(store->unsavedWrites(), 4u);
        }

        // Space again: the next write carries every change that had failed.
        rp::log::Capture capture;
        // An unrelated key is enough to trigger the saving of the backlog, which leaves nothing
        // unsaved.
        store->SetInt("coins", 5);
        EXPECT_EQ(store->unsavedWrites(), 0u);
        // This Capture began after the failures, so its one line is the notice of recovery.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].find("works again"), std::string::npos) << capture.lines()[0];
        reopen();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("bank"), 400);
        EXPECT_EQ(store->GetInt("bike/chopper"), 1);
        EXPECT_FALSE(store->HasKey("name"));
        EXPECT_EQ(store->GetFloat("best"), 12.5f);
        EXPECT_EQ(store->GetInt("coins"), 5);

        // A later spell of failures is told again.
        store->setTroubleListener([&](const std::string& notice) { told.push_back(notice); });
        // The store was reopened, so the listener had to be set again before this second spell of
        // faults.
        testing_vfs::FaultVfs vfs;
        vfs.failWrites = code;
        store->SetInt("bank", 1);
        // One notice from the first spell and one from this. The recovery in between was logged
        // but not sent to the listener.
        EXPECT_EQ(told.size(), 2u);
    }
}

// An I/O error or a full disk while opening says nothing about the file: it stays where it
// is, byte for byte, and no fresh store takes its place.
TEST_F(PrefStoreTest, TroubleWhileOpeningNeverMovesTheStoreAside) {
    // The two codes are SQLite errors to inject, with 0 for no fault; opens tells whether a store
    // is expected despite them.
    struct Case {
        const char* name;
        int failReads, failWrites;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"reads fail", SQLITE_IOERR_READ, 0, false},
        {"reads and writes fail", SQLITE_IOERR_READ, SQLITE_IOERR_WRITE, false},
        {"the disk is full", 0, SQLITE_FULL, true},
        {"writes fail", 0, SQLITE_IOERR_WRITE, true},
    };
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bank", 1000);
    store.reset();
    // Taken after the store has closed, as the reference each case is compared with.
    const std::string bytes = readFile(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            testing_vfs::FaultVfs vfs;
            vfs.failReads = c.failReads;
            vfs.failWrites = c.failWrites;
            store = PrefStore::open(path);
            // Failing reads leave nothing to load, so there is no store. Failing writes still
            // allow one, since the saved values can be read.
            EXPECT_EQ(bool(store), c.opens);
            if (store) {
                EXPECT_EQ(store->GetInt("bank"), 1000);
            }
            // Closes while the faults are still active, so closing is also covered by the byte
            // comparison below.
            store.reset();
        }
        EXPECT_TRUE(asideFiles().empty());
        EXPECT_EQ(readFile(path), bytes);
    }
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("bank"), 1000);
}

// A hand-edited store: numbers too big for their type, text where a number belongs, keys no
// game code can ask for. Each is read sensibly or skipped, with one line each, a few at most.
TEST_F(PrefStoreTest, OddValuesAreReadSensiblyAndSaidInOneLineEach) {
    // The first open creates the prefs table that the raw inserts below need, and the reset closes
    // it before they run.
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("fine", 7);
    store.reset();
    rawSql(path,
           "PRAGMA ignore_check_constraints=1;"
           "INSERT INTO prefs VALUES('TotalEarning', 0, 5000000000);"
           "INSERT INTO prefs VALUES('debt', 0, -5000000000);"
           "INSERT INTO prefs VALUES('words', 0, 'lots');"
           "INSERT INTO prefs VALUES('whole', 0, 3.0);"
           "INSERT INTO prefs VALUES(CAST(x'610062' AS TEXT), 0, 1);"
           "INSERT INTO prefs VALUES(x'6b6579', 0, 1);"
           "INSERT INTO prefs VALUES('huge', 1, 1e300);"
           "INSERT INTO prefs VALUES('kind9', 9, 1);");
    rp::log::Capture capture;
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("fine"), 7);
    // 5000000000 is above the int limit of 2147483647, so it is held at that limit instead of
    // wrapping round; the negative one stops at INT_MIN.
    EXPECT_EQ(store->GetInt("TotalEarning"), INT_MAX);
    EXPECT_EQ(store->GetInt("debt"), INT_MIN);
    EXPECT_FALSE(store->HasKey("words"));
    // 3.0 converts to an integer without loss, so it is accepted and earns no log line.
    EXPECT_EQ(store->GetInt("whole"), 3);
    EXPECT_FALSE(store->HasKey(std::string("a\0b", 3)));
    EXPECT_FALSE(store->HasKey("key"));
    EXPECT_EQ(store->GetFloat("huge"), std::numeric_limits<float>::max());
    EXPECT_FALSE(store->HasKey("kind9"));
    auto lines = capture.lines();
    // Seven of the eight inserted rows are odd: the two big integers, the text, the two keys, the
    // huge float and the unknown type. Five get a line each and the sixth line says 2 more.
    ASSERT_EQ(lines.size(), 6u);  // five named, then how many more
    EXPECT_NE(lines[5].find("2 more"), std::string::npos) << lines[5];
    for (const auto& l : lines) {
        EXPECT_NE(l.find(path), std::string::npos) << l;
        // One skipped key contains a zero byte, which must not reach the log as it is.
        EXPECT_EQ(l.find('\0'), std::string::npos);
    }
    // The odd rows stay in the file as they were; the game never deletes a key.
    EXPECT_EQ(rawInt(path, "SELECT count(*) FROM prefs"), 9);
}

TEST_F(PrefStoreTest, ASecondInvalidFileInTheSameSecondGetsANumber) {
    // Occupy the names for this second and the next, so the test cannot race the clock.
    std::time_t now = std::time(nullptr);
    // With both plain names taken, the store must add -1 whichever of the two seconds it is opened
    // in.
    for (std::time_t t : {now, now + 1}) writeFile(path + ".corrupt-" + stampAt(t), "earlier");
    damage(path);

    rp::log::Capture capture;
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    const std::string first = path + ".corrupt-" + stampAt(now) + "-1";
    const std::string second = path + ".corrupt-" + stampAt(now + 1) + "-1";
    // Which of the two names appears depends on whether the clock moved on between reading now and
    // opening, so either is accepted.
    EXPECT_TRUE(fs::exists(first) || fs::exists(second));
    for (std::time_t t : {now, now + 1})
        EXPECT_EQ(readFile(path + ".corrupt-" + stampAt(t)), "earlier");
}

TEST_F(PrefStoreTest, MissingParentFoldersAreCreated) {
    // None of the three folders exists yet. Changing path here makes reopen() use the nested file
    // as well.
    path = (dir / "a" / "b" / "c" / "prefs.db").string();
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetString("name", "rider");
    reopen();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("name"), "rider");
}

TEST_F(PrefStoreTest, NoStoreWhenTheFolderCannotExist) {
    // A regular file cannot hold a directory entry, so the parent folder cannot be created and
    // open must return null with a single log line.
    writeFile(dir / "file", "a file where a folder should be");
    path = (dir / "file" / "prefs.db").string();
    rp::log::Capture capture;
    store = PrefStore::open(path);
    EXPECT_FALSE(store);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
}

TEST_F(PrefStoreTest, PlayerPrefsUseTheCurrentStoreOrMemory) {
    namespace PP = rp::PlayerPrefs;
    // Setting null selects a store kept in memory rather than none, so PlayerPrefs calls still
    // work without a file.
    PP::setStore(nullptr);
    ASSERT_NE(PP::store(), nullptr);
    PP::SetInt("memory/only", 7);
    EXPECT_EQ(PP::GetInt("memory/only"), 7);

    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    PP::setStore(store.get());
    EXPECT_EQ(PP::store(), store.get());
    // Switching stores copies nothing across: keys set in memory stay there.
    EXPECT_FALSE(PP::HasKey("memory/only"));
    PP::SetInt("bank", 10);
    PP::SetFloat("best", 12.5f);
    PP::SetString("name", "rider");
    PrefStore::Batch b;
    b.SetInt("bank", 20);
    EXPECT_TRUE(PP::Commit(b));
    EXPECT_EQ(store->GetInt("bank"), 20);
    EXPECT_EQ(PP::GetFloat("best"), 12.5f);
    EXPECT_EQ(PP::GetString("name"), "rider");

    // Must come before reopen(), which destroys the store that PlayerPrefs points to.
    PP::setStore(nullptr);
    EXPECT_NE(PP::store(), store.get());
    // The memory store kept its contents while the file store was in use; it was set aside, not
    // rebuilt.
    EXPECT_EQ(PP::GetInt("memory/only"), 7);
    EXPECT_FALSE(PP::HasKey("bank"));

    reopen();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("bank"), 20);
    EXPECT_FALSE(store->HasKey("memory/only"));
    // The memory store is current at this point, so this clears the key left in it for any later
    // test in the process and does not touch the file.
    PP::DeleteAll();
}
