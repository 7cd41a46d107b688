#pragma once
// Files a player or a tester names on the command line (a script, the settings), read whole.
// Only a plain file is read: a FIFO would wait for a writer for ever, a device such as
// /dev/zero never ends, and a folder reads as nothing at all. A file beyond `limit` bytes is
// refused before anything is read, so a wrong path cannot take the game's memory.
#include <cstddef>
#include <string>

#include <sys/types.h>

namespace rp {

enum class InputRead { Ok, Missing, Refused };

// What a path that is no plain file is, in words for a refusal line: "a directory", "a device",
// "a FIFO", "a socket" or "not a plain file".
std::string kindOfFile(mode_t mode);

// On Missing and Refused `why` says what was found: "none at this path", "a directory",
// "a FIFO", "a device", "a file of N bytes, beyond the M this can be", or "a file it cannot
// read (the system's error)".
InputRead readInputFile(const std::string& path, std::size_t limit, std::string& text, std::string& why);

// Opens a file the game will append to (the log) without waiting for a reader: a FIFO nobody
// reads is refused at once, as is a folder or a socket; a plain file, a device such as
// /dev/null and a pipe that is read are fine. Returns the file descriptor, or -1 and `why`.
int openOutputFile(const std::string& path, std::string& why);

}  // namespace rp
