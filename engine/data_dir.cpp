#include "engine/data_dir.h"

#include <filesystem>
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

}  // namespace rp
