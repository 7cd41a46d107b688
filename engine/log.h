#pragma once
// The engine log: one plain line per message, exactly the text given, nothing added.
// Lines go to standard error unless a file or a capture is set; tests capture them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rp::log {

// Writes one line. Thread-safe: the simulated ad SDKs and the loader thread may log.
void line(std::string_view text);

// A piece of outside text fit for one log line: control bytes (a line break, a NUL, an escape
// sequence) shown as \n, \t or \xNN, and at most `max` bytes of the text, with "..." after
// when cut. Messages quote outside input through it, so a hostile file cannot forge log lines
// or fill the log with megabytes.
std::string excerpt(std::string_view text, size_t max = 60);

// Redirects lines to a file (appending); returns false when the file cannot be opened, with
// what was found in `why` (a FIFO nobody reads is refused rather than waited on).
bool toFile(const std::string& path, std::string* why = nullptr);
void toStderr();

// Every line written from now on is also appended to `lines` until the guard goes away.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;
    void clear();

private:
    std::vector<std::string> lines_;
};

// An extra observer of every line (the automation runner keeps its own cursor over them).
using Listener = std::function<void(const std::string&)>;
int addListener(Listener fn);
void removeListener(int id);

}  // namespace rp::log
