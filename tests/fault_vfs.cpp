/*
 * Puts a shim in front of SQLite's default VFS and registers it as the new default, so files
 * opened through the default pass through it. xOpen lays our File header before the real file's
 * storage and points SQLite at kMethods, whose functions unwrap the header and forward each call.
 * Writes, truncates and syncs ask writeFault first; reads and shared-memory growth check their own
 * fault. The switches sit in the one FaultVfs that `active` points to, and with none alive the
 * calls simply go through.
 */
#include "fault_vfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cassert>
#include <cstring>

namespace testing_vfs {
namespace {

FaultVfs* active = nullptr;
// Null until install has run, which makes it the already-installed flag as well as the target for
// forwarded calls.
sqlite3_vfs* real = nullptr;
// Static storage because SQLite keeps the pointer it is given at registration rather than a copy.
sqlite3_vfs shim;

// Our file: the io methods first, as SQLite requires, then the real file's own storage.
struct File {
    sqlite3_file base;
    // The real file starts right behind this header, in the extra bytes that szOsFile asks SQLite
    // to allocate. A member added to File moves it along, since both places use the size of File.
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// Shared gate of write, truncate and sync: a nonzero result is returned to SQLite and the real
// file is not touched. The sleep comes first, so a slow disk can also be a failing one. The count
// rises before the fault code is read, so a refused operation counts as an attempt.
int writeFault() {
    if (!active) return SQLITE_OK;
    if (int us = active->slowWritesUs.load()) usleep(static_cast<useconds_t>(us));
    ++active->writes;
    return active->failWrites.load();
}

int xClose(sqlite3_file* f) { return self(f)->inner()->pMethods->xClose(self(f)->inner()); }
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    if (active && active->failReads.load()) return active->failReads.load();
    return self(f)->inner()->pMethods->xRead(self(f)->inner(), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (int rc = writeFault()) return rc;
    return self(f)->inner()->pMethods->xWrite(self(f)->inner(), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int rc = writeFault()) return rc;
    return self(f)->inner()->pMethods->xTruncate(self(f)->inner(), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (int rc = writeFault()) return rc;
    return self(f)->inner()->pMethods->xSync(self(f)->inner(), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return self(f)->inner()->pMethods->xFileSize(self(f)->inner(), size); }
int xLock(sqlite3_file* f, int l) { return self(f)->inner()->pMethods->xLock(self(f)->inner(), l); }
int xUnlock(sqlite3_file* f, int l) { return self(f)->inner()->pMethods->xUnlock(self(f)->inner(), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return self(f)->inner()->pMethods->xCheckReservedLock(self(f)->inner(), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return self(f)->inner()->pMethods->xFileControl(self(f)->inner(), op, arg);
}
int xSectorSize(sqlite3_file* f) { return self(f)->inner()->pMethods->xSectorSize(self(f)->inner()); }
int xDeviceCharacteristics(sqlite3_file* f) {
    return self(f)->inner()->pMethods->xDeviceCharacteristics(self(f)->inner());
}
int xShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    if (active && active->failShmGrow.load() && extend) {
        // Pages the file has already are mapped as ever; only new ones fail.
        int rc = self(f)->inner()->pMethods->xShmMap(self(f)->inner(), pg, sz, 0, p);
        // With extend 0 a region beyond the file's end is no error: the call gives SQLITE_OK and a
        // null pointer. Only that combination means SQLite wanted to grow the file, so only it
        // gets the fault; a mapped region or a real error goes back unchanged.
        if (rc != SQLITE_OK || *p) return rc;
        return active->failShmGrow.load();
    }
    return self(f)->inner()->pMethods->xShmMap(self(f)->inner(), pg, sz, extend, p);
}
int xShmLock(sqlite3_file* f, int off, int n, int flags) {
    return self(f)->inner()->pMethods->xShmLock(self(f)->inner(), off, n, flags);
}
void xShmBarrier(sqlite3_file* f) { self(f)->inner()->pMethods->xShmBarrier(self(f)->inner()); }
int xShmUnmap(sqlite3_file* f, int del) { return self(f)->inner()->pMethods->xShmUnmap(self(f)->inner(), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** p) {
    return self(f)->inner()->pMethods->xFetch(self(f)->inner(), off, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return self(f)->inner()->pMethods->xUnfetch(self(f)->inner(), off, p);
}

// The initialiser is positional and must keep the order of sqlite3_io_methods. The leading 3 is
// the interface version: 2 adds the shared-memory calls that WAL uses, 3 adds xFetch and xUnfetch.
const sqlite3_io_methods kMethods = {3,           xClose,       xRead,       xWrite,   xTruncate,
                                     xSync,       xFileSize,    xLock,       xUnlock,  xCheckReservedLock,
                                     xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap,
                                     xShmLock,    xShmBarrier,  xShmUnmap,   xFetch,   xUnfetch};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = self(f);
    // The real VFS is passed as the first argument, not the shim, so its method works on its own
    // struct.
    int rc = real->xOpen(real, name, file->inner(), flags, outFlags);
    // SQLite calls xClose only when pMethods is set; the inner file has none after a failure.
    file->base.pMethods = file->inner()->pMethods ? &kMethods : nullptr;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int sync) { return real->xDelete(real, name, sync); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return real->xFullPathname(real, name, n, out);
}

void install() {
    if (!real) {
        // Must come before the registration below; afterwards the default is the shim, which would
        // then forward to itself.
        real = sqlite3_vfs_find(nullptr);
        // Copying the whole struct keeps the version, path limit, app data and every method not
        // replaced below.
        shim = *real;
        shim.zName = "fault";
        shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        shim.xOpen = xOpen;
        shim.xDelete = xDelete;
        shim.xAccess = xAccess;
        shim.xFullPathname = xFullPathname;
        // The copied link belongs to the real VFS's place in SQLite's list; registration sets the
        // shim's own.
        shim.pNext = nullptr;
        sqlite3_vfs_register(&shim, 1);
    }
}

// Installed when the test program starts, before any store opens: every connection goes
// through the shim, and without an active FaultVfs it only passes calls on.
[[maybe_unused]] const bool installed = (install(), true);

}  // namespace

FaultVfs::FaultVfs() {
    assert(!active && "one FaultVfs at a time");
    // Does nothing when the static initialiser above has already run.
    install();
    active = this;
}

// Only the faults end here. The shim stays registered, because open connections still use its
// methods.
FaultVfs::~FaultVfs() { active = nullptr; }

}  // namespace testing_vfs
