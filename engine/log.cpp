/*
 * Hands each message to its destinations in one pass: the log file or standard error, then the
 * captures, then the listeners. One State holds those destinations, and its mutex also guards the
 * lines each Capture has gathered, so writing, redirecting and reading back can happen on
 * different threads. A Capture is registered by address from its constructor to its destructor.
 */
#include "engine/log.h"

#include <unistd.h>

#include "engine/input_file.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace rp::log {
namespace {

struct State {
    std::mutex mutex;
    FILE* file = nullptr;
    std::vector<std::vector<std::string>*> captures;
    std::map<int, Listener> listeners;
    int nextListener = 1;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void line(std::string_view text) {
    State& s = state();
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        FILE* out = s.file ? s.file : stderr;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
        for (auto* c : s.captures) c->emplace_back(text);
        // The copy lets a listener add or remove listeners while lines are handed out. One removed
        // meanwhile by another thread may still get this line.
        listeners = s.listeners;
    }
    // Listeners run outside the lock: one may log in turn.
    std::string copy(text);
    for (auto& [id, fn] : listeners) fn(copy);
}

std::string excerpt(std::string_view text, size_t max) {
    std::string out;
    // text[n] is the first byte left out. If it continues a character, n steps back to that
    // character's start: a two-byte letter with max 1 gives n = 0 and just "...".
    size_t n = std::min(text.size(), max);
    // Cut on a character boundary, so the line stays valid UTF-8.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
    out.reserve(n + 8);
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (n < text.size()) out += "...";
    return out;
}

bool toFile(const std::string& path, std::string* why) {
    std::string problem;
    // Opened before the old log is touched, so a failure leaves logging where it was.
    const int fd = openOutputFile(path, problem);
    FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!f) {
        // When fdopen fails it has not taken the descriptor over, so it is closed here.
        if (fd >= 0) ::close(fd);
        if (why) *why = problem.empty() ? "cannot write it" : problem;
        return false;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = f;
    return true;
}

void toStderr() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

Capture::Capture() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(&lines_);
}

Capture::~Capture() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), &lines_), s.captures.end());
}

std::vector<std::string> Capture::lines() const {
    std::lock_guard lock(state().mutex);
    return lines_;
}

bool Capture::contains(std::string_view text) const {
    // lines() takes the mutex itself, so it must not be held here. The match is against whole
    // lines, not parts of them.
    auto all = lines();
    return std::find(all.begin(), all.end(), text) != all.end();
}

void Capture::clear() {
    std::lock_guard lock(state().mutex);
    lines_.clear();
}

int addListener(Listener fn) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextListener++;
    s.listeners[id] = std::move(fn);
    return id;
}

void removeListener(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

}  // namespace rp::log
