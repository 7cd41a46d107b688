// The script runner: the built-in commands and the frame loop they drive. The words they
// read (values, COMPONENT.FIELD, TARGET) are in automation_fields.cpp.
#include <charconv>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "engine/automation.h"
#include "engine/automation_fields.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace rp::automation {
namespace {

// Frame times are floats summed into doubles: 0.01 s frames add up to a hair under 0.05 s.
constexpr double kTimeSlack = 1e-6;
// Seconds of unscaled time. The timeout message in waitScene spells this value out as "30", so the
// two must change together.
constexpr double kDefaultSceneWait = 30.0;

using Args = std::vector<std::string>;

// ---- preferences -----------------------------------------------------------------------

std::optional<PrefStore::Type> parsePrefType(const std::string& s) {
    if (s == "int") return PrefStore::Type::Int;
    if (s == "float") return PrefStore::Type::Float;
    if (s == "string") return PrefStore::Type::String;
    return std::nullopt;
}

const char* prefTypeName(PrefStore::Type t) {
    switch (t) {
        case PrefStore::Type::Int: return "int";
        case PrefStore::Type::Float: return "float";
        default: return "string";
    }
}

// Returns the entry with its stored type, which the typed getters of PlayerPrefs do not tell. The
// expect commands use it to tell a missing key from one that holds a default value.
std::optional<PrefStore::Entry> storedEntry(const std::string& key) {
    if (!PlayerPrefs::HasKey(key)) return std::nullopt;
    for (auto& e : PlayerPrefs::store()->All())
        if (e.key == key) return e;
    return std::nullopt;
}

std::string shownPref(const PrefStore::Entry& e) {
    switch (e.type) {
        case PrefStore::Type::Int: return std::to_string(e.i);
        case PrefStore::Type::Float: return formatFloat(e.f);
        default: return quoteInFull(e.s);
    }
}

// ---- keys --------------------------------------------------------------------------------

std::optional<std::string> keyName(const std::string& w) {
    // Named keys must match in exact case, so "escape" is refused, while a single letter is raised
    // to upper case: "a" and "A" both give "A".
    static const char* named[] = {"Escape", "Space",   "Return",  "Tab",    "Backspace", "Up",
                                  "Down",   "Left",    "Right",   "PadA",   "PadB",      "PadX",
                                  "PadY",   "PadStart", "PadUp",  "PadDown", "PadLeft",  "PadRight"};
    for (const char* n : named)
        if (w == n) return w;
    if (w.size() == 1 && std::isalpha(static_cast<unsigned char>(w[0])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(w[0]))));
    return std::nullopt;
}

// ---- log lines ---------------------------------------------------------------------------

// Shared with the log listener: a line logged on another thread while the runner goes away
// still lands somewhere valid.
struct LogBook {
    // Guards lines, which the listener appends to and the log checks read, possibly on different
    // threads.
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Tells the runner when a scene became active, so wait-scene can ask for a whole frame of it.
class SceneWatch : public EngineModule {
public:
    // Starting from the current frame count means that a scene already active when the runner is
    // made also has to get through one more frame before wait-scene accepts it.
    explicit SceneWatch(Engine& e) : engine(e), loadedAt(e.frameCount()) {}
    void sceneLoaded(Scene&) override { loadedAt = engine.frameCount(); }
    Engine& engine;
    long loadedAt;
};

}  // namespace

// ---- the runner --------------------------------------------------------------------------

struct Runner::Impl {
    Engine& engine;
    // Impl holds references to the engine, its Runner and both streams, so all of them must stay
    // in place for as long as commands run.
    Runner& self;
    FrameFn frame;
    std::ostream& out;
    std::ostream& err;
    std::shared_ptr<LogBook> log = std::make_shared<LogBook>();
    int listener = 0;
    size_t logCursor = 0;  // lines before it were passed by a matching expect-log
    // The engine is given the address of this member, so an Impl must not be copied or moved once
    // it is registered.
    SceneWatch watch;

    Impl(Engine& e, Runner& r, FrameFn f, std::ostream& o, std::ostream& er)
        : engine(e), self(r), frame(std::move(f)), out(o), err(er), watch(e) {}

    // One row of the command table. The handlers index their arguments without looking at the
    // count, so minArgs must cover what they read unconditionally. Commands with runsFrames set
    // are refused once the game has quit; the others still work then, so a script can check the
    // final state.
    struct Builtin {
        size_t minArgs;
        size_t maxArgs;
        bool runsFrames;
        const char* usage;
        Result (Impl::*fn)(const Args&);
    };
    static const std::map<std::string, Builtin>& builtins();

    Result quitCheck() {
        if (engine.quitRequested()) return Result::error("expected the game to be running, found it has quit");
        return Result::ok();
    }

    // An acting command: `act` runs in the input phase of one frame and may report a problem.
    Result actInFrame(const std::function<Result()>& act) {
        // The result is read as soon as runFrame returns. A custom FrameFn must therefore call the
        // input function before it returns: the callbacks capture locals by reference, and those
        // are gone afterwards.
        Result r;
        self.runFrame([&] { r = act(); });
        return r;
    }

    // ---- time
    Result frames(const Args& a) {
        int n = 0;
        if (!parseInt(a[0], n) || n < 0) return Result::error("expected a frame count, found " + quoteAlways(a[0]));
        // A quit in the middle ends the loop early and still counts as success. The next command
        // that runs frames is the one that reports it.
        for (int i = 0; i < n && !engine.quitRequested(); ++i) self.runFrame();
        return Result::ok();
    }

    Result advance(const Args& a) {
        double s = 0;
        if (!parseSeconds(a[0], s)) return Result::error("expected seconds, found " + quoteAlways(a[0]));
        // Time is measured from here on the unscaled clock, so the game's time scale does not
        // stretch the wait. The slack makes "advance 0.05" at 0.01 s a frame stop after five
        // frames; without it the rounding could cost a sixth.
        double start = engine.unscaledTime();
        while (engine.unscaledTime() - start + kTimeSlack < s && !engine.quitRequested()) self.runFrame();
        return Result::ok();
    }

    bool sceneReady(const std::string& name) const {
        // The count must be strictly greater: in the frame that loads the scene both numbers are
        // equal, and its objects may not have had a full update yet.
        return engine.activeSceneName() == name && engine.frameCount() > watch.loadedAt;
    }

    Result waitScene(const Args& a) {
        double max = kDefaultSceneWait;
        if (a.size() > 1 && !parseSeconds(a[1], max))
            return Result::error("expected seconds to wait, found " + quoteAlways(a[1]));
        double start = engine.unscaledTime();
        // The scene is tested before any frame runs, so one that is already ready costs no time. A
        // quit gives an error and a timeout gives a failure, which run turns into different exit
        // codes.
        while (!sceneReady(a[0])) {
            // Like any frame asked for after the game quit: it cannot be carried out.
            if (engine.quitRequested())
                return Result::error(fmt::format("expected scene {}, found the game quit in {}", quoteAlways(a[0]),
                                                 quoteAlways(engine.activeSceneName())));
            if (engine.unscaledTime() - start + kTimeSlack >= max) {
                std::string found = quoteAlways(engine.activeSceneName());
                // Without this addition the message would read as expecting and finding the same
                // scene.
                if (engine.activeSceneName() == a[0]) found += " loaded but not yet through a whole frame";
                return Result::failed(fmt::format("expected scene {} within {} s, found {}", quoteAlways(a[0]),
                                                  a.size() > 1 ? a[1] : "30", found));
            }
            self.runFrame();
        }
        return Result::ok();
    }

    // ---- acting
    Result call(const Args& a) {
        // The first dot splits the word, and both sides must be non-empty. The class, the method,
        // the argument and the presence of a component are all checked before a frame is spent, so
        // a mistake in the script does not move the game on.
        size_t dot = a[0].find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == a[0].size())
            return Result::error("expected COMPONENT.METHOD, found " + quoteAlways(a[0]));
        std::string cls = a[0].substr(0, dot), name = a[0].substr(dot + 1);
        const ClassInfo* info = findClass(cls);
        if (!info) return Result::error("expected a component class, found no class " + quoteAlways(cls));
        const MethodInfo* m = info->findMethod(name);
        if (!m) return Result::error(fmt::format("expected a method of {}, found none named {}", cls, quoteAlways(name)));
        std::optional<std::string> arg;
        if (a.size() > 1) arg = a[1];
        // The table allows one or two words for this command because the need for an argument
        // depends on the method. These two tests settle it for the method that was found.
        if (m->arg == ArgKind::None && arg)
            return Result::error(fmt::format("expected no argument for {}, found {}", a[0], quoteAlways(*arg)));
        if (m->arg != ArgKind::None && !arg) return Result::error(fmt::format("expected an argument for {}, found none", a[0]));
        if (std::string bad = m->checkArg(arg); !bad.empty()) return Result::error(a[0] + ": " + bad);
        if (!engine.findComponentByClass(cls))
            return Result::error(fmt::format("expected a {} in the loaded scenes, found none", cls));
        return actInFrame([&]() -> Result {
            // Looked up again: the frame's input modules ran since the check above.
            Component* c = engine.findComponentByClass(cls);
            if (!c) return Result::error(fmt::format("expected a {} in the loaded scenes, found none", cls));
            // The method answers with an empty string on success and with the reason otherwise.
            // The pointer was fetched in this same callback, so nothing runs between the lookup
            // and the call.
            std::string why = m->invoke(*c, arg);
            if (!why.empty()) return Result::error(a[0] + ": " + why);
            return Result::ok();
        });
    }

    Result key(const Args& a) {
        auto name = keyName(a[0]);
        if (!name) return Result::error("expected a key (Escape, Space, Return, Tab, Backspace, Up, Down, Left, Right, a letter "
                                        "or a pad button PadA, PadB, PadX, PadY, PadStart, PadUp, PadDown, PadLeft, PadRight), found " + quoteAlways(a[0]));
        bool down;
        if (a[1] == "down") down = true;
        else if (a[1] == "up") down = false;
        else return Result::error("expected down or up, found " + quoteAlways(a[1]));
        // Key and direction are settled before this point, so the frame's input phase has nothing
        // left to do but set the state, and the game sees it in that same frame.
        return actInFrame([&] {
            Input::setKey(*name, down);
            return Result::ok();
        });
    }

    Result drive(const Args& a) {
        float t = 0, s = 0;
        if (!parseFloat(a[0], t) || t < -1.0f || t > 1.0f)
            return Result::error("expected a throttle from -1 to 1, found " + quoteAlways(a[0]));
        if (!parseFloat(a[1], s) || s < -1.0f || s > 1.0f)
            return Result::error("expected a steering from -1 to 1, found " + quoteAlways(a[1]));
        return actInFrame([&] {
            // Throttle comes first and steering second, in the order of the script's words. Both
            // have passed the range check, and a value outside -1 to 1 is refused, not clamped.
            Input::setScriptDrive(Input::DriveInput{t, s});
            return Result::ok();
        });
    }

    Result setPref(const Args& a) {
        auto type = parsePrefType(a[0]);
        if (!type) return Result::error("expected int, float or string, found " + quoteAlways(a[0]));
        // The value is parsed up front by the declared type, so "set-pref int lives x" fails
        // without running a frame. For a string the word is stored as given.
        int i = 0;
        float f = 0;
        if (*type == PrefStore::Type::Int && !parseInt(a[2], i))
            return Result::error("expected an int, found " + quoteAlways(a[2]));
        if (*type == PrefStore::Type::Float && !parseFloat(a[2], f))
            return Result::error("expected a float, found " + quoteAlways(a[2]));
        return actInFrame([&] {
            if (*type == PrefStore::Type::Int) PlayerPrefs::SetInt(a[1], i);
            else if (*type == PrefStore::Type::Float) PlayerPrefs::SetFloat(a[1], f);
            else PlayerPrefs::SetString(a[1], a[2]);
            return Result::ok();
        });
    }

    // Shared by set-field, expect-field and print-field. Parsing the word, finding the object and
    // the test for a scalar type all give an error, not a failed check, because there is then no
    // value to compare.
    Result locateScalar(const std::string& word, Located& l) {
        Access acc;
        std::string why;
        if (!parseAccess(word, acc, &why) || !locate(engine, acc, l, &why)) return Result::error(why);
        if (!isScalar(l.type))
            return Result::error(fmt::format("expected a scalar field at {}, found {}", word, l.type->describe()));
        return Result::ok();
    }

    Result setField(const Args& a) {
        Located l;
        if (Result r = locateScalar(a[0], l); r.kind != Result::Ok) return r;
        if (std::string bad = checkScalarValue(l.type, a[1]); !bad.empty()) return Result::error(a[0] + ": " + bad);
        return actInFrame([&]() -> Result {
            // The location found above may be stale: input modules can run before this callback
            // and change the scene. The field is looked up afresh, and storing through the first
            // result could write to an object that is gone.
            Located now;
            if (Result r = locateScalar(a[0], now); r.kind != Result::Ok) return r;
            storeScalar(now, a[1]);
            return Result::ok();
        });
    }

    // ---- checking
    Result expectScene(const Args& a) {
        // Compares the name alone. Unlike wait-scene it does not ask for a whole frame, so it can
        // pass directly after a load.
        if (engine.activeSceneName() == a[0]) return Result::ok();
        return Result::failed(fmt::format("expected scene {}, found {}", quoteAlways(a[0]), quoteAlways(engine.activeSceneName())));
    }

    Result expectPref(const Args& a) {
        auto type = parsePrefType(a[0]);
        if (!type) return Result::error("expected int, float or string, found " + quoteAlways(a[0]));
        int wi = 0;
        float wf = 0;
        if (*type == PrefStore::Type::Int && !parseInt(a[2], wi))
            return Result::error("expected an int, found " + quoteAlways(a[2]));
        if (*type == PrefStore::Type::Float && !parseFloat(a[2], wf))
            return Result::error("expected a float, found " + quoteAlways(a[2]));
        std::string wanted = fmt::format("{} {} {}", a[0], a[1], *type == PrefStore::Type::String ? quoteAlways(a[2]) : a[2]);
        auto e = storedEntry(a[1]);
        // A missing key is a failed expectation, not an error: the script was well formed and the
        // game did not store what was wanted.
        if (!e) return Result::failed(fmt::format("expected {}, found no key {}", wanted, quoteAlways(a[1])));
        // The stored type must match as well, so "expect-pref float x 1" fails against an int 1.
        // The comparisons below then read the member that belongs to that type.
        bool same = e->type == *type;
        if (same && *type == PrefStore::Type::Int) same = e->i == wi;
        // Floats are compared in double and within a tolerance, since the decimal text of the
        // script need not match the stored bits exactly.
        if (same && *type == PrefStore::Type::Float) same = std::fabs(static_cast<double>(e->f) - wf) <= kFloatTolerance;
        if (same && *type == PrefStore::Type::String) same = e->s == a[2];
        if (same) return Result::ok();
        return Result::failed(fmt::format("expected {}, found {} {} {}", wanted, prefTypeName(e->type), a[1], shownPref(*e)));
    }

    Result expectNoPref(const Args& a) {
        auto e = storedEntry(a[0]);
        if (!e) return Result::ok();
        return Result::failed(
            fmt::format("expected no key {}, found {} {} {}", quoteAlways(a[0]), prefTypeName(e->type), a[0], shownPref(*e)));
    }

    Result expectActive(const Args& a) {
        bool want;
        if (!parseBool(a[1], want)) return Result::error("expected true or false, found " + quoteAlways(a[1]));
        std::string why;
        GameObject* g = self.resolveTarget(a[0], &why);
        if (!g) return Result::error(why);
        // This looks at the state in the hierarchy, so an object that is itself switched on counts
        // as inactive under an inactive parent. A target that cannot be found is an error even
        // when "false" was wanted.
        if (g->activeInHierarchy() == want) return Result::ok();
        return Result::failed(fmt::format("expected {} {}, found {}", a[0], want ? "active" : "inactive",
                                          want ? "inactive" : "active"));
    }

    Result expectText(const Args& a) {
        std::string why;
        GameObject* g = self.resolveTarget(a[0], &why);
        if (!g) return Result::error(why);
        Text* t = g->GetComponent<Text>();
        if (!t) return Result::error(fmt::format("expected a Text on {}, found none", a[0]));
        // The text must match in full, including case and spaces; there is no partial match.
        if (t->text == a[1]) return Result::ok();
        return Result::failed(fmt::format("expected text {} at {}, found {}", quoteAlways(a[1]), a[0], quoteAlways(t->text)));
    }

    Result expectField(const Args& a) {
        Located l;
        if (Result r = locateScalar(a[0], l); r.kind != Result::Ok) return r;
        // The wanted value is checked against the field's type before the comparison, so a value
        // that does not fit gives an error where a plain mismatch would give a failure.
        if (std::string bad = checkScalarValue(l.type, a[1]); !bad.empty()) return Result::error(a[0] + ": " + bad);
        if (scalarEquals(l, a[1])) return Result::ok();
        std::string want = l.type->kind == FieldKind::String ? quoteAlways(a[1]) : a[1];
        return Result::failed(fmt::format("expected {} {}, found {}", a[0], want, shownScalar(l)));
    }

    Result expectLog(const Args& a) {
        std::lock_guard lock(log->mutex);
        for (size_t i = logCursor; i < log->lines.size(); ++i)
            if (log->lines[i] == a[0]) {
                // The match and the lines before it are used up, so successive checks must follow
                // the order of the log. With lines A, B, C, "expect-log B" sets the cursor to 2; a
                // later "expect-log A" then fails, while C still passes.
                logCursor = i + 1;
                return Result::ok();
            }
        // The cursor is one past the last match, so cursor - 1 is the line that an earlier
        // expect-log found. At 0 there is no such line.
        std::string since = logCursor == 0 ? "since the start"
                                           : fmt::format("after {}", quoteAlways(log->lines[logCursor - 1]));
        return Result::failed(fmt::format("expected log line {} {}, found none", quoteAlways(a[0]), since));
    }

    // Searches from the last expect-log match onwards and leaves the cursor alone. It speaks for
    // the lines logged so far; the same text may still turn up later.
    Result expectNoLog(const Args& a) {
        std::lock_guard lock(log->mutex);
        for (size_t i = logCursor; i < log->lines.size(); ++i)
            if (log->lines[i] == a[0])
                return Result::failed(fmt::format("expected no log line {}, found it", quoteAlways(a[0])));
        return Result::ok();
    }

    Result printField(const Args& a) {
        Located l;
        if (Result r = locateScalar(a[0], l); r.kind != Result::Ok) return r;
        self.print(a[0] + " = " + formatScalar(l));
        return Result::ok();
    }

    Result printPref(const Args& a) {
        auto type = parsePrefType(a[0]);
        if (!type) return Result::error("expected int, float or string, found " + quoteAlways(a[0]));
        // What the game itself would read: a missing key reads as the type's default.
        std::string v;
        if (*type == PrefStore::Type::Int) v = std::to_string(PlayerPrefs::GetInt(a[1]));
        else if (*type == PrefStore::Type::Float) v = formatFloat(PlayerPrefs::GetFloat(a[1]));
        else v = quoteWord(PlayerPrefs::GetString(a[1]));
        self.print(a[1] + " = " + v);
        return Result::ok();
    }

    // World position, for a calling program that follows an object (a level designer timing
    // a jump, a test measuring how far a bike got).
    Result printPosition(const Args& a) {
        std::string why;
        GameObject* g = self.resolveTarget(a[0], &why);
        if (!g) return Result::error(why);
        Vec3 p = g->position();
        self.print(fmt::format("{} = {} {} {}", a[0], formatFloat(p.x), formatFloat(p.y), formatFloat(p.z)));
        return Result::ok();
    }
};

const std::map<std::string, Runner::Impl::Builtin>& Runner::Impl::builtins() {
    using I = Runner::Impl;
    // Built on first use and shared by all runners. The fields of a row are minimum and maximum
    // argument count, whether it runs frames, the usage shown on a wrong count, and the handler.
    static const std::map<std::string, Builtin> table = {
        {"frames", {1, 1, true, "frames N", &I::frames}},
        {"advance", {1, 1, true, "advance S", &I::advance}},
        {"wait-scene", {1, 2, true, "wait-scene NAME [MAX]", &I::waitScene}},
        {"call", {1, 2, true, "call COMPONENT.METHOD [ARG]", &I::call}},
        {"key", {2, 2, true, "key NAME down|up", &I::key}},
        {"drive", {2, 2, true, "drive THROTTLE STEER", &I::drive}},
        {"set-pref", {3, 3, true, "set-pref int|float|string KEY VALUE", &I::setPref}},
        {"set-field", {2, 2, true, "set-field COMPONENT.FIELD VALUE", &I::setField}},
        {"expect-scene", {1, 1, false, "expect-scene NAME", &I::expectScene}},
        {"expect-pref", {3, 3, false, "expect-pref int|float|string KEY VALUE", &I::expectPref}},
        {"expect-no-pref", {1, 1, false, "expect-no-pref KEY", &I::expectNoPref}},
        {"expect-active", {2, 2, false, "expect-active TARGET true|false", &I::expectActive}},
        {"expect-text", {2, 2, false, "expect-text TARGET TEXT", &I::expectText}},
        {"expect-field", {2, 2, false, "expect-field COMPONENT.FIELD VALUE", &I::expectField}},
        {"expect-log", {1, 1, false, "expect-log TEXT", &I::expectLog}},
        {"expect-no-log", {1, 1, false, "expect-no-log TEXT", &I::expectNoLog}},
        {"print-field", {1, 1, false, "print-field COMPONENT.FIELD", &I::printField}},
        {"print-pref", {2, 2, false, "print-pref int|float|string KEY", &I::printPref}},
        {"print-position", {1, 1, false, "print-position TARGET", &I::printPosition}},
    };
    return table;
}


Runner::Runner(Engine& engine, FrameFn frame, std::ostream* out, std::ostream* err) {
    // Without a frame function the engine is stepped directly. The lambda keeps a reference to the
    // engine, so the engine must outlive any frame run through it.
    if (!frame) frame = [&engine](const std::function<void()>& input) { engine.runFrame(input); };
    impl_ = std::make_unique<Impl>(engine, *this, std::move(frame), out ? *out : std::cout, err ? *err : std::cerr);
    engine.addModule(&impl_->watch);
    // The listener holds a weak pointer, so it does not keep the book alive by itself. While a
    // line is being added, lock() holds the book, and a call that comes after the runner is gone
    // does nothing.
    std::weak_ptr<LogBook> book = impl_->log;
    impl_->listener = log::addListener([book](const std::string& line) {
        if (auto b = book.lock()) {
            std::lock_guard lock(b->mutex);
            b->lines.push_back(line);
        }
    });
}

Runner::~Runner() {
    log::removeListener(impl_->listener);
    // The module is taken out only if this engine is still the current one. Otherwise the engine
    // may already have been destroyed, and calling removeModule on it would touch dead memory.
    if (Engine::tryCurrent() == &impl_->engine) impl_->engine.removeModule(&impl_->watch);
}

void Runner::runFrame(const std::function<void()>& input) { impl_->frame(input); }

GameObject* Runner::resolveTarget(const std::string& word, std::string* why) {
    std::string ignored;
    return automation::resolveTarget(impl_->engine, word, why ? why : &ignored);
}

// Flushed after the line so that a program reading the output through a pipe gets it at once, not
// when a buffer fills.
void Runner::print(const std::string& line) { impl_->out << line << '\n' << std::flush; }

bool isKnownCommand(const std::string& word) {
    return Runner::Impl::builtins().count(word) > 0 || findCommand(word) != nullptr;
}

namespace {
// Commands from the registry have no counts here, so they pass and must check their own arguments.
// For "key Escape" the message is: expected "key NAME down|up", found 1 argument.
Result checkArgCount(const std::string& word, size_t n) {
    auto& table = Runner::Impl::builtins();
    auto it = table.find(word);
    if (it == table.end()) return Result::ok();
    const auto& b = it->second;
    if (n >= b.minArgs && n <= b.maxArgs) return Result::ok();
    return Result::error(fmt::format("expected \"{}\", found {} argument{}", b.usage, n, n == 1 ? "" : "s"));
}
}  // namespace

Result Runner::execute(const std::vector<std::string>& words) {
    if (words.empty()) return Result::ok();
    const std::string& word = words[0];
    Args args(words.begin() + 1, words.end());
    try {
        auto& table = Impl::builtins();
        // Built-ins are looked up first, so a registered command of the same name is not reached.
        // The argument count is checked before the quit test and before the handler, which relies
        // on it.
        if (auto it = table.find(word); it != table.end()) {
            if (Result r = checkArgCount(word, args.size()); r.kind != Result::Ok) return r;
            if (it->second.runsFrames)
                if (Result r = impl_->quitCheck(); r.kind != Result::Ok) return r;
            return (impl_.get()->*(it->second.fn))(args);
        }
        if (const Handler* h = findCommand(word)) {
            if (Result r = impl_->quitCheck(); r.kind != Result::Ok) return r;
            return (*h)(*this, args);
        }
    } catch (const std::exception& e) {
        // An exception from a handler becomes an error result, so run can still report the script
        // line it came from.
        return Result::error(fmt::format("{} stopped: {}", word, e.what()));
    }
    return Result::error(fmt::format("expected a command, found {}", quoteAlways(word)));
}

namespace {
// The failure line stays one short line whatever a command put in its message (a word of the
// script, a text from the scene): control bytes shown as \xNN, and no more than a few hundred
// bytes. Quotes and backslashes are left as the message's own quoting wrote them.
std::string oneLine(const std::string& message) {
    // The limit counts bytes of the message, not of the output. A control byte grows to four
    // characters, a newline for instance to \x0a, so the result can be longer than 400.
    constexpr size_t kMax = 400;
    std::string out;
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < message.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable. The unsigned type
        // matters for the hex digits: a negative char shifted right would index outside the table.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (message.size() > kMax) out += "...";
    return out;
}
}  // namespace

int Runner::run(const Script& script) {
    auto fail = [&](int line, const Result& r) {
        impl_->err << script.name << ':' << line << ": " << oneLine(r.message) << '\n' << std::flush;
        // The exit code tells a failed expectation (1) from a script or command that could not be
        // carried out (2); a full run gives 0.
        return r.kind == Result::Failed ? 1 : 2;
    };
    // A typo on the last line should not cost a long run: words and counts are checked first.
    for (const ScriptLine& l : script.lines) {
        // Every script line must hold at least one word, as words[0] is read without a test. This
        // pass runs no command, so a mistake found here leaves the game untouched.
        if (!isKnownCommand(l.words[0]))
            return fail(l.number, Result::error(fmt::format("expected a command, found {}", quoteAlways(l.words[0]))));
        if (Result r = checkArgCount(l.words[0], l.words.size() - 1); r.kind != Result::Ok) return fail(l.number, r);
    }
    // Stops at the first line that does not succeed, since later commands usually build on the
    // state that the earlier ones left.
    for (const ScriptLine& l : script.lines) {
        Result r = execute(l.words);
        if (r.kind != Result::Ok) return fail(l.number, r);
    }
    return 0;
}

}  // namespace rp::automation
