#pragma once
// A thin SQLite VFS over the real one that fails or slows file operations on demand, so the
// store's tests can meet a full disk, an I/O error or a slow phone's flash without root,
// a loop device or luck. While a FaultVfs lives its faults apply to every SQLite file, so code that
// opens files by path (the store) goes through it, including connections opened before it:
// from the first FaultVfs on, the shim stays SQLite's default and passes every call on while
// no FaultVfs lives.
#include <atomic>
#include <string>

namespace testing_vfs {

class FaultVfs {
public:
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // SQLITE_OK for none, else the code every write, truncate and sync returns (SQLITE_FULL
    // for a full disk, SQLITE_IOERR_WRITE for a failing medium).
    std::atomic<int> failWrites{0};
    // SQLITE_OK for none, else the code every read returns (SQLITE_IOERR_READ).
    std::atomic<int> failReads{0};
    // SQLITE_OK for none, else the code SQLite gets when it grows the -shm file (a full disk:
    // the unix VFS writes the new pages out and reports SQLITE_IOERR_SHMSIZE when it cannot).
    std::atomic<int> failShmGrow{0};
    // Microseconds each write and sync sleeps first: widens the moments a kill can land in.
    std::atomic<int> slowWritesUs{0};
    // Operations that went through, for tests that check something was (not) attempted.
    std::atomic<int> writes{0};
};

}  // namespace testing_vfs
