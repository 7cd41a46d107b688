/*
 * Keeps handlers in one map by command name, which registration writes and lookup reads.
 */
#include <map>

#include "engine/automation.h"

namespace rp::automation {
namespace {
std::map<std::string, Handler>& table() {
    // Built on the first call, so a static initialiser in another file can register before this
    // file's own globals are set up.
    static std::map<std::string, Handler> t;
    return t;
}
}  // namespace

void registerCommand(const std::string& name, Handler h) { table()[name] = std::move(h); }

const Handler* findCommand(const std::string& name) {
    auto it = table().find(name);
    return it == table().end() ? nullptr : &it->second;
}

}  // namespace rp::automation
