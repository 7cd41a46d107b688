#include "engine/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "engine/input_file.h"
#include "engine/log.h"

namespace rp {
namespace fs = std::filesystem;

struct PrefFailure {
    std::string text;
    int code = 0;

    void from(sqlite3* db) {
        text = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
    }
};

namespace {

// Marks the file as ours in the SQLite header, so another program's database that happens
// to sit at our path is recognised as foreign and left alone.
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
// Closing the store is the last chance for writes another program's lock held back: wait
// longer then, as a player quitting waits anyway.
constexpr int kClosingBusyTimeoutMs = 3000;

// A store edited by hand can hold any number of odd values; the log names the first few.
constexpr int kOddValueLines = 5;

bool exec(sqlite3* db, const char* sql, PrefFailure& failure) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc == SQLITE_OK) return true;
    failure.text = msg ? msg : sqlite3_errmsg(db);
    failure.code = sqlite3_extended_errcode(db);
    sqlite3_free(msg);
    return false;
}

// Runs a statement that yields one value (or none).
bool queryText(sqlite3* db, const char* sql, std::string& out, PrefFailure& failure) {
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

bool queryInt(sqlite3* db, const char* sql, long long& out, PrefFailure& failure) {
    std::string text;
    if (!queryText(db, sql, text, failure)) return false;
    out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// The first line of damage that the quick check finds, or nothing. A row that breaks the
// table's own rules (a type out of range, a NULL) is an edited value, not damage: load() reads
// or skips it, and the store stays where it is.
bool quickCheck(sqlite3* db, std::string& damage, PrefFailure& failure) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK) {
        failure.from(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        std::string line(text ? reinterpret_cast<const char*>(text) : "");
        if (line == "ok" || line.rfind("CHECK constraint failed", 0) == 0 || line.rfind("NULL value in", 0) == 0)
            continue;
        damage = line;
        break;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failure.from(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// --- What is at the path ---

// What a file turned out to be. Only Corrupt allows moving it aside, and only our own store
// can be corrupt: the file has SQLite's header, so it was a database, and it sits at our path.
enum class Verdict { Good, Corrupt, Foreign, Newer, Trouble };

struct Finding {
    Verdict verdict = Verdict::Good;
    std::string why;
    int code = SQLITE_OK;
};

Finding trouble(const PrefFailure& f) {
    // SQLite's own word that the bytes are not a sound database: the file is damaged. Every
    // other failure (an I/O error, a full disk, a lock, no permission, no memory) says nothing
    // about the bytes, and a store that fails that way stays where it is.
    const int primary = f.code & 0xff;
    const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    return {damaged ? Verdict::Corrupt : Verdict::Trouble, f.text, f.code};
}

struct PathLook {
    PrefStore::Status status = PrefStore::Status::Ok;  // Ok: a plain file, maybe empty
    std::string why;
    bool link = false;
    bool empty = false;
};

// Looks at the path opening nothing but a plain file, and that one only to read its first
// bytes: a FIFO or a device is never opened, so it can neither hang the game nor be written.
PathLook lookAt(const std::string& path) {
    using S = PrefStore::Status;
    PathLook found;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {S::Missing, "", false, false};
        return {S::Unreadable, std::strerror(errno), false, false};
    }
    if (S_ISLNK(st.st_mode)) {
        found.link = true;
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return {S::NotAStore, "it is a symbolic link to nothing", true, false};
            if (errno == ELOOP) return {S::NotAStore, "it is a loop of symbolic links", true, false};
            return {S::Unreadable, std::strerror(errno), true, false};
        }
    }
    if (!S_ISREG(st.st_mode)) {
        found.status = S::NotAStore;
        found.why = std::string("it is ") + (found.link ? "a symbolic link to " : "") + kindOfFile(st.st_mode);
        return found;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {S::Unreadable, std::strerror(errno), found.link, false};
    char header[16];
    ssize_t n = ::read(fd, header, sizeof header);
    const int readErrno = errno;
    ::close(fd);
    if (n < 0) return {S::Unreadable, std::strerror(readErrno), found.link, false};
    if (n == 0) {
        // SQLite makes the file before it writes the first page: an empty file is what a
        // first launch that died at once leaves, an empty store.
        found.empty = true;
        return found;
    }
    if (n < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return {S::NotAStore, "it is not an SQLite database", found.link, false};
    return found;
}

// Reads the header and the table through SQLite (the WAL included) and says what the file is.
// A writable connection also gets WAL mode and, on an empty file, our schema.
Finding examine(sqlite3* db, bool writable, bool& empty) {
    PrefFailure failure;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    long long appId = 0, version = 0, tables = 0;
    if (!queryInt(db, "PRAGMA application_id", appId, failure) ||
        !queryInt(db, "PRAGMA user_version", version, failure) ||
        !queryInt(db, "SELECT count(*) FROM sqlite_schema", tables, failure))
        return trouble(failure);
    empty = appId == 0 && version == 0 && tables == 0;
    if (!empty && appId != kApplicationId)
        return {Verdict::Foreign,
                "it is another program's database (application id " + std::to_string(appId) + ")"};
    if (!empty && version > kSchemaVersion)
        return {Verdict::Newer, "it was made by a newer version of ramprider (store version " +
                                    std::to_string(version) + ", this version knows " +
                                    std::to_string(kSchemaVersion) + ")"};
    if (!empty) {
        // Our marker is written in the same transaction as the table, so a store of ours
        // without its table, or with an older number than any we made, has been damaged.
        if (version < kSchemaVersion)
            return {Verdict::Corrupt, "its version number " + std::to_string(version) + " is damaged"};
        long long columns = 0;
        if (!queryInt(db,
                      "SELECT count(*) FROM pragma_table_info('prefs')"
                      " WHERE name IN ('key', 'type', 'value')",
                      columns, failure))
            return trouble(failure);
        if (columns != 3) return {Verdict::Corrupt, "the prefs table is missing or has other columns"};
        std::string damage;
        if (!quickCheck(db, damage, failure)) return trouble(failure);
        if (!damage.empty()) return {Verdict::Corrupt, "integrity check failed: " + log::excerpt(damage)};
    }
    if (!writable) return {};

    // WAL with synchronous=NORMAL: a commit is complete once its frames are written to the
    // WAL file, which then lives in the OS page cache and so survives the death of the process
    // (a crash, SIGKILL, the phone's task killer), the failure a game actually meets. A power
    // cut can lose the last commits since a checkpoint but never leaves a half-applied one.
    // synchronous=FULL would add an fsync to every write: milliseconds on desktop disks and
    // far more on cheap phone flash, paid on the game thread by each SetInt of a results
    // screen. Where WAL is unavailable (no shared memory on the filesystem, or ":memory:"),
    // the rollback journal needs FULL, because with NORMAL a power cut can corrupt the file.
    std::string mode;
    if (!queryText(db, "PRAGMA journal_mode=WAL", mode, failure)) return trouble(failure);
    const char* sync = mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (!exec(db, sync, failure)) return trouble(failure);

    if (empty) {
        // One transaction, so a crash here leaves an empty file, which opens as empty again.
        // Pragmas take no parameters; these numbers are our own constants.
        const std::string setId = "PRAGMA application_id=" + std::to_string(kApplicationId);
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        PrefFailure ignored;
        if (!exec(db, "BEGIN IMMEDIATE", failure)) return trouble(failure);
        if (!exec(db, kSchema, failure) || !exec(db, setId.c_str(), failure) ||
            !exec(db, setVersion.c_str(), failure) || !exec(db, "COMMIT", failure)) {
            exec(db, "ROLLBACK", ignored);
            return trouble(failure);
        }
        empty = false;
    }
    return {};
}

// A file name as an SQLite URI, so that no path is ever one of SQLite's special names.
std::string uriOf(const std::string& path) {
    std::string out = path.rfind('/', 0) == 0 ? "file://" : "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct Connection {
    sqlite3* db = nullptr;
    Finding finding;
    bool empty = false;
};

// `exclusive` keeps the WAL's index in the process's own memory instead of the -shm file:
// for a disk too full to grow that file, and for reading a WAL that has no -shm beside it.
Connection connect(const std::string& uri, int flags, bool writable, bool exclusive = false,
                   const char* vfs = nullptr) {
    Connection c;
    if (sqlite3_open_v2(uri.c_str(), &c.db, flags | SQLITE_OPEN_URI, vfs) != SQLITE_OK) {
        PrefFailure f;
        if (c.db) f.from(c.db);
        else f = {"out of memory", SQLITE_NOMEM};
        c.finding = trouble(f);
    } else {
        PrefFailure f;
        if (exclusive && !exec(c.db, "PRAGMA locking_mode=EXCLUSIVE", f)) c.finding = trouble(f);
        else c.finding = examine(c.db, writable, c.empty);
    }
    if (c.finding.verdict != Verdict::Good) {
        sqlite3_close_v2(c.db);
        c.db = nullptr;
    }
    return c;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether another process holds any of SQLite's file locks on the store (a program in
// exclusive locking mode keeps its WAL without a -shm). Asks without taking one.
bool lockedByAnother(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// Reading without writing anything anywhere. A read-only connection to a WAL store would make
// the -shm and -wal files when they are missing (with the store's own permission bits, so a
// read-only store got read-only journal files that a later writable run then failed on).
// Without a WAL the file holds everything: it is opened as immutable, which touches nothing.
// A WAL without its -shm is read with the index in memory and no file locks (a read-only file
// could not take them), once no other process is seen holding one. With both there, SQLite
// reads them as they are.
Connection connectReadOnly(const std::string& path) {
    const std::string uri = uriOf(path);
    const int flags = SQLITE_OPEN_READONLY;
    if (!exists(path + "-wal")) return connect(uri + "?immutable=1", flags, false);
    if (exists(path + "-shm")) return connect(uri + "?mode=ro", flags, false);
    if (lockedByAnother(path)) {
        Connection c;
        c.finding = {Verdict::Trouble, "database is locked", SQLITE_BUSY};
        return c;
    }
    return connect(uri + "?mode=ro", flags, false, true, "unix-none");
}

std::string asidePath(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".corrupt-" + stamp;
    std::string candidate = base;
    for (int n = 1; exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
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
        if (!exists(from)) continue;
        fs::rename(from, aside + suffix, ec);
        if (ec && !fs::remove(from, ec)) {
            error = "cannot remove " + from + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::string whyNoSaving(const Finding& f) {
    switch (f.code & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return "the save file cannot be written";
    default: return "the save file cannot be written (" + log::excerpt(f.why) + ")";
    }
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

PrefStore::PrefStore(sqlite3* db, std::string path, bool readOnly)
    : db_(db), path_(std::move(path)), readOnly_(readOnly) {}

PrefStore::~PrefStore() {
    if (!readOnly_ && db_ && unsavedWrites() > 0) {
        sqlite3_busy_timeout(db_, kClosingBusyTimeoutMs);
        PrefFailure failure;
        if (!flush(failure))
            log::line("prefs: " + std::to_string(unsavedWrites()) + " changes could not be saved to " + path_ +
                      " before closing: " + failure.text);
    }
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    // The last connection to close checkpoints the WAL back into the main file.
    sqlite3_close_v2(db_);
}

namespace {

using Status = PrefStore::Status;

PrefStore::Opened refused(Status status, const std::string& path, const std::string& why) {
    PrefStore::Opened o;
    o.status = status;
    switch (status) {
    case Status::NotAStore: o.message = path + " is not a ramprider store: " + why; break;
    case Status::Newer: o.message = path + " cannot be used: " + why + "; it is left as it is"; break;
    case Status::InUse:
        o.message = path + " is in use by another ramprider; close that one first";
        break;
    case Status::Damaged: o.message = path + " is damaged (" + why + "); it is left as it is"; break;
    default: o.message = "cannot open the store " + path + ": " + why + "; it is left as it is"; break;
    }
    return o;
}

Status statusOf(Verdict v) {
    switch (v) {
    case Verdict::Good: return Status::Ok;
    case Verdict::Corrupt: return Status::Damaged;
    case Verdict::Foreign: return Status::NotAStore;
    case Verdict::Newer: return Status::Newer;
    case Verdict::Trouble: return Status::Unreadable;
    }
    return Status::Unreadable;
}

}  // namespace

namespace {

// SQLite gives some names a meaning of its own, and none of them is a file at the path.
std::string specialName(const std::string& path) {
    if (path.empty()) return "it is an empty path";
    if (path == ":memory:") return "it is SQLite's name for a database in memory, not a file";
    if (path.size() >= 5 && ::strncasecmp(path.c_str(), "file:", 5) == 0)
        return "it is an SQLite URI, not a file path";
    return "";
}

// A run of an earlier version on a read-only store left its journal files with the store's
// read-only bits, and every write failed on them once the store was writable again. They are
// ours and hold nothing the bits protect: they get the store's bits back.
void fixJournalModes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string journal = path + suffix;
        struct stat js {};
        if (::lstat(journal.c_str(), &js) != 0 || !S_ISREG(js.st_mode)) continue;
        if ((js.st_mode & 0600) != 0600 && js.st_uid == ::geteuid())
            ::chmod(journal.c_str(), (st.st_mode & 0777) | 0600);
    }
}

// A write lock another program holds on the store: the game could read but never save.
bool writeLockHeld(sqlite3* db, PrefFailure& failure) {
    if (!exec(db, "BEGIN IMMEDIATE", failure)) return (failure.code & 0xff) == SQLITE_BUSY;
    PrefFailure ignored;
    exec(db, "ROLLBACK", ignored);
    return false;
}

// The disk cannot give the -shm file its pages: WAL works on with its index in memory.
bool shmCannotGrow(const Finding& f) {
    return f.verdict == Verdict::Trouble &&
           (f.code == SQLITE_IOERR_SHMSIZE || f.code == SQLITE_IOERR_SHMOPEN ||
            f.code == SQLITE_IOERR_SHMMAP || (f.code & 0xff) == SQLITE_FULL);
}

}  // namespace

// Opening to play, step by step: each step either moves on or gives the answer.
struct PrefStore::Opening {
    const std::string& path;
    Status found;       // what lookAt saw: Ok (a plain file) or Missing
    bool link = false;  // the path is a symbolic link
    StoreLock lock;

    Opened run();
    std::optional<Opened> makeFolder();
    std::optional<Opened> takeLock();
    Opened underLock();
    std::optional<Opened> holdStoreFile(bool& writable);
    Connection connectToWrite();
    std::optional<Opened> setAside(Connection& c, Opened& opened);
    Opened finish(Connection& c, Opened opened);
    // Progress that shows but cannot be saved: the game starts and the player is told.
    Opened readOnlyStore(sqlite3* db, bool empty, const std::string& why, const std::string& notice);
    // The file can be read but not written through a connection that writes.
    Opened readOnly(const Finding& cause, const std::string& notice);
};

PrefStore::Opened PrefStore::openFor(const std::string& path, Access access) {
    if (std::string why = specialName(path); !why.empty()) return refused(Status::NotAStore, path, why);
    PathLook look = lookAt(path);
    if (look.status != Status::Ok && look.status != Status::Missing)
        return refused(look.status, path, look.why);
    if (access == Access::Look) return openToLook(path, look.status == Status::Missing);
    Opening opening{path, look.status, look.link, {}};
    return opening.run();
}

PrefStore::Opened PrefStore::openToLook(const std::string& path, bool missing) {
    if (missing) return {nullptr, Status::Missing, "", ""};
    Connection c = connectReadOnly(path);
    if (c.finding.verdict != Verdict::Good) return refused(statusOf(c.finding.verdict), path, c.finding.why);
    std::unique_ptr<PrefStore> store(new PrefStore(c.db, path, true));
    if (!c.empty && !store->load()) {
        PrefFailure f;
        f.from(c.db);
        return refused(statusOf(trouble(f).verdict), path, f.text);
    }
    return {std::move(store), Status::Ok, "", ""};
}

PrefStore::Opened PrefStore::Opening::run() {
    if (auto refusal = makeFolder()) return std::move(*refusal);
    if (auto refusal = takeLock()) return std::move(*refusal);
    Opened result = underLock();
    // A refused store leaves nothing of ours beside what is there.
    if (!result.store) lock.abandon();
    return result;
}

std::optional<PrefStore::Opened> PrefStore::Opening::makeFolder() {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (found != Status::Missing || parent.empty() || fs::is_directory(parent, ec)) return std::nullopt;
    fs::create_directories(parent, ec);
    if (!ec) return std::nullopt;
    return refused(Status::Unreadable, path, "cannot create the folder " + parent.string() + ": " + ec.message());
}

// Under the lock nobody else opens, makes or moves the store, so what is seen from here on
// stays true; what was seen before it may have been another first launch at work.
std::optional<PrefStore::Opened> PrefStore::Opening::takeLock() {
    std::string lockError;
    switch (lock.acquire(path, lockError)) {
    case StoreLock::Result::Held:
    case StoreLock::Result::Unavailable: return std::nullopt;
    case StoreLock::Result::Busy: return refused(Status::InUse, path, "");
    case StoreLock::Result::Failed: break;
    }
    return refused(Status::Unreadable, path, lockError);
}

std::optional<PrefStore::Opened> PrefStore::Opening::holdStoreFile(bool& writable) {
    std::string error;
    switch (lock.holdStore(path, writable, error)) {
    case StoreLock::Result::Held: return std::nullopt;
    case StoreLock::Result::Busy: return refused(Status::InUse, path, "");
    case StoreLock::Result::Unavailable:
    case StoreLock::Result::Failed: break;
    }
    return refused(Status::Unreadable, path, error);
}

Connection PrefStore::Opening::connectToWrite() {
    const int flags = SQLITE_OPEN_READWRITE | (found == Status::Missing ? SQLITE_OPEN_CREATE : 0);
    Connection c = connect(uriOf(path), flags, true);
    if (shmCannotGrow(c.finding)) c = connect(uriOf(path), flags, true, true);
    return c;
}

PrefStore::Opened PrefStore::Opening::underLock() {
    PathLook look = lookAt(path);
    if (look.status != Status::Ok && look.status != Status::Missing) return refused(look.status, path, look.why);
    found = look.status;
    link = look.link;
    bool writable = true;
    if (found == Status::Ok) {
        if (auto refusal = holdStoreFile(writable)) return std::move(*refusal);
    }
    // Without the lock nothing may be written.
    if (!lock.held())
        return readOnly({Verdict::Trouble, "its folder is read-only", SQLITE_READONLY}, "the save folder is read-only");
    // A store this process may not write is only read: a writable connection to it would
    // quietly turn read-only, but make its journal files first.
    if (!writable)
        return readOnly({Verdict::Trouble, "the file is read-only", SQLITE_READONLY}, "the save file is read-only");
    fixJournalModes(path);

    Connection c = connectToWrite();
    Opened opened;
    if (c.finding.verdict == Verdict::Corrupt) {
        if (auto refusal = setAside(c, opened)) return std::move(*refusal);
    }
    return finish(c, std::move(opened));
}

std::optional<PrefStore::Opened> PrefStore::Opening::setAside(Connection& c, Opened& opened) {
    const std::string why = log::excerpt(c.finding.why);
    if (link) return refused(Status::Damaged, path, why + "; it is a symbolic link, so it is not moved aside");
    const std::string aside = asidePath(path);
    std::string moveError;
    if (!moveAside(path, aside, moveError))
        return refused(Status::Damaged, path, why + ", and it cannot be moved aside: " + moveError);
    lock.releaseStore();
    opened.status = Status::Recovered;
    opened.message = "store " + path + " is damaged (" + why + "); moved it aside to " + aside +
                     " and started a fresh store";
    opened.notice = "The saved progress was damaged. It was set aside and a new save started.";
    found = Status::Missing;
    c = connectToWrite();
    return std::nullopt;
}

PrefStore::Opened PrefStore::Opening::finish(Connection& c, Opened opened) {
    if (c.finding.verdict == Verdict::Trouble) return readOnly(c.finding, whyNoSaving(c.finding));
    if (c.finding.verdict != Verdict::Good) return refused(statusOf(c.finding.verdict), path, c.finding.why);
    // SQLite quietly opens a file it may not write as read-only.
    if (sqlite3_db_readonly(c.db, "main") == 1) {
        sqlite3_close_v2(c.db);
        return readOnly({Verdict::Trouble, "the file is read-only", SQLITE_READONLY}, "the save file is read-only");
    }
    PrefFailure busy;
    if (writeLockHeld(c.db, busy)) {
        sqlite3_close_v2(c.db);
        return refused(Status::Unreadable, path, busy.text);
    }
    std::unique_ptr<PrefStore> store(new PrefStore(c.db, path, false));
    if (!store->prepare() || !store->load()) {
        PrefFailure f;
        f.from(c.db);
        store.reset();
        Finding finding = trouble(f);
        if (finding.verdict == Verdict::Corrupt) return refused(Status::Damaged, path, f.text);
        return readOnly(finding, whyNoSaving(finding));
    }
    // A store made just now: lock the file itself too. Nobody else can be on a file this
    // process made under its lock, so only an odd failure is left, which changes nothing.
    if (!lock.storeHeld()) {
        bool writable = true;
        std::string ignored;
        lock.holdStore(path, writable, ignored);
    }
    store->lock_ = std::move(lock);
    opened.store = std::move(store);
    return opened;
}

PrefStore::Opened PrefStore::Opening::readOnlyStore(sqlite3* db, bool empty, const std::string& why,
                                                    const std::string& notice) {
    std::unique_ptr<PrefStore> store(new PrefStore(db, path, true));
    if (!empty && !store->load()) {
        PrefFailure f;
        f.from(db);
        return refused(Status::Unreadable, path, f.text);
    }
    store->lock_ = std::move(lock);
    Opened o{std::move(store), Status::ReadOnly, "", ""};
    o.message = "the store " + path + " opens read-only (" + log::excerpt(why) +
                "): progress shows but will not be saved";
    o.notice = "Progress will not be saved: " + notice;
    return o;
}

PrefStore::Opened PrefStore::Opening::readOnly(const Finding& cause, const std::string& notice) {
    // Another program's lock: playing on would lose every write of the session.
    const int primary = cause.code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return refused(Status::Unreadable, path, cause.why);
    if (found == Status::Missing)
        return refused(Status::Unreadable, path, "the store cannot be made here (" + log::excerpt(cause.why) + ")");
    Connection c = connectReadOnly(path);
    if (c.finding.verdict == Verdict::Trouble) return refused(Status::Unreadable, path, cause.why);
    if (c.finding.verdict != Verdict::Good) return refused(statusOf(c.finding.verdict), path, c.finding.why);
    return readOnlyStore(c.db, c.empty, cause.why, notice);
}

std::unique_ptr<PrefStore> PrefStore::open(const std::string& path) {
    Opened o = openFor(path, Access::Play);
    if (!o.message.empty()) log::line("prefs: " + o.message);
    return std::move(o.store);
}

std::unique_ptr<PrefStore> PrefStore::openInMemory() {
    Connection c = connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
    std::unique_ptr<PrefStore> store;
    if (c.db) store.reset(new PrefStore(c.db, ":memory:", false));
    if (!store || !store->prepare()) {
        log::line("prefs: cannot create an in-memory store: " + c.finding.why);
        return nullptr;
    }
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
    int oddValues = 0;
    auto odd = [&](const std::string& key, const std::string& what) {
        if (++oddValues <= kOddValueLines)
            log::line("prefs: \"" + log::excerpt(key) + "\" in " + path_ + " " + what);
    };
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The type first: reading the text converts a blob in place.
        const bool textKey = sqlite3_column_type(stmt, 0) == SQLITE_TEXT;
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string k(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        if (!textKey || k.find('\0') != std::string::npos) {
            // No game code can ask for such a key; it stays in the file untouched.
            odd(k, "is not a key the game can use (not text, or with a NUL byte); skipped");
            continue;
        }
        const int valueType = sqlite3_column_type(stmt, 2);
        const bool number = valueType == SQLITE_INTEGER || valueType == SQLITE_FLOAT;
        Value v;
        const long long type = sqlite3_column_int64(stmt, 1);
        if (type == 0) {
            v.type = Type::Int;
            const double d = sqlite3_column_double(stmt, 2);
            if (valueType == SQLITE_INTEGER) {
                const long long n = sqlite3_column_int64(stmt, 2);
                if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) {
                    v.i = n > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
                    odd(k, "holds " + std::to_string(n) + ", beyond an int; read as " + std::to_string(v.i));
                } else {
                    v.i = static_cast<int>(n);
                }
            } else if (valueType == SQLITE_FLOAT && std::isfinite(d) && d == std::trunc(d) &&
                       d <= std::numeric_limits<int>::max() && d >= std::numeric_limits<int>::min()) {
                v.i = static_cast<int>(d);
            } else {
                odd(k, "is an int but holds no whole number; skipped");
                continue;
            }
        } else if (type == 1) {
            v.type = Type::Float;
            if (valueType == SQLITE_NULL) {
                // SQLite stores a bound NaN as NULL.
                v.f = std::numeric_limits<float>::quiet_NaN();
            } else if (number) {
                const double d = sqlite3_column_double(stmt, 2);
                constexpr double kMax = std::numeric_limits<float>::max();
                if (std::isfinite(d) && std::fabs(d) > kMax) {
                    v.f = static_cast<float>(d > 0 ? kMax : -kMax);
                    odd(k, fmt::format("holds {}, beyond a float; read as the largest float", d));
                } else {
                    v.f = static_cast<float>(d);
                }
            } else {
                odd(k, "is a float but holds no number; skipped");
                continue;
            }
        } else if (type == 2) {
            v.type = Type::String;
            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            v.s.assign(s ? s : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
        } else {
            odd(k, "has the unknown type " + std::to_string(type) + "; skipped");
            continue;
        }
        values_.insert_or_assign(std::move(k), std::move(v));
    }
    if (oddValues > kOddValueLines)
        log::line("prefs: " + std::to_string(oddValues - kOddValueLines) + " more odd values in " + path_);
    // Finalizing keeps the step's error for the caller to report.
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
    values_.clear();
    pending_.clear();
    pendingClear_ = true;
    if (readOnly_) return;
    PrefFailure failure;
    if (!flush(failure)) failed("clearing every key", failure);
}

bool PrefStore::Commit(const Batch& batch) {
    return batch.empty() ? pending_.empty() && !pendingClear_ : write(batch.ops_);
}

namespace {

bool runOp(sqlite3* db, sqlite3_stmt* stmt, const std::string& key, const void* value,
           PrefStore::Type type, PrefFailure& failure) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
        sqlite3_bind_int(stmt, 2, static_cast<int>(type));
        switch (type) {
        case PrefStore::Type::Int: sqlite3_bind_int(stmt, 3, *static_cast<const int*>(value)); break;
        // SQLite turns a NaN into NULL; load() turns it back.
        case PrefStore::Type::Float: sqlite3_bind_double(stmt, 3, *static_cast<const float*>(value)); break;
        case PrefStore::Type::String: {
            const auto& s = *static_cast<const std::string*>(value);
            sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            break;
        }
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
    // Memory first: the session goes on as the player played it even when the file refuses.
    for (const Batch::Op& op : ops) {
        const Entry& e = op.entry;
        if (op.erase) {
            values_.erase(e.key);
            pending_.insert_or_assign(e.key, std::nullopt);
        } else {
            Value v{e.type, e.i, e.f, e.s};
            values_.insert_or_assign(e.key, v);
            pending_.insert_or_assign(e.key, std::move(v));
        }
    }
    if (readOnly_) return false;
    PrefFailure failure;
    if (flush(failure)) return true;
    failed(ops.size() == 1 ? ops.front().entry.key : "a batch of " + std::to_string(ops.size()) + " writes", failure);
    return false;
}

// Writes every pending change in one transaction: what failed before goes with what is new,
// so the file never holds a later write without the earlier ones.
bool PrefStore::flush(PrefFailure& failure) {
    auto run = [&](const std::string& key, const std::optional<Value>& v) {
        const void* value = nullptr;
        if (v) value = v->type == Type::Int ? static_cast<const void*>(&v->i)
                     : v->type == Type::Float ? static_cast<const void*>(&v->f)
                                              : static_cast<const void*>(&v->s);
        bool ok = runOp(db_, v ? upsert_ : erase_, key, value, v ? v->type : Type::Int, failure);
        if (!ok) failure.text = "at " + log::excerpt(key) + ": " + failure.text;
        return ok;
    };
    bool ok;
    if (pending_.size() == 1 && !pendingClear_) {
        // A lone statement is its own transaction.
        ok = run(pending_.begin()->first, pending_.begin()->second);
    } else {
        ok = exec(db_, "BEGIN IMMEDIATE", failure);
        if (ok && pendingClear_) ok = exec(db_, "DELETE FROM prefs", failure);
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) ok = run(it->first, it->second);
        if (ok) ok = exec(db_, "COMMIT", failure);
        if (!ok && !sqlite3_get_autocommit(db_)) {
            PrefFailure ignored;
            exec(db_, "ROLLBACK", ignored);
        }
    }
    if (!ok) return false;
    if (failing_) {
        log::line("prefs: saving to " + path_ + " works again; every change kept in memory is saved");
        failing_ = false;
    }
    pending_.clear();
    pendingClear_ = false;
    return true;
}

// Told once per spell of failures: a full disk fails every write until space is freed, and
// the player needs to hear it once, not at every key.
void PrefStore::failed(const std::string& what, const PrefFailure& failure) {
    if (failing_) return;
    failing_ = true;
    log::line("prefs: could not save " + log::excerpt(what) + " to " + path_ + ": " + failure.text +
              "; kept in memory, saved with the next write that succeeds");
    if (trouble_) {
        trouble_((failure.code & 0xff) == SQLITE_FULL ? "Progress could not be saved: the disk is full"
                      : "Progress could not be saved: the save file cannot be written");
    }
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
