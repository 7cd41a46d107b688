#pragma once
// The automation runner: plays a script of commands between frames (see README.md,
// "Automation scripts"). Platform areas and the game add their own commands here
// (click, place, autopilot, ads, screenshot).
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation_words.h"

namespace rp {
class Engine;
class GameObject;
}

namespace rp::automation {

// What a command handler may do to the running game.
class Context {
public:
    virtual ~Context() = default;
    // Runs one whole frame; `input` runs in that frame's input phase.
    virtual void runFrame(const std::function<void()>& input = {}) = 0;
    // Resolves a TARGET word (object path, COMPONENT.FIELD[i], /NAME and /#N steps) to an
    // object; nullptr with `why` set when it names nothing.
    virtual GameObject* resolveTarget(const std::string& word, std::string* why) = 0;
    virtual void print(const std::string& line) = 0;  // to standard output
};

// A command's outcome. Ok goes on with the next line; Failed is an expectation that did not
// hold (exit 1); Error is a command that could not be carried out (exit 2).
struct Result {
    enum Kind { Ok, Failed, Error } kind = Ok;
    std::string message;  // "what was expected, what was found"
    static Result ok() { return {}; }
    static Result failed(std::string m) { return {Failed, std::move(m)}; }
    static Result error(std::string m) { return {Error, std::move(m)}; }
};

// args excludes the command word; quoting is already undone (and inside quotes `\n` has
// become a line break, so "gui:Request\nBanner" arrives with a real one).
using Handler = std::function<Result(Context&, const std::vector<std::string>& args)>;
// Registers (or replaces) a command; call from a static initialiser or at start-up.
void registerCommand(const std::string& name, Handler h);
const Handler* findCommand(const std::string& name);

// ---- the script language ---------------------------------------------------------------

struct ScriptLine {
    int number = 0;                  // 1-based line of the file
    std::vector<std::string> words;  // the command word first
};
struct Script {
    std::string name;  // as given on the command line; starts every failure line
    std::vector<ScriptLine> lines;  // blank and comment-only lines left out
};

// Splits one line into words. Blanks (spaces, tabs) separate words; a word that starts with
// `"` runs to the next unescaped `"`, and inside it `\"`, `\\` and `\n` stand for a quote, a
// backslash and a line break; `#` at the start of a word begins a comment (inside a word, as
// in `Panel/#0`, it is an ordinary character). False with `why` set on an unterminated quote,
// an unknown escape or a quote in the middle of a word.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string* why);
// Parses a whole script; nullopt with `badLine` and `why` set at the first malformed line.
std::optional<Script> parseScript(std::string name, std::string_view text, int* badLine, std::string* why);
// Reads and parses a file; an unreadable file reports line 0.
std::optional<Script> loadScript(const std::string& path, int* badLine, std::string* why);
// parseSeconds and the quoting of words: automation_words.h.

// ---- the runner --------------------------------------------------------------------------

// Plays a script against an engine. Commands run between frames; acting commands run inside
// one frame's input phase. Built-in commands come first; any other word must have been
// registered with registerCommand.
class Runner : public Context {
public:
    // Runs one frame of the game with `input` in its input phase (the app's paced frame).
    using FrameFn = std::function<void(const std::function<void()>& input)>;
    // `frame` defaults to Engine::runFrame; `out` and `err` to standard output and error.
    // The runner starts collecting log lines (for expect-log) as soon as it exists.
    explicit Runner(Engine& engine, FrameFn frame = {}, std::ostream* out = nullptr, std::ostream* err = nullptr);
    ~Runner() override;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Plays every line in order. Returns the exit status: 0 when every line held, 1 at the
    // first expectation that did not, 2 at the first line that could not be carried out;
    // the failure is written to `err` as "SCRIPT:LINE: message".
    int run(const Script& script);
    // One command, words[0] being the command word (tests, and run() line by line).
    Result execute(const std::vector<std::string>& words);

    // Context
    void runFrame(const std::function<void()>& input = {}) override;
    GameObject* resolveTarget(const std::string& word, std::string* why) override;
    void print(const std::string& line) override;

    struct Impl;  // automation.cpp

private:
    std::unique_ptr<Impl> impl_;
};

// Whether `word` is a built-in command or a registered one.
bool isKnownCommand(const std::string& word);

}  // namespace rp::automation
