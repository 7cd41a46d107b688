/*
 * Keeps a table of key and value text in memory, fills it from a settings file and writes chosen
 * keys back to one. load parses the file into the table and remembers its path, get reads the
 * table alone, and save edits the file's lines and copies the keys into the table once the new
 * file is in place. The table and the path are shared statics with no lock around them, so calls
 * that touch them must not overlap.
 */
#include "engine/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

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
std::string& path() {
    static std::string p;
    return p;
}
// Stripping "\r" lets files with CRLF line ends parse like the rest.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
}  // namespace

void reset() {
    values().clear();
    path().clear();
}

const std::string& loadedPath() { return path(); }

// Adds to the table without clearing it, so keys from an earlier load stay unless the new file
// names them; call reset first for a fresh start.
std::optional<std::string> load(const std::string& file) {
    // Remembered before reading, so save can later create a file that was missing here.
    path() = file;
    const std::string& path = file;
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
        // "#" starts a comment only at the head of a line: "a = b # c" stores "b # c".
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            log::line(path + ":" + std::to_string(n) + ": not a \"key = value\" line; ignored");
            continue;
        }
        // Splits at the first "=", so "u = x?y=z" gives key "u" and value "x?y=z". A repeated key
        // keeps its last value.
        values()[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
    }
    return std::nullopt;
}

std::string get(const std::string& key, const std::string& fallback) {
    auto it = values().find(key);
    return it == values().end() ? fallback : it->second;
}

void set(const std::string& key, const std::string& value) { values()[key] = value; }

bool save(const std::vector<std::pair<std::string, std::string>>& keys, std::string file) {
    if (file.empty()) file = path();
    if (file.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // A settings file kept elsewhere behind a link stays there, the link with it.
    if (fs::is_symlink(file, ec))
        if (fs::path real = fs::canonical(file, ec); !ec) file = real.string();
    std::vector<std::string> lines;
    {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // Every line holding a key is rewritten, duplicates included, since load would take the last
    // one.
    std::vector<bool> written(keys.size(), false);
    for (std::string& line : lines) {
        std::string t = trim(line);
        size_t eq = t.find('=');
        if (t.empty() || t[0] == '#' || eq == std::string::npos) continue;
        std::string key = trim(t.substr(0, eq));
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].first == key) {
                line = key + " = " + keys[i].second;
                written[i] = true;
            }
    }
    for (size_t i = 0; i < keys.size(); ++i)
        if (!written[i]) lines.push_back(keys[i].first + " = " + keys[i].second);
    std::ostringstream text;
    for (const std::string& line : lines) text << line << '\n';

    if (fs::path dir = fs::path(file).parent_path(); !dir.empty()) fs::create_directories(dir, ec);
    // Written beside the file and renamed over it: a reader never sees half of it.
    const std::string part = file + "." + std::to_string(getpid()) + ".part";
    bool ok = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text.str();
        // Flushed before the check, so a write that fails late, as on a full disk, still counts.
        out.flush();
        ok = bool(out);
    }
    if (ok) ok = std::rename(part.c_str(), file.c_str()) == 0;
    if (!ok) {
        std::remove(part.c_str());
        log::line("Settings: cannot write " + file);
        return false;
    }
    // Reached only after the rename, so a failed save leaves get answering with the old values.
    for (auto& [k, v] : keys) values()[k] = v;
    return true;
}

std::string defaultPath() {
    std::string why;
    const std::string dir = userDir("XDG_CONFIG_HOME", ".config", why);
    return dir.empty() ? std::string() : dir + "/ramprider/settings.ini";
}

}  // namespace rp::Settings
