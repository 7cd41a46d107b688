/*
 * Locates the game's data folder and the user's own folders. The data folder is a single string,
 * worked out on first use and shared by getter and setter, so a later setDataDir changes what
 * dataDir reports but not paths dataPath has already returned. User folders are worked out afresh
 * on each call from the environment, then the password database.
 */
#include "engine/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include <optional>
#include <system_error>

namespace rp {
namespace {

namespace fs = std::filesystem;

// The installed layout next to the running binary, when it is there.
std::optional<std::string> besideBinary() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    // The first parent_path drops the binary's name, the second its folder: /opt/g/bin/x leads to
    // /opt/g/share/ramprider.
    fs::path data = exe.parent_path().parent_path() / "share" / "ramprider";
    if (!fs::is_directory(data / "scenes", ec)) return std::nullopt;
    return data.string();
}

std::string& chosen() {
    static std::string dir = [] {
        if (auto d = besideBinary()) return *d;
        return std::string(RAMPRIDER_SOURCE_DIR);
    }();
    return dir;
}

}  // namespace

const std::string& dataDir() { return chosen(); }

void setDataDir(std::string dir) { chosen() = std::move(dir); }

std::string dataPath(std::string_view sub) { return dataDir() + "/" + std::string(sub); }

namespace {

bool absolute(const char* p) { return p && p[0] == '/'; }

std::string homeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    // Copied out because pw_dir points into the local buffer, which is gone after the return.
    return absolute(found->pw_dir) ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string userDir(const char* var, const char* underHome, std::string& why) {
    // An unset variable is null, which absolute() turns down like a relative path.
    if (const char* x = std::getenv(var); absolute(x)) return x;
    const char* env = std::getenv("HOME");
    std::string home = absolute(env) ? std::string(env) : homeFromPasswordDatabase();
    // "/" as home would put the game's folders at the root of the system.
    if (home.empty() || home.find_first_not_of('/') == std::string::npos) {
        why = std::string("no home folder: HOME is ") + (env ? (*env ? "not an absolute path" : "empty") : "not set") +
              " and the password database names none, and " + var + " is " +
              (std::getenv(var) ? "not an absolute path" : "not set");
        return {};
    }
    return home + "/" + underHome;
}

}  // namespace rp
