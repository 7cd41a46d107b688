#include "engine/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rp {

StoreLock::~StoreLock() { release(); }

StoreLock::StoreLock(StoreLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      storeFd_(std::exchange(other.storeFd_, -1)),
      made_(std::move(other.made_)) {}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        storeFd_ = std::exchange(other.storeFd_, -1);
        made_ = std::move(other.made_);
    }
    return *this;
}

void StoreLock::releaseStore() {
    if (storeFd_ >= 0) ::close(storeFd_);
    storeFd_ = -1;
}

void StoreLock::release() {
    releaseStore();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    made_.clear();
}

void StoreLock::abandon() {
    // Unlinked while still held, so no other process can have locked the same file meanwhile.
    if (fd_ >= 0 && !made_.empty()) ::unlink(made_.c_str());
    release();
}

StoreLock::Result StoreLock::acquire(const std::string& storePath, std::string& error) {
    release();
    const std::string path = pathFor(storePath);
    // No O_TRUNC and no following of links: whatever is there already is only ever locked,
    // never written or replaced. O_NONBLOCK keeps a FIFO in its place from hanging the game.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    bool made = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
        const int e = errno;
        if (e == EACCES || e == EROFS || e == EPERM) return Result::Unavailable;
        error = path + ": " + std::strerror(e);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + " is not a plain file";
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::Busy;
        error = path + ": " + std::strerror(e);
        return Result::Failed;
    }
    fd_ = fd;
    if (made) made_ = path;
    return Result::Held;
}

StoreLock::Result StoreLock::holdStore(const std::string& storePath, bool& writable, std::string& error) {
    releaseStore();
    // Never created here, and a FIFO put in the store's place cannot hang the open.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    writable = true;
    int fd = ::open(storePath.c_str(), flags | O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = ::open(storePath.c_str(), flags | O_RDONLY);
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is not a plain file";
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::Busy;
        error = std::strerror(e);
        return Result::Failed;
    }
    storeFd_ = fd;
    return Result::Held;
}

}  // namespace rp
