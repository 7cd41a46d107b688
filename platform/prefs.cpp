#include "platform/prefs.h"

#include <sqlite3.h>

#include <cassert>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/log.h"

namespace rp {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours in the SQLite header, so another program's database that happens
// to sit at our path is recognised as foreign instead of being written into.
constexpr int kApplicationId = 0x52505246;  // "RPRF"
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)),"
    " value"
    ") WITHOUT ROWID";

// Another process (a tool reading the store) may hold the write lock briefly; wait a little
// rather than fail, but never long enough to freeze the game.
constexpr int kBusyTimeoutMs = 250;

// Our own checks fail with SQLITE_ERROR: the file is not what we wrote.
struct Failure {
    std::string text;
    int code = SQLITE_OK;

    void from(sqlite3* db) {
        text = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
    }
};

// A lock held by another process, a full disk or low memory says nothing about the file:
// none of them may get a player's save moved aside.
bool transient(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL: return true;
    default: return false;
    }
}

bool exec(sqlite3* db, const char* sql, Failure& failure) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc == SQLITE_OK) return true;
    failure.text = msg ? msg : sqlite3_errmsg(db);
    failure.code = rc;
    sqlite3_free(msg);
    return false;
}

// Runs a statement that yields one value (or none).
bool queryText(sqlite3* db, const char* sql, std::string& out, Failure& failure) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        failure.from(db);
        return false;
    }
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out.assign(text ? reinterpret_cast<const char*>(text) : "",
                   static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    } else if (rc != SQLITE_DONE) {
        failure.from(db);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool queryInt(sqlite3* db, const char* sql, long long& out, Failure& failure) {
    std::string text;
    if (!queryText(db, sql, text, failure)) return false;
    out = std::atoll(text.c_str());
    return true;
}

bool invalid(Failure& failure, std::string why) {
    failure.text = std::move(why);
    failure.code = SQLITE_ERROR;
    return false;
}

// Brings a freshly opened connection to a usable store, or explains why the file is not one.
// A foreign file is only read, never written, so it goes aside as it was (SQLite may still
// finish its own journal recovery, which keeps the content).
bool prepareFile(sqlite3* db, Failure& failure) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1)
        return invalid(failure, "the file is read-only, saves would be lost");

    // The first read of the header is where a file that is not SQLite at all is caught.
    long long appId = 0, version = 0, tables = 0;
    if (!queryInt(db, "PRAGMA application_id", appId, failure) ||
        !queryInt(db, "PRAGMA user_version", version, failure) ||
        !queryInt(db, "SELECT count(*) FROM sqlite_schema", tables, failure))
        return false;
    const bool empty = appId == 0 && version == 0 && tables == 0;
    if (!empty && (appId != kApplicationId || version != kSchemaVersion))
        return invalid(failure, "not a ramprider store (application_id " + std::to_string(appId) +
                                    ", version " + std::to_string(version) + ")");
    if (!empty) {
        long long columns = 0;
        if (!queryInt(db,
                      "SELECT count(*) FROM pragma_table_info('prefs')"
                      " WHERE name IN ('key', 'type', 'value')",
                      columns, failure))
            return false;
        if (columns != 3)
            return invalid(failure, "the prefs table is missing or has other columns");
        std::string check;
        if (!queryText(db, "PRAGMA quick_check", check, failure)) return false;
        if (check != "ok") return invalid(failure, "integrity check failed: " + check);
    }

    // WAL with synchronous=NORMAL: a commit is complete once its frames are written to the
    // WAL file, which then lives in the OS page cache and so survives the death of the process
    // (a crash, SIGKILL, the phone's task killer), the failure a game actually meets. A power
    // cut can lose the last commits since a checkpoint but never leaves a half-applied one.
    // synchronous=FULL would add an fsync to every write: milliseconds on desktop disks and
    // far more on cheap phone flash, paid on the game thread by each SetInt of a results
    // screen. Where WAL is unavailable (no shared memory on the filesystem, or ":memory:"),
    // the rollback journal needs FULL, because with NORMAL a power cut can corrupt the file.
    std::string mode;
    if (!queryText(db, "PRAGMA journal_mode=WAL", mode, failure)) return false;
    const char* sync = mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (!exec(db, sync, failure)) return false;

    if (empty) {
        // One transaction, so a crash here leaves an empty file, which opens as empty again.
        // Pragmas take no parameters; these numbers are our own constants.
        const std::string setId = "PRAGMA application_id=" + std::to_string(kApplicationId);
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        Failure ignored;
        if (!exec(db, "BEGIN IMMEDIATE", failure)) return false;
        if (!exec(db, kSchema, failure) || !exec(db, setId.c_str(), failure) ||
            !exec(db, setVersion.c_str(), failure) || !exec(db, "COMMIT", failure)) {
            exec(db, "ROLLBACK", ignored);
            return false;
        }
    }
    return true;
}

sqlite3* connect(const std::string& path, bool create, Failure& failure) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (db)
            failure.from(db);
        else
            failure = {"out of memory", SQLITE_NOMEM};
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (!prepareFile(db, failure)) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

std::string asidePath(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".corrupt-" + stamp;
    std::string candidate = base;
    std::error_code ec;
    for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Moves the file and its journal files together: the copy stays openable for rescue, and
// nothing of the old file's journal can be mistaken for the fresh store's.
bool moveAside(const std::string& path, const std::string& aside, std::string& error) {
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string from = path + suffix;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, aside + suffix, ec);
        if (ec && !fs::remove(from, ec)) {
            error = "cannot remove " + from + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

// --- Batch ---

void PrefStore::Batch::SetInt(const std::string& key, int v) {
    ops_.push_back({Entry{key, Type::Int, v, 0.0f, {}}, false});
}

void PrefStore::Batch::SetFloat(const std::string& key, float v) {
    ops_.push_back({Entry{key, Type::Float, 0, v, {}}, false});
}

void PrefStore::Batch::SetString(const std::string& key, const std::string& v) {
    ops_.push_back({Entry{key, Type::String, 0, 0.0f, v}, false});
}

void PrefStore::Batch::DeleteKey(const std::string& key) {
    ops_.push_back({Entry{key, Type::Int, 0, 0.0f, {}}, true});
}

// --- Opening ---

PrefStore::PrefStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PrefStore::~PrefStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    // The last connection to close checkpoints the WAL back into the main file.
    sqlite3_close_v2(db_);
}

std::unique_ptr<PrefStore> PrefStore::openAt(const std::string& path, bool create,
                                             std::string& error, int& code) {
    Failure failure;
    sqlite3* db = connect(path, create, failure);
    if (!db) {
        error = failure.text;
        code = failure.code;
        return nullptr;
    }
    std::unique_ptr<PrefStore> store(new PrefStore(db, path));
    if (!store->prepare() || !store->load()) {
        error = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
        return nullptr;
    }
    return store;
}

std::unique_ptr<PrefStore> PrefStore::open(const std::string& path) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            log::line("prefs: cannot create the folder " + parent.string() + " for the store " +
                      path + ": " + ec.message());
            return nullptr;
        }
    }

    std::string error;
    int code = SQLITE_OK;
    if (fs::exists(fs::symlink_status(path, ec))) {
        if (auto store = openAt(path, false, error, code)) return store;
        if (transient(code)) {
            log::line("prefs: cannot open the store " + path + " now (" + error +
                      "); leaving it as it is");
            return nullptr;
        }
        std::string aside = asidePath(path);
        std::string moveError;
        if (!moveAside(path, aside, moveError)) {
            log::line("prefs: store " + path + " is not valid (" + error +
                      ") and cannot be moved aside: " + moveError);
            return nullptr;
        }
        log::line("prefs: store " + path + " is not valid (" + error + "); moved it aside to " +
                  aside + " and started a fresh store");
    }
    auto store = openAt(path, true, error, code);
    if (!store) log::line("prefs: cannot create the store " + path + ": " + error);
    return store;
}

std::unique_ptr<PrefStore> PrefStore::openInMemory() {
    std::string error;
    int code = SQLITE_OK;
    auto store = openAt(":memory:", true, error, code);
    if (!store) log::line("prefs: cannot create an in-memory store: " + error);
    return store;
}

bool PrefStore::prepare() {
    // ?2 is the type, ?3 the value; the statement is the only way values reach the file.
    static const char* kUpsert =
        "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"
        " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
    return sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1,
                              SQLITE_PREPARE_PERSISTENT, &erase_, nullptr) == SQLITE_OK;
}

bool PrefStore::load() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        Value v;
        switch (sqlite3_column_int(stmt, 1)) {
        case 0:
            v.type = Type::Int;
            v.i = static_cast<int>(sqlite3_column_int64(stmt, 2));
            break;
        case 1:
            v.type = Type::Float;
            // SQLite stores a bound NaN as NULL.
            v.f = sqlite3_column_type(stmt, 2) == SQLITE_NULL
                      ? std::numeric_limits<float>::quiet_NaN()
                      : static_cast<float>(sqlite3_column_double(stmt, 2));
            break;
        default: {
            v.type = Type::String;
            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            v.s.assign(s ? s : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
            break;
        }
        }
        values_.insert_or_assign(std::move(k), std::move(v));
    }
    // Finalizing keeps the step's error for openAt to report.
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// --- Reading ---

int PrefStore::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Int ? it->second.i : def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::Float ? it->second.f : def;
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.type == Type::String ? it->second.s : def;
}

bool PrefStore::HasKey(const std::string& key) const {
    return values_.find(key) != values_.end();
}

std::vector<PrefStore::Entry> PrefStore::All() const {
    std::vector<Entry> all;
    all.reserve(values_.size());
    for (const auto& [key, v] : values_) all.push_back(Entry{key, v.type, v.i, v.f, v.s});
    return all;
}

// --- Writing ---

void PrefStore::SetInt(const std::string& key, int v) {
    write({{Entry{key, Type::Int, v, 0.0f, {}}, false}});
}

void PrefStore::SetFloat(const std::string& key, float v) {
    write({{Entry{key, Type::Float, 0, v, {}}, false}});
}

void PrefStore::SetString(const std::string& key, const std::string& v) {
    write({{Entry{key, Type::String, 0, 0.0f, v}, false}});
}

void PrefStore::DeleteKey(const std::string& key) {
    write({{Entry{key, Type::Int, 0, 0.0f, {}}, true}});
}

void PrefStore::DeleteAll() {
    Failure failure;
    if (!exec(db_, "DELETE FROM prefs", failure)) {
        log::line("prefs: could not clear " + path_ + ": " + failure.text + "; nothing changed");
        return;
    }
    values_.clear();
}

bool PrefStore::Commit(const Batch& batch) {
    return batch.empty() || write(batch.ops_);
}

namespace {

bool runOp(sqlite3* db, sqlite3_stmt* stmt, const PrefStore::Entry& e, bool erase,
           Failure& failure) {
    sqlite3_bind_text(stmt, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
    if (!erase) {
        sqlite3_bind_int(stmt, 2, static_cast<int>(e.type));
        switch (e.type) {
        case PrefStore::Type::Int: sqlite3_bind_int(stmt, 3, e.i); break;
        // SQLite turns a NaN into NULL; load() turns it back.
        case PrefStore::Type::Float: sqlite3_bind_double(stmt, 3, e.f); break;
        case PrefStore::Type::String:
            sqlite3_bind_text(stmt, 3, e.s.data(), static_cast<int>(e.s.size()), SQLITE_STATIC);
            break;
        }
    }
    bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok) failure.from(db);
    sqlite3_reset(stmt);
    // The bindings point into the caller's strings: drop them before those go away.
    sqlite3_clear_bindings(stmt);
    return ok;
}

}  // namespace

bool PrefStore::write(const std::vector<Batch::Op>& ops) {
    Failure failure;
    auto run = [&](const Batch::Op& op) {
        return runOp(db_, op.erase ? erase_ : upsert_, op.entry, op.erase, failure);
    };
    bool ok;
    if (ops.size() == 1) {
        // A lone statement is its own transaction.
        ok = run(ops.front());
    } else {
        ok = exec(db_, "BEGIN IMMEDIATE", failure);
        for (size_t n = 0; ok && n < ops.size(); ++n) {
            ok = run(ops[n]);
            if (!ok) failure.text = "at " + ops[n].entry.key + ": " + failure.text;
        }
        if (ok) ok = exec(db_, "COMMIT", failure);
        if (!ok && !sqlite3_get_autocommit(db_)) {
            Failure ignored;
            exec(db_, "ROLLBACK", ignored);
        }
    }
    if (!ok) {
        if (ops.size() == 1)
            log::line("prefs: could not save " + ops.front().entry.key + " to " + path_ + ": " +
                      failure.text + "; nothing changed");
        else
            log::line("prefs: could not save a batch of " + std::to_string(ops.size()) +
                      " writes to " + path_ + ": " + failure.text + "; nothing changed");
        return false;
    }
    // Memory follows the file only after the commit, so reads never show what a crash would lose.
    for (const Batch::Op& op : ops) {
        const Entry& e = op.entry;
        if (op.erase)
            values_.erase(e.key);
        else
            values_.insert_or_assign(e.key, Value{e.type, e.i, e.f, e.s});
    }
    return true;
}

// --- PlayerPrefs ---

namespace PlayerPrefs {
namespace {

PrefStore* current = nullptr;

PrefStore* fallback() {
    static std::unique_ptr<PrefStore> memory = PrefStore::openInMemory();
    assert(memory && "SQLite cannot open an in-memory database");
    return memory.get();
}

}  // namespace

void setStore(PrefStore* s) { current = s; }
PrefStore* store() { return current ? current : fallback(); }

int GetInt(const std::string& key, int def) { return store()->GetInt(key, def); }
float GetFloat(const std::string& key, float def) { return store()->GetFloat(key, def); }
std::string GetString(const std::string& key, const std::string& def) {
    return store()->GetString(key, def);
}
bool HasKey(const std::string& key) { return store()->HasKey(key); }
void SetInt(const std::string& key, int v) { store()->SetInt(key, v); }
void SetFloat(const std::string& key, float v) { store()->SetFloat(key, v); }
void SetString(const std::string& key, const std::string& v) { store()->SetString(key, v); }
void DeleteKey(const std::string& key) { store()->DeleteKey(key); }
void DeleteAll() { store()->DeleteAll(); }
bool Commit(const PrefStore::Batch& batch) { return store()->Commit(batch); }

}  // namespace PlayerPrefs

}  // namespace rp
