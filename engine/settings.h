#pragma once
// Settings: values the player's installation supplies (web addresses, ad identifiers). They
// come from a plain settings file of "key = value" lines; a key that is missing there takes
// its documented default (README.md, "Settings").
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rp::Settings {

// Reads the file; a missing file (or an empty path) is fine (defaults everywhere), an
// unreadable line is logged. Something at the path that is no settings file to read (a FIFO,
// a folder, a device, a file far too large) gives the one line that refuses the start.
std::optional<std::string> load(const std::string& path);
std::string get(const std::string& key, const std::string& fallback);
void set(const std::string& key, const std::string& value);  // tests
// Every key back to its default, as before load (rp::resetProcessState, engine/process_reset.h).
void reset();
// $XDG_CONFIG_HOME/ramprider/settings.ini (~/.config/... when unset or relative); empty when
// the user has no home folder to find.
std::string defaultPath();
// Writes these keys into the file `load` read (or `path`), and keeps them: a line of the same
// key gets the new value, a new key goes at the end, every other line stays as it was,
// comments included. The file is replaced whole (written beside it, then renamed), so a crash
// never leaves half of it; its folder is made when missing. False, with a log line, when it
// cannot be written.
bool save(const std::vector<std::pair<std::string, std::string>>& keys, std::string path = {});
// The file `load` was given.
const std::string& loadedPath();

}  // namespace rp::Settings
