#include "platform/prefs.h"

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

#include "platform/log.h"

namespace fs = std::filesystem;
using rp::PrefStore;

namespace {

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = (dir / "prefs.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void reopen() {
        store.reset();  // the old connection closes before the new one opens
        store = PrefStore::open(path);
    }

    // Runs SQL on the file through a separate connection, as another program would.
    void rawSql(const std::string& file, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << msg;
    }

    // The first column of the first row, or -1.
    static long long rawInt(const std::string& file, const char* sql) {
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
    std::unique_ptr<PrefStore> store;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string stampAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

}  // namespace

TEST_F(PrefStoreTest, ValuesSurviveTheSessionAndAReopen) {
    struct Case {
        const char* key;
        PrefStore::Type type;
        int i;
        float f;
        std::string s;
    };
    using T = PrefStore::Type;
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
            ASSERT_TRUE(store->HasKey(c.key));
            switch (c.type) {
            case T::Int: EXPECT_EQ(store->GetInt(c.key, 12345), c.i); break;
            case T::Float: {
                float got = store->GetFloat(c.key, 12345.0f);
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
    EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetString("f", "d"), "d");
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);

    // Keys are case-sensitive.
    EXPECT_FALSE(store->HasKey("I"));
    store->SetInt("I", 5);
    EXPECT_EQ(store->GetInt("i"), 4);
    EXPECT_EQ(store->GetInt("I"), 5);
}

TEST_F(PrefStoreTest, ASetOfAnotherTypeReplacesTheValue) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bike", 3);
    store->SetString("bike", "chopper");
    EXPECT_EQ(store->GetInt("bike", -1), -1);
    EXPECT_EQ(store->GetString("bike"), "chopper");
    store->SetFloat("bike", 1.5f);
    EXPECT_EQ(store->GetString("bike", "gone"), "gone");

    reopen();
    ASSERT_TRUE(store);
    auto all = store->All();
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
    store->DeleteKey("never-set");
    EXPECT_FALSE(store->HasKey("b"));
    reopen();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->GetInt("c"), 3);
    store->DeleteAll();
    EXPECT_TRUE(store->All().empty());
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
    for (size_t n : {6u, 2u, 7u, 0u, 4u, 1u, 5u, 3u}) store->SetInt(sorted[n], int(n));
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
        reopen();
        ASSERT_TRUE(store);
    }
}

TEST_F(PrefStoreTest, ABatchAppliesAllItsWritesInOrder) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bank", 1000);
    store->SetInt("stale", 1);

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
    EXPECT_TRUE(store->Commit(PrefStore::Batch{}));
}

// A trigger makes the file refuse some keys, so a write fails half-way through without any
// timing tricks.
TEST_F(PrefStoreTest, AFailedWriteLogsOnceAndChangesNothing) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bank", 1000);
    store->SetString("locked/name", "old");
    store.reset();
    rawSql(path,
           "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs WHEN NEW.key GLOB 'locked*'"
           " BEGIN SELECT RAISE(ABORT, 'refused by test'); END;"
           "CREATE TRIGGER refuse_delete BEFORE DELETE ON prefs WHEN OLD.key GLOB 'locked*'"
           " BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    store = PrefStore::open(path);
    ASSERT_TRUE(store);

    struct Case {
        const char* name;
        std::function<void(PrefStore&)> write;
    };
    const std::vector<Case> cases = {
        {"new key", [](PrefStore& s) { s.SetInt("locked/new", 1); }},
        {"replacing a value", [](PrefStore& s) { s.SetString("locked/name", "new"); }},
        {"replacing the type", [](PrefStore& s) { s.SetFloat("locked/name", 1.0f); }},
        {"delete", [](PrefStore& s) { s.DeleteKey("locked/name"); }},
        {"delete all", [](PrefStore& s) { s.DeleteAll(); }},
        {"batch failing last",
         [](PrefStore& s) {
             PrefStore::Batch b;
             b.SetInt("bank", 600);
             b.SetInt("bike/chopper", 1);
             b.SetInt("locked/bike", 1);
             EXPECT_FALSE(s.Commit(b));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rp::log::Capture capture;
        c.write(*store);
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("refused by test"), std::string::npos) << lines[0];
        EXPECT_EQ(store->GetInt("bank"), 1000);
        EXPECT_FALSE(store->HasKey("bike/chopper"));
        EXPECT_FALSE(store->HasKey("locked/new"));
        EXPECT_EQ(store->GetString("locked/name"), "old");
    }

    // The store is still usable after the failures, and the file holds only what succeeded.
    store->SetInt("bank", 900);
    reopen();
    ASSERT_TRUE(store);
    auto all = store->All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(store->GetInt("bank"), 900);
    EXPECT_EQ(store->GetString("locked/name"), "old");
}

TEST_F(PrefStoreTest, AnInvalidFileIsMovedAsideForAFreshStore) {
    struct Case {
        const char* name;
        std::function<void()> make;
        bool movedAside;
    };
    const std::vector<Case> cases = {
        {"garbage",
         [this] { writeFile(path, std::string(5000, '\x5a') + "not a store"); },
         true},
        {"a few bytes", [this] { writeFile(path, "hi"); }, true},
        {"garbage after a valid header",
         [this] {
             rawSql(path, "CREATE TABLE x(a); INSERT INTO x VALUES(randomblob(20000));");
             std::string bytes = readFile(path);
             for (size_t n = 100; n < bytes.size(); ++n) bytes[n] = char(n * 7);
             writeFile(path, bytes);
         },
         true},
        {"another program's database",
         [this] {
             rawSql(path, "CREATE TABLE scores(name TEXT, points INTEGER);");
         },
         true},
        {"a newer version of the store",
         [this] {
             rawSql(path, "PRAGMA application_id=1380995654; PRAGMA user_version=2;"
                              "CREATE TABLE prefs(key, kind, data);");
         },
         true},
        {"our marker but the table is missing",
         [this] {
             rawSql(path, "PRAGMA application_id=1380995654; PRAGMA user_version=1;"
                              "CREATE TABLE other(a);");
         },
         true},
        {"a directory", [this] { fs::create_directory(path); }, true},
        {"an empty file", [this] { writeFile(path, ""); }, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make();
        const bool wasFile = fs::is_regular_file(path);
        const std::string before = wasFile ? readFile(path) : "";

        rp::log::Capture capture;
        store = PrefStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->All().empty());

        auto aside = asideFiles();
        if (!c.movedAside) {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(capture.lines().empty());
        } else {
            ASSERT_EQ(aside.size(), 1u);
            if (wasFile) {
                EXPECT_EQ(readFile(aside[0]), before);
            }
            auto lines = capture.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];
        }

        // The fresh store is a real one: it keeps values and reopens without complaint.
        store->SetInt("coins", 5);
        capture.clear();
        reopen();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("coins"), 5);
        EXPECT_TRUE(capture.lines().empty());
        EXPECT_EQ(asideFiles().size(), aside.size());
    }
}

// The journal files belong to the file they sit beside: left behind, a WAL could be replayed
// into the fresh store, and the copy moved aside could no longer be rescued.
// Another program's database in WAL mode whose latest rows are still only in its -wal file;
// the connection stays open so that the WAL is not checkpointed away.
sqlite3* openWalDatabase(const std::string& source) {
    sqlite3* db = nullptr;
    if (sqlite3_open(source.c_str(), &db) != SQLITE_OK) return nullptr;
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                     "CREATE TABLE scores(name TEXT); INSERT INTO scores VALUES('x');",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

TEST_F(PrefStoreTest, AnInvalidFileKeepsItsJournalFiles) {
    {
        // SQLite replays or deletes journal files of any file it can read, so only one it
        // cannot open at all keeps them: here a folder where the store should be.
        SCOPED_TRACE("an unopenable store with its WAL");
        const std::string source = (dir / "source.db").string();
        sqlite3* db = openWalDatabase(source);
        ASSERT_TRUE(db);
        fs::copy_file(source + "-wal", path + "-wal");
        sqlite3_close(db);
        const std::string wal = readFile(path + "-wal");
        fs::create_directory(path);
        store = PrefStore::open(path);
        ASSERT_TRUE(store);
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0].string() + "-wal"), wal);
        EXPECT_TRUE(store->All().empty());
        store.reset();
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
    {
        SCOPED_TRACE("another program's database with its latest rows only in the WAL");
        const std::string source = (dir / "source.db").string();
        sqlite3* db = openWalDatabase(source);
        ASSERT_TRUE(db);
        fs::copy_file(source, path);
        fs::copy_file(source + "-wal", path + "-wal");
        sqlite3_close(db);

        store = PrefStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->All().empty());
        store->SetInt("coins", 5);
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(rawInt(aside[0].string(), "SELECT count(*) FROM scores WHERE name = 'x'"), 1);
        reopen();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("coins"), 5);
        EXPECT_EQ(store->All().size(), 1u);
    }
}

// A file locked by another program is not a bad file: moving it aside would hide the
// player's progress.
TEST_F(PrefStoreTest, ALockedStoreIsLeftAlone) {
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetInt("bank", 1000);
    store.reset();

    sqlite3* tool = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &tool), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(tool, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        rp::log::Capture capture;
        EXPECT_FALSE(PrefStore::open(path));
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    }
    sqlite3_close(tool);

    EXPECT_TRUE(asideFiles().empty());
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("bank"), 1000);
}

TEST_F(PrefStoreTest, ASecondInvalidFileInTheSameSecondGetsANumber) {
    // Occupy the names for this second and the next, so the test cannot race the clock.
    std::time_t now = std::time(nullptr);
    for (std::time_t t : {now, now + 1}) writeFile(path + ".corrupt-" + stampAt(t), "earlier");
    writeFile(path, "garbage garbage garbage garbage garbage garbage garbage garbage garbage");

    rp::log::Capture capture;
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    const std::string first = path + ".corrupt-" + stampAt(now) + "-1";
    const std::string second = path + ".corrupt-" + stampAt(now + 1) + "-1";
    EXPECT_TRUE(fs::exists(first) || fs::exists(second));
    for (std::time_t t : {now, now + 1})
        EXPECT_EQ(readFile(path + ".corrupt-" + stampAt(t)), "earlier");
}

TEST_F(PrefStoreTest, MissingParentFoldersAreCreated) {
    path = (dir / "a" / "b" / "c" / "prefs.db").string();
    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    store->SetString("name", "rider");
    reopen();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("name"), "rider");
}

TEST_F(PrefStoreTest, NoStoreWhenTheFolderCannotExist) {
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
    PP::setStore(nullptr);
    ASSERT_NE(PP::store(), nullptr);
    PP::SetInt("memory/only", 7);
    EXPECT_EQ(PP::GetInt("memory/only"), 7);

    store = PrefStore::open(path);
    ASSERT_TRUE(store);
    PP::setStore(store.get());
    EXPECT_EQ(PP::store(), store.get());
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

    PP::setStore(nullptr);
    EXPECT_NE(PP::store(), store.get());
    EXPECT_EQ(PP::GetInt("memory/only"), 7);
    EXPECT_FALSE(PP::HasKey("bank"));

    reopen();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("bank"), 20);
    EXPECT_FALSE(store->HasKey("memory/only"));
    PP::DeleteAll();
}
