#include "engine/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace rp {

std::string kindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

InputRead readInputFile(const std::string& path, std::size_t limit, std::string& text, std::string& why) {
    text.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for its writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        why = e == ENOENT ? "none at this path" : std::string("a file it cannot read (") + std::strerror(e) + ")";
        return e == ENOENT ? InputRead::Missing : InputRead::Refused;
    }
    struct stat st {};
    InputRead result = InputRead::Ok;
    if (::fstat(fd, &st) != 0) {
        why = std::string("a file it cannot read (") + std::strerror(errno) + ")";
        result = InputRead::Refused;
    } else if (!S_ISREG(st.st_mode)) {
        why = kindOfFile(st.st_mode);
        result = InputRead::Refused;
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        why = fmt::format("a file of {} bytes, beyond the {} this can be", st.st_size, limit);
        result = InputRead::Refused;
    }
    if (result == InputRead::Ok) {
        // Read up to the limit only: a file that grows meanwhile is cut there, not followed.
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::string("a file it cannot read (") + std::strerror(errno) + ")";
                result = InputRead::Refused;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (result != InputRead::Ok) text.clear();
    return result;
}

int openOutputFile(const std::string& path, std::string& why) {
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of hanging the start.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        const int e = errno;
        struct stat st {};
        if (e == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) why = "a FIFO nobody reads";
        else if (e == EISDIR) why = "a directory";
        else why = std::string("a file it cannot write (") + std::strerror(e) + ")";
        return -1;
    }
    // A terminal, /dev/null or a pipe somebody reads (a shell's >(…)) take a log as well.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        why = kindOfFile(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Back to blocking writes, so stdio never drops part of a line.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace rp
