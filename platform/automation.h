#pragma once
// The automation runner: plays a script of commands between frames (see README.md,
// "Automation scripts"). Platform areas and the game add their own commands here
// (click, place, drive, autopilot, ads, screenshot).
#include <functional>
#include <string>
#include <vector>

namespace rp {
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

// args excludes the command word; quoting is already undone.
using Handler = std::function<Result(Context&, const std::vector<std::string>& args)>;
// Registers (or replaces) a command; call from a static initialiser or at start-up.
void registerCommand(const std::string& name, Handler h);
const Handler* findCommand(const std::string& name);

}  // namespace rp::automation
