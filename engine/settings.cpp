#include "engine/settings.h"

#include <map>
#include <sstream>

#include "engine/data_dir.h"
#include "engine/input_file.h"
#include "engine/log.h"

namespace rp::Settings {
namespace {
// A settings file is a few dozen lines.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

std::map<std::string, std::string>& values() {
    static std::map<std::string, std::string> v;
    return v;
}
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
}  // namespace

void reset() { values().clear(); }

std::optional<std::string> load(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::string text, why;
    switch (readInputFile(path, kMaxSettingsBytes, text, why)) {
    case InputRead::Ok: break;
    case InputRead::Missing: return std::nullopt;
    case InputRead::Refused: return "the settings file '" + path + "' is " + why + ", not a settings file to read";
    }
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            log::line(path + ":" + std::to_string(n) + ": not a \"key = value\" line; ignored");
            continue;
        }
        values()[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    return std::nullopt;
}

std::string get(const std::string& key, const std::string& fallback) {
    auto it = values().find(key);
    return it == values().end() ? fallback : it->second;
}

void set(const std::string& key, const std::string& value) { values()[key] = value; }

std::string defaultPath() {
    std::string why;
    const std::string dir = userDir("XDG_CONFIG_HOME", ".config", why);
    return dir.empty() ? std::string() : dir + "/ramprider/settings.ini";
}

}  // namespace rp::Settings
