#pragma once
// Settings: values the player's installation supplies (web addresses, ad identifiers). They
// come from a plain settings file of "key = value" lines; a key that is missing there takes
// its documented default (README.md, "Settings").
#include <optional>
#include <string>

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

}  // namespace rp::Settings
