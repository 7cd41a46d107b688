#pragma once
// Saved progress: a persistent key-value store of ints, floats and strings under
// case-sensitive string keys, kept in one SQLite file.
//
// Reads come from memory. Every write goes to memory and is committed to the file before it
// returns. A write the file refuses (a full disk, an I/O error) is kept in memory, so the
// session goes on as the player played it, and rides along with the next write: the first
// one that succeeds saves everything that had failed. Keys that must change together (a
// purchase lowers the bank and unlocks a bike) go through a Batch.
//
// Opening never harms what is at the path. Only a file that is an SQLite database of ours
// and damaged is moved aside; anything else that is not a usable store (a folder, a device,
// another program's file, a newer version's store, a store another ramprider has open, a file
// that cannot be read now) is refused and left exactly as it is. A store that can be read but
// not written opens read-only.
//
// Not thread-safe: use it from the game thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store_lock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rp {

struct PrefFailure;

class PrefStore {
public:
    enum class Type { Int, Float, String };
    struct Entry {
        std::string key;
        Type type = Type::Int;
        int i = 0;
        float f = 0.0f;
        std::string s;
    };

    // Several writes committed as one transaction: after a crash either all of them are
    // in the file or none is. Later writes to the same key in a batch win.
    class Batch {
    public:
        void SetInt(const std::string& key, int v);
        void SetFloat(const std::string& key, float v);
        void SetString(const std::string& key, const std::string& v);
        void DeleteKey(const std::string& key);
        bool empty() const { return ops_.empty(); }

    private:
        friend class PrefStore;
        struct Op {
            Entry entry;
            bool erase = false;
        };
        std::vector<Op> ops_;
    };

    // The game opens its store to play; --print-prefs only looks, and looking writes nothing
    // anywhere: no store, no lock file, no journal.
    enum class Access { Play, Look };

    // What opening found. The first three give a store; every other leaves the path as it was.
    enum class Status {
        Ok,          // read and written as usual (a missing store was made, for Play)
        Recovered,   // Play: our store was damaged; it was moved aside and a fresh one made
        ReadOnly,    // the progress shows, but nothing can be saved (a read-only file or
                     // folder): writes stay in memory for the session
        Missing,     // Look: nothing at the path
        Damaged,     // Look: our store, damaged (Play would move it aside)
        NotAStore,   // a folder, a device, a FIFO, a link to one of those or to nothing,
                     // a file that is not an SQLite database, another program's database
        Newer,       // a store made by a newer version of the game
        InUse,       // another ramprider process has this store open
        Unreadable,  // cannot be read now: an I/O error, a lock held by another program,
                     // no permission to read
    };
    struct Opened {
        std::unique_ptr<PrefStore> store;  // for Ok, Recovered and ReadOnly
        Status status = Status::Ok;
        // One line for the log or the terminal, naming the path and why; empty for Ok and Missing.
        std::string message;
        // For the player on screen: Recovered and ReadOnly only.
        std::string notice;
    };

    // Opens the store at `path` (for Play, creating it and its parent folders when missing).
    static Opened openFor(const std::string& path, Access access);
    // openFor(path, Access::Play) that logs its message; nullptr when the store is refused.
    static std::unique_ptr<PrefStore> open(const std::string& path);
    // A store that lives and dies with the process, for tests and for running without a
    // writable disk.
    static std::unique_ptr<PrefStore> openInMemory();

    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // A key stored with another type reads as the default.
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    bool HasKey(const std::string& key) const;

    // Each write is its own transaction, committed when it returns: it survives the process
    // being killed the next instant. A write replaces the key's value whatever its type was.
    // A write that fails is kept in memory and carried by the next write (see the top).
    void SetInt(const std::string& key, int v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, const std::string& v);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // True when the batch (and every earlier write that had failed) reached the file.
    bool Commit(const Batch& batch);

    // Called with a line for the player the first time a write fails after the last one that
    // succeeded: the game shows it on screen. The log has its own line either way.
    void setTroubleListener(std::function<void(const std::string&)> listener) {
        trouble_ = std::move(listener);
    }
    bool readOnly() const { return readOnly_; }
    // Writes that are in memory only, waiting for a write that succeeds.
    size_t unsavedWrites() const { return pending_.size() + (pendingClear_ ? 1 : 0); }

    // Every entry, sorted by key in byte order.
    std::vector<Entry> All() const;
    const std::string& path() const { return path_; }

private:
    struct Value {
        Type type = Type::Int;
        int i = 0;
        float f = 0.0f;
        std::string s;
    };

    struct Opening;
    static Opened openToLook(const std::string& path, bool missing);

    PrefStore(sqlite3* db, std::string path, bool readOnly);
    bool prepare();
    bool load();
    bool write(const std::vector<Batch::Op>& ops);
    bool flush(PrefFailure& failure);
    void failed(const std::string& what, const PrefFailure& failure);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::string path_;
    bool readOnly_ = false;
    StoreLock lock_;
    // std::string compares as unsigned bytes, which gives All() its byte order for free.
    std::map<std::string, Value> values_;
    // Writes that have not reached the file yet: a value, or nothing for a deleted key.
    std::map<std::string, std::optional<Value>> pending_;
    bool pendingClear_ = false;
    bool failing_ = false;
    std::function<void(const std::string&)> trouble_;
};

// The store the running game uses. The engine sets it at start-up; until then (and in unit
// tests of game code) calls go to an in-memory store so components work without files.
namespace PlayerPrefs {

void setStore(PrefStore* store);  // nullptr goes back to the in-memory store
PrefStore* store();               // never null

int GetInt(const std::string& key, int def = 0);
float GetFloat(const std::string& key, float def = 0.0f);
std::string GetString(const std::string& key, const std::string& def = "");
bool HasKey(const std::string& key);
void SetInt(const std::string& key, int v);
void SetFloat(const std::string& key, float v);
void SetString(const std::string& key, const std::string& v);
void DeleteKey(const std::string& key);
void DeleteAll();
bool Commit(const PrefStore::Batch& batch);

}  // namespace PlayerPrefs

}  // namespace rp
