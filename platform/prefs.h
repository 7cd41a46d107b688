#pragma once
// Saved progress: a persistent key-value store of ints, floats and strings under
// case-sensitive string keys, kept in one SQLite file.
//
// Reads come from memory; every write is committed to the file before memory changes,
// so what a getter returns is what the next launch will see. Keys that must change
// together (a purchase lowers the bank and unlocks a bike) go through a Batch.
//
// Not thread-safe: use it from the game thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace rp {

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

    // Opens (creating if missing) the store file and its parent directories. A file that
    // exists but is no valid store is renamed to PATH.corrupt-YYYYMMDD-HHMMSS[-N], with a
    // log line naming both paths, and a fresh store takes its place. Returns nullptr, with
    // a log line, only when no store can be made at all.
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
    // A failed write logs one line and changes nothing, in memory or in the file.
    void SetInt(const std::string& key, int v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, const std::string& v);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Returns false (after logging) when the batch was rolled back; nothing changed then.
    bool Commit(const Batch& batch);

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

    PrefStore(sqlite3* db, std::string path);
    // Returns nullptr with SQLite's error and its extended code, so that open() can tell a bad
    // file from a busy one.
    static std::unique_ptr<PrefStore> openAt(const std::string& path, bool create,
                                             std::string& error, int& code);
    bool prepare();
    bool load();
    bool write(const std::vector<Batch::Op>& ops);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::string path_;
    // std::string compares as unsigned bytes, which gives All() its byte order for free.
    std::map<std::string, Value> values_;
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
