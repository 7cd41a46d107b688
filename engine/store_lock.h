#pragma once
// One game process per store: an exclusive flock on PATH.lock beside the store, and one on the
// store file itself, held for as long as the store is open. The kernel drops it when the process ends, however it ends,
// so a crash never leaves the store locked. The lock file holds nothing and is left in place:
// removing it would let a process that opened it a moment earlier lock a file nobody else sees.
#include <string>

namespace rp {

class StoreLock {
public:
    enum class Result {
        Held,         // this process holds the store
        Busy,         // another process holds it
        Unavailable,  // no lock file can be made here (a read-only folder): nobody can write
                      // the store from here, so reading it needs no lock
        Failed,       // something else is in the lock file's place; `error` says what
    };

    StoreLock() = default;
    ~StoreLock();
    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    Result acquire(const std::string& storePath, std::string& error);
    bool held() const { return fd_ >= 0; }
    // Also locks the store file itself, whatever name it was reached by: a symbolic or a hard
    // link to a store another game plays on is that same file, and the lock file beside the
    // name typed would not see it. `writable` says whether this process may write the file.
    // Close the store's SQLite connections before this lock: closing a file descriptor of a
    // file drops every POSIX lock the process holds on it, SQLite's included.
    Result holdStore(const std::string& storePath, bool& writable, std::string& error);
    void releaseStore();
    bool storeHeld() const { return storeFd_ >= 0; }
    // Lets go, and takes the lock file away again when this lock made it: for a path that
    // turned out to hold something other than a store, so nothing of ours is left beside it.
    void abandon();
    static std::string pathFor(const std::string& storePath) { return storePath + ".lock"; }

private:
    void release();
    int fd_ = -1;
    int storeFd_ = -1;
    std::string made_;  // the lock file, when this lock created it
};

}  // namespace rp
