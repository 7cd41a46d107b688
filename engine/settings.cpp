#include "engine/settings.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "engine/log.h"

namespace rp::Settings {
namespace {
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

void load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return;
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
}

std::string get(const std::string& key, const std::string& fallback) {
    auto it = values().find(key);
    return it == values().end() ? fallback : it->second;
}

void set(const std::string& key, const std::string& value) { values()[key] = value; }

std::string defaultPath() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/ramprider/settings.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/ramprider/settings.ini";
}

}  // namespace rp::Settings
