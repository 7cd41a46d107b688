#pragma once
// Settings: values the player's installation supplies (web addresses, ad identifiers). They
// come from a plain settings file of "key = value" lines; a key that is missing there takes
// its documented default (README.md, "Settings").
#include <string>

namespace rp::Settings {

// Reads the file; a missing file is fine (defaults everywhere), an unreadable line is logged.
void load(const std::string& path);
std::string get(const std::string& key, const std::string& fallback);
void set(const std::string& key, const std::string& value);  // tests
// Every key back to its default, as before load (rp::resetProcessState, engine/process_reset.h).
void reset();
std::string defaultPath();  // $XDG_CONFIG_HOME/ramprider/settings.ini (~/.config/... when unset)

}  // namespace rp::Settings
